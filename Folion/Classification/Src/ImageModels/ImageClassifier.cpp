/*
 * Classifies images by running a body over batches and reading its probability vectors. The
 * estimates and classifications pass through an EstimateProbabilitiesForBatch overload, which
 * applies the optional preprocessor and hands the input to EstimateInBatches. Classify then takes
 * the target with the greatest probability, while the EstimateProbability forms read the entry of
 * a given target. Entry i of a vector stands for targets[i], so the order of the targets has to
 * match the outputs of the body.
 */
#include "BodyBatches.h"
#include "RecordVersion.h"

#include <Folion/ImageModels/CnnWrapperAccess.h>
#include <Folion/ImageModels/ImageClassifier.h>

#include <ModelXml.h>

namespace Folion {

namespace {

constexpr int CurrentVersion = 1;

// The type of the input picks the overload, so the methods below can share one line for run-length
// images, plain images and samples.
template<class Input>
CArray<CFloatVector> probabilitiesOf(const CImageClassifier& classifier, const Input& input)
{
    CArray<CFloatVector> probabilities;
    classifier.EstimateProbabilitiesForBatch(input, probabilities);
    return probabilities;
}

} // namespace

// Leaves the classifier without a body. Until SetBody, Load or Serialize supplies one, whatever
// goes through requireBody fails.
CImageClassifier::CImageClassifier() = default;

CImageClassifier::CImageClassifier(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
    const CClassificationTargets& targets, const IImagePreprocessor* preprocessor, IImageClassifierBody* body) :
    CNamedImageModel(name, basesNames), targets(targets), preprocessor(preprocessor), body(body)
{
    // The check runs once the members are set, as isValid reads them. The message tests the body
    // for null before it asks whether the body is valid.
    Require(isValid(), {"ImageClassifier", 47, "an image classifier needs two targets and a valid body, not {} and {}"},
        targets.Size(),
        body == nullptr       ? "none"
            : body->IsValid() ? "a valid one"
                              : "an invalid one");
}

CImageClassifier::CImageClassifier(const CImageClassifier& other) = default;

// The body goes before the preprocessor.
CImageClassifier::~CImageClassifier()
{
    // Members are destroyed after this block has run, so letting go of the body here fixes the
    // order whatever the order of declaration is.
    body = nullptr;
}

// One target would leave nothing to choose between, hence the minimum of two. The null test has to
// stand before the call to IsValid.
bool CImageClassifier::isValid() const
{
    return targets.Size() >= 2 && body != nullptr && body->IsValid();
}

void CImageClassifier::SetImagePreprocessor(const IImagePreprocessor* newPreprocessor)
{
    // This setter works only while there is no preprocessor, whereas SetBody replaces a body that
    // is already there.
    Require(preprocessor == nullptr, "the image classifier {} has a preprocessor already", name);
    Require(newPreprocessor != nullptr, "the preprocessor is null");
    preprocessor = newPreprocessor;
}

void CImageClassifier::SetBody(IImageClassifierBody* newBody)
{
    Require(newBody != nullptr, "the body is null");
    body = newBody;
}

// Gives a classifier without a body a failure that carries its name, in place of a null
// dereference at the caller.
const IImageClassifierBody& CImageClassifier::requireBody() const
{
    Require(body != nullptr, "the image classifier {} has no body", name);
    return *body;
}

int CImageClassifier::GetBatchSize() const
{
    return requireBody().GetBatchSize();
}

// Needs a body that also implements IFNCnnWrapperAccess and a network with exactly one source. The
// size comes from the description of that source, so nothing has to be run first.
CSize CImageClassifier::GetInputImageSize() const
{
    const auto* network = CheckCast<const IFNCnnWrapperAccess>(&requireBody());
    const CArray<const Lattix::CBlobDesc*> sources = network->GetCnnWrapper().GetSourceDescs();
    Require(sources.Size() == 1 && sources[0] != nullptr, "the network of the image classifier {} has {} sources", name,
        sources.Size());
    return {sources[0]->Width(), sources[0]->Height()};
}

bool CImageClassifier::IsAnyTargetAssociatedWith(const CUnicodeString& id) const
{
    return targets.GetTargetIndexAssociatedWith(id) != NotFound;
}

// Fails when no target takes the id. IsAnyTargetAssociatedWith does the same lookup and answers
// false in that case.
CClassificationTarget CImageClassifier::GetTargetAssociatedWith(const CUnicodeString& id) const
{
    const int index = targets.GetTargetIndexAssociatedWith(id);
    Require(index != NotFound, "no target of the image classifier {} takes the id \"{}\"", name, id);
    return targets[index];
}

void CImageClassifier::EstimateProbabilitiesForBatch(
    const CRleImages& images, CArray<CFloatVector>& probabilities) const
{
    probabilities.DeleteAll();
    // The cast gives null both without a preprocessor and with one that does not handle run-length
    // images. In both cases the images go to the body as they came, merely wrapped in
    // CRleImageWithPadding.
    const auto* rlePreprocessor = dynamic_cast<const IImageToRleImageWithPaddingPreprocessor*>(preprocessor.Ptr());
    CArray<CRleImageWithPadding> prepared;
    prepared.SetBufferSize(images.Size());
    for (const CRLEImage& image : images) {
        prepared.Add(rlePreprocessor != nullptr ? rlePreprocessor->PreprocessRleImage(image, nullptr)
                                                : CRleImageWithPadding(image));
    }
    EstimateInBatches(requireBody(), prepared, probabilities);
}

void CImageClassifier::EstimateProbabilitiesForBatch(const CImages& images, CArray<CFloatVector>& probabilities) const
{
    CSamples samples;
    for (const CPtr<const Image::IImage>& image : images) {
        // Each image becomes a sample of its own: three images make three samples of one image,
        // not one sample of three.
        samples.Add(std::make_unique<CImages>(CImages{image}));
    }
    EstimateProbabilitiesForBatch(samples, probabilities);
}

void CImageClassifier::EstimateProbabilitiesForBatch(const CSamples& samples, CArray<CFloatVector>& probabilities) const
{
    probabilities.DeleteAll();
    // The overload for plain images ends here too, so an empty list of images fails with this
    // message. The run-length overload makes no such check itself.
    Require(!samples.IsEmpty(), "the image classifier {} is given no samples", name);
    CSamples prepared;
    for (const auto& sample : samples) {
        if (preprocessor == nullptr) {
            // The new list needs an owner of its own, so the sample is copied, but its elements
            // are pointers and go on sharing the same images.
            prepared.Add(std::make_unique<CImages>(*sample));
            continue;
        }
        CImages& images = *prepared.Add(std::make_unique<CImages>());
        for (const CPtr<const Image::IImage>& image : *sample) {
            // The grouping and the order of the images stay as given. No converter is passed,
            // because probabilities hold no coordinates to map back.
            images.Add(preprocessor->Preprocess(image, nullptr));
        }
    }
    EstimateInBatches(requireBody(), prepared, probabilities);
}

// Appends one target for each vector and does not clear the result, which is left to the callers.
void CImageClassifier::classify(const CArray<CFloatVector>& probabilities, CArray<CClassificationTarget>& result) const
{
    for (const CFloatVector& vector : probabilities) {
        Require(vector.Size() == targets.Size(), "{} probabilities come for {} targets", vector.Size(), targets.Size());
        int best = 0;
        // With {0.2, 0.7, 0.1} the greatest value is at index 1, so targets[1] is added. The size
        // check above keeps this index inside targets.
        GetMax(vector, best);
        result.Add(targets[best]);
    }
}

void CImageClassifier::Classify(const CRleImages& images, CArray<CClassificationTarget>& result) const
{
    // classify only appends, so targets left from an earlier call have to go first.
    result.DeleteAll();
    classify(probabilitiesOf(*this, images), result);
}

void CImageClassifier::Classify(const CImages& images, CArray<CClassificationTarget>& result) const
{
    result.DeleteAll();
    classify(probabilitiesOf(*this, images), result);
}

void CImageClassifier::Classify(const CSamples& samples, CArray<CClassificationTarget>& result) const
{
    result.DeleteAll();
    classify(probabilitiesOf(*this, samples), result);
}

// The index found here doubles as the position in a probability vector, which is how
// appendQualities uses it.
int CImageClassifier::findTarget(const CClassificationTarget& target) const
{
    const int index = targets.Find(target);
    Require(index != NotFound, "the image classifier {} has no target \"{}\"", name, target.GetDescription());
    return index;
}

void CImageClassifier::appendQualities(
    const CArray<CFloatVector>& probabilities, int targetIndex, CArray<CQuality>& qualities) const
{
    for (const CFloatVector& vector : probabilities) {
        // Only the upper bound needs a check, since findTarget has already refused NotFound.
        Require(targetIndex < vector.Size(), "{} probabilities come for {} targets", vector.Size(), targets.Size());
        qualities.Add(CQuality::FromProbability(vector[targetIndex]));
    }
}

void CImageClassifier::appendQualities(const CArray<CFloatVector>& probabilities,
    const CArray<CClassificationTarget>& sampleTargets, CArray<CQuality>& qualities) const
{
    // Targets beyond the number of vectors are ignored. Too few of them fail before any quality is
    // appended.
    Require(sampleTargets.Size() >= probabilities.Size(), "{} targets come for {} samples", sampleTargets.Size(),
        probabilities.Size());
    for (int sample = 0; sample < probabilities.Size(); ++sample) {
        // Passes one vector at a time to the overload above, so that each sample is read at its
        // own target: with targets[2] given for sample 0, the quality comes from
        // probabilities[0][2]. An unknown target fails here only when its turn comes, after the
        // qualities of earlier samples have been added.
        appendQualities({probabilities[sample]}, findTarget(sampleTargets[sample]), qualities);
    }
}

void CImageClassifier::EstimateProbabilityForBatch(
    const CRleImages& images, const CArray<CClassificationTarget>& sampleTargets, CArray<CQuality>& qualities) const
{
    qualities.DeleteAll();
    appendQualities(probabilitiesOf(*this, images), sampleTargets, qualities);
}

void CImageClassifier::EstimateProbabilityForBatch(
    const CImages& images, const CArray<CClassificationTarget>& sampleTargets, CArray<CQuality>& qualities) const
{
    appendQualities(probabilitiesOf(*this, images), sampleTargets, qualities);
}

void CImageClassifier::EstimateProbabilityForBatch(
    const CSamples& samples, const CArray<CClassificationTarget>& sampleTargets, CArray<CQuality>& qualities) const
{
    appendQualities(probabilitiesOf(*this, samples), sampleTargets, qualities);
}

// The target is looked up before the estimation.
void CImageClassifier::EstimateProbabilityForBatch(
    const CRleImages& images, const CClassificationTarget& target, CArray<CQuality>& qualities) const
{
    qualities.DeleteAll();
    // In this order a target that the classifier does not have fails at once, without the cost of
    // running the body.
    const int index = findTarget(target);
    appendQualities(probabilitiesOf(*this, images), index, qualities);
}

void CImageClassifier::EstimateProbabilityForBatch(
    const CImages& images, const CClassificationTarget& target, CArray<CQuality>& qualities) const
{
    const int index = findTarget(target);
    appendQualities(probabilitiesOf(*this, images), index, qualities);
}

void CImageClassifier::EstimateProbabilityForBatch(
    const CSamples& samples, const CClassificationTarget& target, CArray<CQuality>& qualities) const
{
    const int index = findTarget(target);
    appendQualities(probabilitiesOf(*this, samples), index, qualities);
}

// Wraps the image as a batch of one sample, so it takes the same path through the preprocessor and
// the body as larger batches. The local list starts empty, which is what lets the check below
// expect exactly one quality.
CQuality CImageClassifier::EstimateProbability(
    CPtr<const Image::IImage> image, const CClassificationTarget& target) const
{
    CSamples samples;
    samples.Add(std::make_unique<CImages>(CImages{std::move(image)}));
    CArray<CQuality> qualities;
    EstimateProbabilityForBatch(samples, target, qualities);
    Require(qualities.Size() == 1, "one image gives {} qualities", qualities.Size());
    return qualities.First();
}

void CImageClassifier::Serialize(CArchive& archive)
{
    const int version = SerializeRecordVersion(archive, CurrentVersion);
    SerializeNames(archive);
    archive.Serialize(targets);
    if (version >= 1) {
        // The cast to the base map makes the record that of a plain map of strings. Records of
        // version 0 go straight from the targets to the preprocessor.
        archive.Serialize(static_cast<CMap<CUnicodeString, CUnicodeString>&>(trainingParams));
    }
    archive.Serialize(preprocessor, body);
    // Has to come last, because isValid looks at the targets and the body, which on loading are
    // filled by the lines above.
    archive.Check(isValid(), "the image classifier {} has {} targets and {} body", name, targets.Size(),
        body == nullptr ? "no" : "an invalid");
}

void CImageClassifier::Store(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    element.SetAttribute(L"Name", name);
    CXMLElement bases = element.AppendChild(L"BasesNames");
    StoreTexts(bases, L"BaseName", basesNames);
    AppendRecords(element, L"Targets", L"Target", targets);
    AppendRecord(element, L"TrainingParams", trainingParams);
    // The element is left out when there is no preprocessor, and Load does not insist on it.
    if (preprocessor != nullptr) {
        AppendRecord(element, L"ImagePreprocessor", *preprocessor);
    }
    // A missing body is noticed only here, after the rest of the element has been filled.
    AppendRecord(element, L"ClassifierBody", requireBody());
}

void CImageClassifier::Load(const CXMLElement& element)
{
    RequireVersion(element);
    name = RequireAttribute<CUnicodeString>(element, L"Name");
    LoadTexts(RequireChild(element, L"BasesNames"), L"BaseName", basesNames);
    LoadRecords(RequireChild(element, L"Targets"), targets);
    // Emptied first, so a record without the element leaves no parameters behind from before.
    // Store itself writes the element every time.
    trainingParams.DeleteAll();
    if (const CXMLElement child = element.GetChildByName(L"TrainingParams"); !child.IsNull()) {
        trainingParams.Load(child);
    }
    if (const CXMLElement child = element.GetChildByName(L"ImagePreprocessor"); !child.IsNull()) {
        preprocessor = CheckCast<const IImageToRleImageWithPaddingPreprocessor>(IImagePreprocessor::Load(child));
    }
    body = IImageClassifierBody::Load(RequireChild(element, L"ClassifierBody"));
}

} // namespace Folion
