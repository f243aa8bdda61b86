#include "FilteredClassifier.h"
#include "RecordVersion.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CFilteredClassifier>(L"Folion.FilteredClassifier");

constexpr int CurrentVersion = 0;

} // namespace

CClassifierParams& CFilteredClassifier::GetParamsRW()
{
    paramsChanged = true;
    return params;
}

void CFilteredClassifier::GetTargets(CClassificationTargets& targets) const
{
    Require(wrappedClassifier != nullptr, "\"{}\" wraps no classifier", params.Name);
    wrappedClassifier->GetTargets(targets);
}

// A filter that cannot take the model's features, or that gives the wrapped classifier another number of features
// than it was trained on, would only fail at the first use, or be stored as a wrapped classifier that does not read
// back. A missing part is left to the first use, which names it.
CFault CFilteredClassifier::findFault() const
{
    if (filter == nullptr) {
        return {};
    }
    if (CFault fault = filter->FindInputFault(params.FeaturesSet)) {
        return fault;
    }
    if (wrappedClassifier == nullptr) {
        return {};
    }
    const int given = filter->GetFilteredFeaturesSet(params.FeaturesSet).Size();
    const int taken = wrappedClassifier->GetParams().FeaturesSet.Size();
    if (given != taken) {
        return Format("the filter gives {} features to a classifier of {}", {given, taken});
    }
    return {};
}

void CFilteredClassifier::synchronize() const
{
    if (paramsChanged) {
        Require(filter != nullptr && wrappedClassifier != nullptr, "\"{}\" lacks its filter or its classifier",
            params.Name);
        const CMemoryManagerSwitcher defaultMemory(nullptr);
        wrappedClassifier->GetParamsRW().FeaturesSet = filter->GetFilteredFeaturesSet(params.FeaturesSet);
        paramsChanged = false;
    }
}

CObjectFeatures CFilteredClassifier::filtered(const CObjectFeatures& features) const
{
    Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of \"{}\"", params.Name);
    Require(
        filter != nullptr && wrappedClassifier != nullptr, "\"{}\" lacks its filter or its classifier", params.Name);
    synchronize();
    return filter->Filter(features);
}

int CFilteredClassifier::Classify(const CObjectFeatures& features) const
{
    return wrappedClassifier->Classify(filtered(features));
}

CQuality CFilteredClassifier::EstimateProbability(const CObjectFeatures& features, int targetIndex) const
{
    return wrappedClassifier->EstimateProbability(filtered(features), targetIndex);
}

// Only a negative version is refused: a later one is read like this one, as the XML form reads every "Version" from 0.
void CFilteredClassifier::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, CurrentVersion);
    archive.Serialize(params, filter);
    if (archive.IsStoring()) {
        synchronize();
    }
    archive.Serialize(wrappedClassifier);
    CheckValid(archive, findFault());
}

void CFilteredClassifier::DoStore(CXMLElement& element) const
{
    Require(
        filter != nullptr && wrappedClassifier != nullptr, "\"{}\" lacks its filter or its classifier", params.Name);
    StoreVersion(element, CurrentVersion);
    AppendRecord(element, L"Filter", *filter);
    AppendRecord(element, L"WrappedClassifier", *wrappedClassifier);
}

void CFilteredClassifier::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    filter = IFeaturesFilter::Load(RequireChild(element, L"Filter"));
    CClassifierParams defaults;
    defaults.FeaturesSet = filter->GetFilteredFeaturesSet(params.FeaturesSet);
    wrappedClassifier = IClassifier::Load(RequireChild(element, L"WrappedClassifier"), defaults);
    CheckValidXml(findFault());
}

} // namespace Folion
