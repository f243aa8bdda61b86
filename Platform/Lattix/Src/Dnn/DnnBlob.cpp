/*
 * Describes blobs by their dimensions and keeps their values in a CFloatBuffer that several blobs
 * may share. Sizes are checked when they are set or read: each is at least 1 and their product
 * fits an int, so values can be counted in ints. CreateBlob gives a blob zeroed storage of its
 * own, while CreateWindow lays one over a given buffer and leaves the contents as they are. Copies
 * to and from the host go through the engine, but SplitByChannels works on the addresses directly.
 */
#include <Basalt/Archive.h>
#include <Lattix/DnnBlob.h>

#include <algorithm>
#include <climits>

namespace Lattix {

using namespace Bsl;

namespace {

constexpr const char* DimNames[BD_Count] = {
    "BatchLength", "BatchWidth", "ListSize", "Height", "Width", "Depth", "Channels"};

std::int64_t product(const std::array<int, BD_Count>& sizes)
{
    std::int64_t result = 1;
    for (const int size : sizes) {
        result *= size;
        // Stopping here keeps the 64-bit result from overflowing, so a value above INT_MAX need
        // not be the full product: 65536 times 65536 gives 4294967296 and ends the loop. As sizes
        // are at least 1, later factors could not bring it back.
        if (result > INT_MAX) {
            break;
        }
    }
    return result;
}

} // namespace

void CBlobDesc::SetDimSize(TBlobDim dim, int size)
{
    Require(size >= 1, "the blob dimension {} is {}, below 1", DimNames[dim], size);
    // Tested on a copy, so a refused size leaves the description as it was.
    std::array<int, BD_Count> changed = sizes;
    changed[dim] = size;
    Require(product(changed) <= INT_MAX, "the blob dimension {} of {} makes the blob larger than an int counts",
        DimNames[dim], size);
    sizes = changed;
}

void CBlobDesc::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    // Read as a number first: a value outside the enumeration must not become one.
    int typeValue = type;
    archive.SerializeSmallValue(typeValue);
    archive.Check(typeValue == CT_Float || typeValue == CT_Int, "the blob data type {} is unknown", typeValue);
    type = static_cast<TBlobType>(typeValue);
    for (int dim = 0; dim < BD_Count; ++dim) {
        archive.Serialize(sizes[dim]);
        archive.Check(sizes[dim] >= 1, "the blob dimension {} is {}, below 1", DimNames[dim], sizes[dim]);
    }
    archive.Check(product(sizes) <= INT_MAX, "the blob dimensions multiply beyond an int");
}

CDnnBlob::CDnnBlob(IMathEngine& engine) : engine(&engine) {}

// The handle comes from the member, because the parameter has been moved from by then; this needs
// storage to be declared before data in the class.
CDnnBlob::CDnnBlob(IMathEngine& engine, const CBlobDesc& desc, std::shared_ptr<CFloatBuffer> storage) :
    engine(&engine), desc(desc), storage(std::move(storage)), data(this->storage->Handle())
{
    Require(this->storage->Size() >= static_cast<std::size_t>(desc.BlobSize()),
        "the storage of {} floats is smaller than the blob of {}", this->storage->Size(), desc.BlobSize());
}

CPtr<CDnnBlob> CDnnBlob::CreateBlob(IMathEngine& engine, TBlobType type, const CBlobDesc& desc)
{
    Require(type == CT_Float || type == CT_Int, "the blob data type {} is unknown", static_cast<int>(type));
    CBlobDesc typed = desc;
    typed.SetDataType(type);
    CPtr<CDnnBlob> blob(new CDnnBlob(engine, typed, std::make_shared<CFloatBuffer>(engine, typed.BlobSize())));
    blob->Fill(0);
    return blob;
}

CPtr<CDnnBlob> CDnnBlob::CreateDataBlob(
    IMathEngine& engine, TBlobType type, int batchLength, int batchWidth, int channels)
{
    return Create2DImageBlob(engine, type, batchLength, batchWidth, 1, 1, channels);
}

CPtr<CDnnBlob> CDnnBlob::Create2DImageBlob(
    IMathEngine& engine, TBlobType type, int batchLength, int batchWidth, int height, int width, int channels)
{
    CBlobDesc desc(type);
    desc.SetDimSize(BD_BatchLength, batchLength);
    desc.SetDimSize(BD_BatchWidth, batchWidth);
    desc.SetDimSize(BD_Height, height);
    desc.SetDimSize(BD_Width, width);
    desc.SetDimSize(BD_Channels, channels);
    return CreateBlob(engine, type, desc);
}

// The blob shares ownership of the buffer, so it stays usable after CDnn drops its slots, though
// other windows on the same buffer may overwrite its values.
CPtr<CDnnBlob> CDnnBlob::CreateWindow(IMathEngine& engine, const CBlobDesc& desc, std::shared_ptr<CFloatBuffer> storage)
{
    return CPtr<CDnnBlob>(new CDnnBlob(engine, desc, std::move(storage)));
}

CFloatHandle CDnnBlob::GetObjectData(int index) const
{
    RequireIndex(index, GetObjectCount());
    return data + static_cast<std::ptrdiff_t>(index) * GetObjectSize();
}

void CDnnBlob::CopyFrom(std::span<const float> values)
{
    Require(values.size() == static_cast<std::size_t>(GetDataSize()), "{} values are copied into a blob of {}",
        values.size(), GetDataSize());
    engine->CopyFromHost(data, values);
}

void CDnnBlob::CopyTo(std::span<float> values) const
{
    Require(values.size() == static_cast<std::size_t>(GetDataSize()), "a blob of {} is copied into {} values",
        GetDataSize(), values.size());
    engine->CopyToHost(values, data);
}

void CDnnBlob::Fill(float value)
{
    engine->VectorFill(data, value, GetDataSize());
}

// The values pass through host memory into storage of the copy's own, which also detaches them
// from a window's shared buffer.
CPtr<CDnnBlob> CDnnBlob::GetCopy() const
{
    CPtr<CDnnBlob> copy = CreateBlob(*engine, GetDataType(), desc);
    std::vector<float> values(GetDataSize());
    CopyTo(values);
    copy->CopyFrom(values);
    return copy;
}

void CDnnBlob::SplitByChannels(const CArray<CPtr<CDnnBlob>>& parts) const
{
    int channels = 0;
    for (const CPtr<CDnnBlob>& part : parts) {
        CBlobDesc same = part->GetDesc();
        same.SetDimSize(BD_Channels, desc.Channels());
        Require(same.HasEqualDimensions(desc), "a part of the blob differs in more than its channels");
        channels += part->desc.Channels();
    }
    Require(channels == desc.Channels(), "parts of {} channels split a blob of {}", channels, desc.Channels());
    const float* from = data.Address();
    const int pixels = GetDataSize() / desc.Channels();
    // The channels of a pixel lie together. When 5 channels are split into parts of 2 and 3, pixel
    // 1 is at values 5 to 9: 5 and 6 go to places 2 and 3 of the first part, and 7 to 9 to places
    // 3 to 5 of the second.
    for (int pixel = 0; pixel < pixels; ++pixel) {
        for (const CPtr<CDnnBlob>& part : parts) {
            const int count = part->desc.Channels();
            std::copy_n(from, count, part->data.Address() + static_cast<std::ptrdiff_t>(pixel) * count);
            from += count;
        }
    }
}

void CDnnBlob::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    std::vector<float> values;
    if (archive.IsStoring()) {
        archive << desc;
        values.resize(GetDataSize());
        CopyTo(values);
        archive.Write(values.data(), values.size() * sizeof(float));
        return;
    }
    CBlobDesc loaded;
    archive >> loaded;
    // The count is checked before memory is sized by it, and the members change only after the
    // values are read, so a failure up to there leaves the blob as it was.
    archive.CheckCount(loaded.BlobSize(), sizeof(float));
    values.resize(loaded.BlobSize());
    archive.Read(values.data(), values.size() * sizeof(float));
    desc = loaded;
    // Other windows may share the old buffer, so the loaded values get a new one, and data has to
    // follow it.
    storage = std::make_shared<CFloatBuffer>(*engine, desc.BlobSize());
    data = storage->Handle();
    CopyFrom(values);
}

} // namespace Lattix
