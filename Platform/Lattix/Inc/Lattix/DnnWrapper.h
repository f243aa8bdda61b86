#pragma once

#include <Lattix/DnnLayers.h>

#include <memory>

namespace Lattix {

// Writes callers' data into a network's source blob. The kinds of data and how they are written are the filler's:
// the library only stores fillers, as objects of the foundation's factory, and hands them out.
struct BSL_EXPORT IDnnSourceBlobFiller : virtual Bsl::IObject {
    ~IDnnSourceBlobFiller() override;
};

// Objects on their way into a blob, in the host's memory.
class BSL_EXPORT CDnnBatchBuffer {
public:
    // objectSize values of the data type per object, all 0.
    CDnnBatchBuffer(int objectCount, TBlobType dataType, int objectSize);

    int GetObjectCount() const { return objectCount; }
    TBlobType GetDataType() const { return dataType; }
    int GetObjectSize() const { return objectSize; }
    float* GetObjectFloatPtr(int index);
    const float* GetObjectFloatPtr(int index) const;
    std::span<const float> GetData() const { return values; }

private:
    int objectCount;
    TBlobType dataType;
    int objectSize;
    std::vector<float> values;
};

// Copies the buffer's objects into the blob from object firstObject on. The data types and the object sizes agree,
// and the objects fit.
BSL_EXPORT void CopyToBlob(const CDnnBatchBuffer& buffer, CDnnBlob& blob, int firstObject = 0);

// A network with what it takes to feed it: its source layers in the order of the network's list, one filler for
// each, and its sink layers in the same order. A wrapper owns its network and is used by one thread at a time.
class BSL_EXPORT CDnnWrapper {
public:
    // An empty wrapper, which is not valid, on the default CPU engine.
    CDnnWrapper();
    explicit CDnnWrapper(IMathEngine& engine);
    CDnnWrapper(const CDnnWrapper&) = delete;
    CDnnWrapper& operator=(const CDnnWrapper&) = delete;
    ~CDnnWrapper();

    IMathEngine& GetMathEngine() const { return *engine; }
    // A network that the wrapper holds already moves to the engine, through its archive form.
    void SetMathEngine(IMathEngine& newEngine);

    CDnn& GetNet() { return *net; }
    const CDnn& GetNet() const { return *net; }

    const Bsl::CArray<CSourceLayer*>& GetSourceLayers() const { return net->GetSourceLayers(); }
    // Makes the zeros of a source that a loaded network only describes: what needs the shapes alone asks for these.
    Bsl::CArray<Bsl::CPtr<CDnnBlob>> GetSourceBlobs() const;
    // The shapes of the sources' blobs, in the same order, null for a source without one; nothing is allocated.
    Bsl::CArray<const CBlobDesc*> GetSourceDescs() const;
    // The blob of source index; the network reshapes when the shape changes.
    void SetSourceBlob(int index, const Bsl::CPtr<CDnnBlob>& blob);
    const Bsl::CArray<Bsl::CPtr<IDnnSourceBlobFiller>>& GetSourceBlobsFillers() const { return fillers; }
    void SetSourceBlobsFillers(Bsl::CArray<Bsl::CPtr<IDnnSourceBlobFiller>> newFillers)
    {
        fillers = std::move(newFillers);
    }
    const Bsl::CArray<CSinkLayer*>& GetSinkLayers() const { return net->GetSinkLayers(); }

    // At least one source, each with a blob, at least one sink, and a sound structure.
    bool IsValid() const;

    // A wrapper of its own with a copy of the network and of the fillers, on the same engine.
    void DuplicateWrapper(CDnnWrapper& copy) const;

    // The network, then the fillers.
    void Serialize(Bsl::CArchive& archive);

private:
    IMathEngine* engine;
    std::unique_ptr<CRandom> random;
    std::unique_ptr<CDnn> net;
    Bsl::CArray<Bsl::CPtr<IDnnSourceBlobFiller>> fillers;
};

} // namespace Lattix
