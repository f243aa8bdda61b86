/*
 * Holds a network together with its math engine, random generator and source fillers, and copies
 * batches from host memory into blobs. Moving to another engine and duplicating both work by
 * archiving one wrapper and reading it into a fresh one, whose parts are then moved over.
 * Serialize therefore decides what such a copy carries.
 */
#include <Basalt/Archive.h>
#include <Lattix/DnnWrapper.h>

namespace Lattix {

using namespace Bsl;

namespace {

// Stores the network and the fillers of one wrapper and reads them into another.
void copyThroughArchive(CDnnWrapper& from, CDnnWrapper& to)
{
    CMemoryFile file;
    CArchive storing(file, CArchive::TDirection::Storing);
    from.Serialize(storing);
    // Both archives use the same memory file, so storing must be finished before loading starts.
    storing.Close();
    CArchive loading(file, CArchive::TDirection::Loading);
    to.Serialize(loading);
}

} // namespace

IDnnSourceBlobFiller::~IDnnSourceBlobFiller() = default;

CDnnBatchBuffer::CDnnBatchBuffer(int objectCount, TBlobType dataType, int objectSize) :
    objectCount(objectCount), dataType(dataType), objectSize(objectSize)
{
    // Checked before the resize, where a negative count cast to size_t would become a huge one.
    Require(objectCount >= 0 && objectSize >= 0, "a batch buffer of {} objects of {} values", objectCount, objectSize);
    values.resize(static_cast<std::size_t>(objectCount) * static_cast<std::size_t>(objectSize));
}

float* CDnnBatchBuffer::GetObjectFloatPtr(int index)
{
    RequireIndex(index, objectCount);
    // Widened before multiplying, so the offset is not limited to an int. With objects of 4
    // values, object 2 starts at value 8.
    return values.data() + static_cast<std::ptrdiff_t>(index) * objectSize;
}

const float* CDnnBatchBuffer::GetObjectFloatPtr(int index) const
{
    RequireIndex(index, objectCount);
    return values.data() + static_cast<std::ptrdiff_t>(index) * objectSize;
}

void CopyToBlob(const CDnnBatchBuffer& buffer, CDnnBlob& blob, int firstObject)
{
    Require(buffer.GetDataType() == blob.GetDataType() && buffer.GetObjectSize() == blob.GetObjectSize(),
        "a buffer of objects of {} values of type {} is copied into a blob of objects of {} of type {}",
        buffer.GetObjectSize(), static_cast<int>(buffer.GetDataType()), blob.GetObjectSize(),
        static_cast<int>(blob.GetDataType()));
    // Subtracting keeps the bound from overflowing: 4 objects fit a blob of 10 from object 6 at
    // the latest. A buffer larger than the blob makes the bound negative, which no firstObject
    // meets.
    Require(firstObject >= 0 && firstObject <= blob.GetObjectCount() - buffer.GetObjectCount(),
        "{} objects from object {} do not fit a blob of {}", buffer.GetObjectCount(), firstObject,
        blob.GetObjectCount());
    if (buffer.GetObjectCount() > 0) {
        blob.GetMathEngine().CopyFromHost(blob.GetObjectData(firstObject), buffer.GetData());
    }
}

CDnnWrapper::CDnnWrapper() : CDnnWrapper(GetDefaultCpuMathEngine()) {}

CDnnWrapper::CDnnWrapper(IMathEngine& engine) :
    engine(&engine), random(std::make_unique<CRandom>()), net(std::make_unique<CDnn>(*random, engine))
{}

CDnnWrapper::~CDnnWrapper() = default;

void CDnnWrapper::SetMathEngine(IMathEngine& newEngine)
{
    if (&newEngine == engine) {
        return;
    }
    // The members change only after the archive round trip, so an exception thrown there leaves
    // this wrapper on its old engine and network.
    CDnnWrapper moved(newEngine);
    if (net->GetLayerCount() > 0) {
        copyThroughArchive(*this, moved);
    }
    engine = &newEngine;
    // Replaced before random, so that the old network goes while the generator it was built with
    // still exists.
    net = std::move(moved.net);
    random = std::move(moved.random);
    fillers = std::move(moved.fillers);
}

CArray<CPtr<CDnnBlob>> CDnnWrapper::GetSourceBlobs() const
{
    CArray<CPtr<CDnnBlob>> blobs;
    for (const CSourceLayer* source : GetSourceLayers()) {
        blobs.Add(source->GetBlob());
    }
    return blobs;
}

CArray<const CBlobDesc*> CDnnWrapper::GetSourceDescs() const
{
    CArray<const CBlobDesc*> descs;
    for (const CSourceLayer* source : GetSourceLayers()) {
        // The entry is null for a source that has no blob description yet, which IsValid tests
        // for.
        descs.Add(source->GetBlobDesc());
    }
    return descs;
}

void CDnnWrapper::SetSourceBlob(int index, const CPtr<CDnnBlob>& blob)
{
    const CArray<CSourceLayer*>& sources = GetSourceLayers();
    RequireIndex(index, sources.Size());
    sources[index]->SetBlob(blob);
}

bool CDnnWrapper::IsValid() const
{
    const CArray<CSourceLayer*>& sources = GetSourceLayers();
    const auto hasBlob = [](const CSourceLayer* source) { return source->GetBlobDesc() != nullptr; };
    // The emptiness test is needed because all_of is true for no sources.
    return !sources.IsEmpty() && std::all_of(sources.begin(), sources.end(), hasBlob) && !GetSinkLayers().IsEmpty()
        && net->IsStructureValid();
}

void CDnnWrapper::DuplicateWrapper(CDnnWrapper& copy) const
{
    CDnnWrapper fresh(*engine);
    // Serialize is not const because it also loads; here it only stores.
    copyThroughArchive(const_cast<CDnnWrapper&>(*this), fresh);
    copy.engine = engine;
    copy.net = std::move(fresh.net);
    copy.random = std::move(fresh.random);
    copy.fillers = std::move(fresh.fillers);
}

void CDnnWrapper::Serialize(CArchive& archive)
{
    // Loading runs these same calls, so their order is the archive's format.
    archive.SerializeVersion(0);
    net->Serialize(archive);
    archive.Serialize(fillers);
}

} // namespace Lattix
