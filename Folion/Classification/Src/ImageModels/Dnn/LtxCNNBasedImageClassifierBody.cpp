#include "LtxCNNBasedImageClassifierBody.h"
#include "NetworkTools.h"
#include "RecordVersion.h"

#include <Folion/Core/MathEngineOwner.h>

namespace Folion {

namespace {

const auto registration = RegisterClass<CLattixCNNBasedRleImageClassifierBody>(
    L"Folion.LtxCNNBasedImageClassifierBody", L"Folion.LtxCNNBasedRleImageClassifierBody");

constexpr const char* source = "LtxCNNBasedImageClassifierBody";

// Appends one vector per object of the sink's blob.
void readSink(const Lattix::CSinkLayer* sink, CArray<CFloatVector>& result)
{
    Require(sink != nullptr, {source, 219, "no sink is given"});
    const CPtr<Lattix::CDnnBlob> blob = sink->GetBlob();
    Require(blob != nullptr, "the sink {} holds no blob", sink->GetName());
    const std::vector<float> values = NetworkTools::ReadBlob(*blob);
    const int size = blob->GetObjectSize();
    for (int object = 0; object < blob->GetObjectCount(); ++object) {
        const float* first = values.data() + std::ptrdiff_t{object} * size;
        if (size == 1) {
            result.Add(CFloatVector({static_cast<double>(1.F - first[0]), static_cast<double>(first[0])}));
        } else {
            result.Add(CFloatVector(size, first));
        }
    }
}

void cutTo(CArray<CFloatVector>& vectors, int count)
{
    if (vectors.Size() > count) {
        vectors.SetSize(count);
    }
}

const Lattix::CSinkLayer* singleSink(const Lattix::CDnnWrapper& network, int line)
{
    const CArray<Lattix::CSinkLayer*>& sinks = network.GetSinkLayers();
    Require(sinks.Size() == 1, {source, line, "the network has {} sinks in the place of one"}, sinks.Size());
    return sinks.First();
}

} // namespace

bool CLattixCNNBasedRleImageClassifierBody::IsValid() const
{
    return network.IsValid() && !network.GetSinkLayers().IsEmpty();
}

int CLattixCNNBasedRleImageClassifierBody::GetBatchSize() const
{
    const CArray<const Lattix::CBlobDesc*> sources = network.GetSourceDescs();
    Require(!sources.IsEmpty() && sources.First() != nullptr, "the network has no source blob");
    return sources.First()->ObjectCount();
}

void CLattixCNNBasedRleImageClassifierBody::requireBatch(int count, int validLine, int countLine) const
{
    Require(IsValid(), {source, validLine, "the body's network is not valid"});
    Require(count <= GetBatchSize(), {source, countLine, "{} samples are more than the batch of {}"}, count,
        GetBatchSize());
}

void CLattixCNNBasedRleImageClassifierBody::fillSources(
    const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples) const
{
    const CArray<CPtr<Lattix::CDnnBlob>> sources = network.GetSourceBlobs();
    for (int input = 0; input < network.GetSourceBlobsFillers().Size(); ++input) {
        const CImageSourceBlobFillerBase& filler = NetworkTools::GetImageFiller(network, input);
        CArray<CPtr<const Image::IImage>> images;
        images.SetBufferSize(samples.Size());
        for (const auto& sample : samples) {
            Require(input < sample->Size(), {source, 209, "a sample has no image for the input {}"}, input);
            images.Add((*sample)[input]);
        }
        RequireIndex(input, sources.Size());
        filler.FillBlob(images, *sources[input]);
    }
}

void CLattixCNNBasedRleImageClassifierBody::EstimateProbabilities(
    const CArray<CRleImageWithPadding>& images, CArray<CFloatVector>& result) const
{
    requireBatch(images.Size(), 32, 35);
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    NetworkTools::GetImageFiller(network, 0).FillBlob(images, *network.GetSourceBlobs().First());
    network.GetNet().RunOnce();
    readSink(singleSink(network, 46), result);
    cutTo(result, images.Size());
}

void CLattixCNNBasedRleImageClassifierBody::EstimateProbabilities(
    const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples, CArray<CFloatVector>& result) const
{
    Require(IsValid(), {source, 56, "the body's network is not valid"});
    Require(!samples.IsEmpty(), {source, 57, "no sample is given"});
    Require(!samples[0]->IsEmpty(), {source, 58, "the first sample has no image"});
    requireBatch(samples.Size(), 56, 62);
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    fillSources(samples);
    network.GetNet().RunOnce();
    readSink(singleSink(network, 70), result);
    cutTo(result, samples.Size());
}

void CLattixCNNBasedRleImageClassifierBody::ReadFromMultipleSinks(
    const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples, const CArray<CUnicodeString>& sinkNames,
    CArray<CArray<CFloatVector>>& results) const
{
    Require(IsValid(), {source, 82, "the body's network is not valid"});
    Require(!samples.IsEmpty(), {source, 83, "no sample is given"});
    Require(!samples[0]->IsEmpty(), {source, 84, "the first sample has no image"});
    requireBatch(samples.Size(), 82, 88);
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    fillSources(samples);
    network.GetNet().RunOnce();
    Require(network.GetSinkLayers().Size() == sinkNames.Size(),
        {source, 97, "the network has {} sinks and {} are asked for"}, network.GetSinkLayers().Size(),
        sinkNames.Size());
    results.DeleteAll();
    results.SetSize(sinkNames.Size());
    for (int index = 0; index < sinkNames.Size(); ++index) {
        const CPtr<Lattix::CBaseLayer> layer = network.GetNet().GetLayer(ToUtf8(sinkNames[index]).c_str());
        readSink(CheckCast<const Lattix::CSinkLayer>(layer.Ptr()), results[index]);
        cutTo(results[index], samples.Size());
    }
}

void CLattixCNNBasedRleImageClassifierBody::Serialize(CArchive& archive)
{
    SerializeVersionUpTo(archive, 0);
    if (archive.IsLoading()) {
        network.SetMathEngine(CMathEngineOwner::GetMathEngine());
    }
    network.Serialize(archive);
}

void CLattixCNNBasedRleImageClassifierBody::DoStore(CXMLElement&) const
{
    Require(false, {source, 179, "a body of the engine has no XML form"});
}

void CLattixCNNBasedRleImageClassifierBody::DoLoad(const CXMLElement&)
{
    Require(false, {source, 186, "a body of the engine has no XML form"});
}

IFNCnnWrapperAccess::~IFNCnnWrapperAccess() = default;

} // namespace Folion
