#pragma once

#include <Basalt/Object.h>
#include <Lattix/MathEngine.h>

#include <array>
#include <memory>

namespace Lattix {

enum TBlobType { CT_Invalid = 0, CT_Float = 1, CT_Int = 2 };

// The dimensions of a blob, outermost first. Channels vary fastest.
enum TBlobDim { BD_BatchLength, BD_BatchWidth, BD_ListSize, BD_Height, BD_Width, BD_Depth, BD_Channels, BD_Count };

// The shape and data type of a blob. Every dimension is at least 1 and the product of all of them fits an int;
// a size that breaks either rule is an internal error when it is set.
class BSL_EXPORT CBlobDesc {
public:
    explicit CBlobDesc(TBlobType type = CT_Float) : type(type) { sizes.fill(1); }

    TBlobType GetDataType() const { return type; }
    void SetDataType(TBlobType newType) { type = newType; }

    int DimSize(TBlobDim dim) const { return sizes[dim]; }
    void SetDimSize(TBlobDim dim, int size);

    int BatchLength() const { return sizes[BD_BatchLength]; }
    int BatchWidth() const { return sizes[BD_BatchWidth]; }
    int ListSize() const { return sizes[BD_ListSize]; }
    int Height() const { return sizes[BD_Height]; }
    int Width() const { return sizes[BD_Width]; }
    int Depth() const { return sizes[BD_Depth]; }
    int Channels() const { return sizes[BD_Channels]; }

    // BatchLength x BatchWidth x ListSize.
    int ObjectCount() const { return sizes[BD_BatchLength] * sizes[BD_BatchWidth] * sizes[BD_ListSize]; }
    // Height x Width x Depth x Channels.
    int ObjectSize() const { return sizes[BD_Height] * sizes[BD_Width] * sizes[BD_Depth] * sizes[BD_Channels]; }
    int BlobSize() const { return ObjectCount() * ObjectSize(); }
    // Height x Width x Depth, the positions of one object.
    int GeometricalSize() const { return sizes[BD_Height] * sizes[BD_Width] * sizes[BD_Depth]; }

    bool HasEqualDimensions(const CBlobDesc& other) const { return sizes == other.sizes; }
    bool operator==(const CBlobDesc&) const = default;

    // The data type as a small value, then the seven sizes. A damaged shape is ERR_BAD_ARCHIVE.
    void Serialize(Bsl::CArchive& archive);

private:
    TBlobType type;
    std::array<int, BD_Count> sizes{};
};

// A block of numbers in an engine's memory, shaped by a description. Integers are kept in the same 32-bit words as
// floats. A blob is shared through CPtr; the engine must outlive it. Blobs of a network may share their memory with
// other blobs of the same network that are never needed at the same time.
class BSL_EXPORT CDnnBlob : public Bsl::IObject {
public:
    // A blob of zeros.
    static Bsl::CPtr<CDnnBlob> CreateBlob(IMathEngine& engine, TBlobType type, const CBlobDesc& desc);
    static Bsl::CPtr<CDnnBlob> CreateDataBlob(
        IMathEngine& engine, TBlobType type, int batchLength, int batchWidth, int channels);
    static Bsl::CPtr<CDnnBlob> Create2DImageBlob(
        IMathEngine& engine, TBlobType type, int batchLength, int batchWidth, int height, int width, int channels);
    // A blob over memory that another owner shares; used by networks for their intermediate results.
    static Bsl::CPtr<CDnnBlob> CreateWindow(
        IMathEngine& engine, const CBlobDesc& desc, std::shared_ptr<CFloatBuffer> storage);

    IMathEngine& GetMathEngine() const { return *engine; }
    const CBlobDesc& GetDesc() const { return desc; }
    TBlobType GetDataType() const { return desc.GetDataType(); }
    int DimSize(TBlobDim dim) const { return desc.DimSize(dim); }
    int GetObjectCount() const { return desc.ObjectCount(); }
    int GetObjectSize() const { return desc.ObjectSize(); }
    int GetDataSize() const { return desc.BlobSize(); }

    CFloatHandle GetData() const { return data; }
    CFloatHandle GetObjectData(int index) const;
    void CopyFrom(std::span<const float> values);
    void CopyTo(std::span<float> values) const;
    void Fill(float value);
    // A new blob of its own with the same shape and values.
    Bsl::CPtr<CDnnBlob> GetCopy() const;
    // Deals the channels of the blob out to the parts in order: each part takes as many channels as it has, and the
    // parts' channels add up to the blob's. The other dimensions agree.
    void SplitByChannels(const Bsl::CArray<Bsl::CPtr<CDnnBlob>>& parts) const;

    // The description, then the values. A blob loaded from an archive lives on the default CPU engine until it is
    // copied to another.
    void Serialize(Bsl::CArchive& archive) override;

    // An empty blob that a record is read into.
    explicit CDnnBlob(IMathEngine& engine = GetDefaultCpuMathEngine());

private:
    IMathEngine* engine;
    CBlobDesc desc;
    std::shared_ptr<CFloatBuffer> storage;
    CFloatHandle data;

    CDnnBlob(IMathEngine& engine, const CBlobDesc& desc, std::shared_ptr<CFloatBuffer> storage);
};

} // namespace Lattix
