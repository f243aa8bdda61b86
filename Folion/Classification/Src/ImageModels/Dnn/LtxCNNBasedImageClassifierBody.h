#pragma once

#include <Folion/ImageModels/CnnWrapperAccess.h>
#include <Folion/ImageModels/DataFromMultipleSinks.h>
#include <Folion/ImageModels/ImageClassifierBody.h>

namespace Folion {

// A body that runs a network of the engine: its fillers write the samples into the source blobs, one network run
// serves the whole batch, and each sample's vector is read from a sink. A sink of one value p per object gives the
// two-class vector (1 - p, p). It has no XML form.
class CLattixCNNBasedRleImageClassifierBody : public IImageClassifierBody,
                                              public IDataFromMultipleSinksReadable,
                                              public IFNCnnWrapperAccess {
public:
    void EstimateProbabilities(
        const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples, CArray<CFloatVector>& result) const override;
    void EstimateProbabilities(const CArray<CRleImageWithPadding>& images, CArray<CFloatVector>& result) const override;
    bool IsValid() const override;
    // The object count of the first source blob.
    int GetBatchSize() const override;

    void ReadFromMultipleSinks(const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples,
        const CArray<CUnicodeString>& sinkNames, CArray<CArray<CFloatVector>>& results) const override;

    const Lattix::CDnnWrapper& GetCnnWrapper() const override { return network; }
    void SetCnnWrapper(const Lattix::CDnnWrapper& source) { source.DuplicateWrapper(network); }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    // Runs change the blobs of the network, not what it computes.
    mutable Lattix::CDnnWrapper network;

    void requireBatch(int count, int validLine, int countLine) const;
    void fillSources(const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples) const;
};

} // namespace Folion
