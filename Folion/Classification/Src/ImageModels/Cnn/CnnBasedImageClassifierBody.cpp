/*
 * Runs an image through a small convolutional network and appends one vector of results per image.
 * Both EstimateProbabilities overloads check the image size, let the input layer's calculator
 * produce the first matrix, and leave the rest to finish, which they share. findFault is the one
 * definition of a valid network, used by the constructor, the archive code and IsValid. It follows
 * the layer pointers without testing them, so each way of building the object has to fill them.
 */
#include "CnnBasedImageClassifierBody.h"
#include "RecordVersion.h"

namespace Folion {

namespace {

// The class is registered under two names.
const auto registration = RegisterClass<CCNNBasedRleImageClassifierBody>(
    L"Folion.CNNBasedImageClassifierBody", L"Folion.CNNBasedRleImageClassifierBody");

} // namespace

// Default layers are created at once because findFault dereferences both pointers, even on a body
// that has not been read yet.
CCNNBasedRleImageClassifierBody::CCNNBasedRleImageClassifierBody() :
    inputLayer(std::make_unique<CNN::CInputLayer>()), outputLayer(std::make_unique<CNN::COutputLayer>())
{}

CCNNBasedRleImageClassifierBody::CCNNBasedRleImageClassifierBody(CSize inputImageSize,
    const CNN::CInputLayer& inputLayer, const CArray<CPtr<CNN::ILayer>>& hiddenLayers,
    const CNN::COutputLayer& outputLayer) :
    inputImageSize(inputImageSize),
    inputLayer(std::make_unique<CNN::CInputLayer>(inputLayer)),
    hiddenLayers(hiddenLayers),
    outputLayer(std::make_unique<CNN::COutputLayer>(outputLayer))
{
    RequireValid(findFault(), "CNNBasedImageClassifierBody", 49);
}

CCNNBasedRleImageClassifierBody::~CCNNBasedRleImageClassifierBody() = default;

// Returns the first fault found, or a fault that tests as false for a valid network. The size is
// checked first, then the layers in the order in which they run.
CFault CCNNBasedRleImageClassifierBody::findFault() const
{
    if (inputImageSize.Width < 1 || inputImageSize.Height < 1) {
        return Format(
            "the input image size {} x {} is not at least 1 x 1", {inputImageSize.Width, inputImageSize.Height});
    }
    if (CFault fault = inputLayer->FindFault(true)) {
        return fault;
    }
    for (const CPtr<CNN::ILayer>& layer : hiddenLayers) {
        if (!layer->IsValid()) {
            return Format("the hidden layer {} is not valid", {GetObjectClassName(*layer)});
        }
    }
    return outputLayer->FindFault();
}

CFloatVector CCNNBasedRleImageClassifierBody::finish(CMatrix3 convolutions) const
{
    // The returned pointer is dropped: the call is made for its effect on the matrix, before
    // Finish is handed it.
    convolutions.GetPtrRW();
    inputLayer->Finish(convolutions);
    for (const CPtr<CNN::ILayer>& layer : hiddenLayers) {
        // Each layer's output replaces the matrix and feeds the next layer, so the order of
        // hiddenLayers is part of the network. With no hidden layers the output layer gets the
        // input layer's matrix directly.
        convolutions = layer->Calculate(convolutions);
    }
    return outputLayer->Calculate(convolutions);
}

void CCNNBasedRleImageClassifierBody::EstimateProbabilities(
    const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples, CArray<CFloatVector>& result) const
{
    // One sample at a time agrees with GetBatchSize; EstimateInBatches splits larger batches
    // accordingly.
    Require(samples.Size() == 1, {"CNNBasedImageClassifierBody", 71, "{} samples come at once"}, samples.Size());
    const CArray<CPtr<const Image::IImage>>& sample = *samples[0];
    Require(sample.Size() == 1, {"CNNBasedImageClassifierBody", 72, "a sample holds {} images"}, sample.Size());
    // Has to precede GetInfo, which is called through this pointer.
    Require(sample[0] != nullptr, "the sample's image is null");
    const Image::CImageInfo& info = sample[0]->GetInfo();
    Require(info.Size() == inputImageSize,
        {"CNNBasedImageClassifierBody", 75, "the image of {} x {} is not of {} x {}"}, info.Width, info.Height,
        inputImageSize.Width, inputImageSize.Height);
    result.Add(finish(inputLayer->GetCalculator(inputImageSize).Calculate(sample[0])));
}

void CCNNBasedRleImageClassifierBody::EstimateProbabilities(
    const CArray<CRleImageWithPadding>& images, CArray<CFloatVector>& result) const
{
    // All sizes are checked before the first image is calculated, so a wrong size anywhere in the
    // batch leaves result as it was. An empty batch adds nothing.
    for (const CRleImageWithPadding& image : images) {
        const CSize size = image.GetPaddedImageSize();
        Require(size == inputImageSize,
            {"CNNBasedImageClassifierBody", 62, "the padded image of {} x {} is not of {} x {}"}, size.Width,
            size.Height, inputImageSize.Width, inputImageSize.Height);
    }
    // Makes room in one step for the vectors already there and one more per image.
    result.Grow(result.Size() + images.Size());
    for (const CRleImageWithPadding& image : images) {
        result.Add(finish(inputLayer->GetCalculator(inputImageSize).Calculate(image)));
    }
}

void CCNNBasedRleImageClassifierBody::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, 0);
    archive.Serialize(inputImageSize.Width, inputImageSize.Height);
    if (archive.IsLoading()) {
        // Loading fills newly made layers, so nothing of the previous weights can remain in them.
        inputLayer = std::make_unique<CNN::CInputLayer>();
        outputLayer = std::make_unique<CNN::COutputLayer>();
    }
    archive.Serialize(*inputLayer);
    // The hidden layers sit between the input and output layers in the archive; changing the order
    // of these calls changes the format.
    archive.SerializeRequired(hiddenLayers);
    archive.Serialize(*outputLayer);
    // Applies in both directions: an invalid network is neither written without complaint nor
    // accepted on reading.
    CheckValid(archive, findFault());
}

void CCNNBasedRleImageClassifierBody::DoStore(CXMLElement& element) const
{
    StoreVersion(element, 0);
    CXMLElement size = element.AppendChild(L"InputImageSize");
    SetAttributeValue(size, L"Height", inputImageSize.Height);
    SetAttributeValue(size, L"Width", inputImageSize.Width);
    CXMLElement input = element.AppendChild(L"InputLayer");
    inputLayer->Store(input);
    AppendRecords(element, L"HiddenLayers", L"HiddenLayer", hiddenLayers);
    CXMLElement output = element.AppendChild(L"OutputLayer");
    outputLayer->Store(output);
}

void CCNNBasedRleImageClassifierBody::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    const CXMLElement size = RequireChild(element, L"InputImageSize");
    // The initializer takes width before height, whereas DoStore writes the height first; the
    // attributes are found by name, so their order in the XML does not matter.
    inputImageSize = {RequireAttribute<int>(size, L"Width"), RequireAttribute<int>(size, L"Height")};
    inputLayer = CNN::CInputLayer::Load(RequireChild(element, L"InputLayer"));
    LoadRecords(RequireChild(element, L"HiddenLayers"), hiddenLayers);
    outputLayer = CNN::COutputLayer::Load(RequireChild(element, L"OutputLayer"));
}

} // namespace Folion
