/*
 * Scores an object in two steps: a cluster-based first level gives a quality and a cluster, and
 * when that quality is not above a threshold, a two-class classifier chosen by the cluster may
 * raise it. The constructor, Serialize when loading, and DoLoad fill the same members, then run
 * findFault and after it prepare, which builds the tables that scoring reads. That order matters,
 * since prepare relies on what findFault has established. Both storage formats keep one class
 * name, the set of absent second levels and the bodies of the present ones, from which
 * createSecondLevels rebuilds the array.
 */
#include "ClustersBasedClassifier.h"
#include "TwoLevelClassifier.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CTwoLevelClassifier>(L"Folion.TwoLevelClassifier");

constexpr int CurrentVersion = 0;

// The index counts clusters from 0, and the one after the last cluster is the fallback: with 3
// clusters the names run from SecondLevelForCluster0 to SecondLevelForCluster3. DoStore and DoLoad
// both take the name from here, so they agree.
CUnicodeString secondLevelElementName(int index)
{
    return L"SecondLevelForCluster" + UnicodeStr(index);
}

} // namespace

CTwoLevelClassifier::CTwoLevelClassifier(const CClassifierParams& params, const IClusterBasedClassifier* firstLevel,
    const CArray<CPtr<ITwoClassesClassifier>>& secondLevels, CQuality firstLevelExcellentQuality) :
    CClassifierWithParams(params), secondLevels(secondLevels), firstLevelExcellentQuality(firstLevelExcellentQuality)
{
    Require(firstLevel != nullptr, "the first level is null");
    const CPtr<IObject> duplicate = DuplicateObject(*firstLevel);
    this->firstLevel = CheckCast<IClusterBasedClassifier>(duplicate);
    CheckCast<IClassifier>(duplicate.Ptr())->GetParamsRW().Name = params.Name + L"_FirstLevel";
    target = this->firstLevel->GetTarget();
    // The first second level present supplies the negative target, and findFault then holds the
    // others to the same pair. When all are null, the negative target is left as constructed and
    // findFault reports the lack.
    if (const auto* first = std::ranges::find_if(secondLevels, [](const auto& entry) { return entry != nullptr; });
        first != secondLevels.end()) {
        Require(
            (*first)->GetPositiveTarget() == target, "the second levels are not for \"{}\"", target.GetDescription());
        negativeTarget = (*first)->GetNegativeTarget();
    }
    RequireValid(findFault());
    prepare();
}

CClassifierParams CTwoLevelClassifier::CreateParams(
    const CClassifierParams& firstLevelParams, const CClassifierParams& secondLevelParams)
{
    Require(firstLevelParams.FeaturesSet.IsSubsetOf(secondLevelParams.FeaturesSet),
        "the features of \"{}\" are not among those of \"{}\"", firstLevelParams.Name, secondLevelParams.Name);
    Require(firstLevelParams.Tag == secondLevelParams.Tag, "the tags {} and {} differ", firstLevelParams.Tag,
        secondLevelParams.Tag);
    // Everything but the bases comes from the second level alone. Its bases keep their places and
    // the missing ones follow: A, B joined with B, C gives A, B, C.
    CClassifierParams params = secondLevelParams;
    for (const CUnicodeString& base : firstLevelParams.BasesNames) {
        if (params.BasesNames.Find(base) == NotFound) {
            params.BasesNames.Add(base);
        }
    }
    return params;
}

// Returns the first fault found as text, or nullopt for a valid model. The checks build on one
// another: the null test must precede the uses of firstLevel, and the size test ensures that
// secondLevels has its fallback entry, which prepare takes with Last.
CFault CTwoLevelClassifier::findFault() const
{
    if (firstLevel == nullptr) {
        return "there is no first level";
    }
    if (dynamic_cast<const IClassifier*>(firstLevel.Ptr()) == nullptr) {
        return "the first level is not a classifier";
    }
    if (secondLevels.Size() != firstLevel->GetClustersCount() + 1) {
        return Format("there are {} second levels for {} clusters and the fallback",
            {secondLevels.Size(), firstLevel->GetClustersCount()});
    }
    CUnicodeString className;
    for (int index = 0; index < secondLevels.Size(); ++index) {
        if (CFault fault = secondLevels[index] != nullptr ? findSecondLevelFault(index, className) : std::nullopt) {
            return fault;
        }
    }
    if (className.IsEmpty()) {
        return "no second level is present";
    }
    for (const CUnicodeString& name : firstLevel->GetParams().FeaturesSet) {
        if (params.FeaturesSet.Find(name) == NotFound) {
            return Format("the first level's feature {} is not the model's", {name});
        }
    }
    return std::nullopt;
}

// The entry must not be null. The call that finds className empty records the entry's class there,
// and later calls compare with it, because storing writes a single class name for all second
// levels.
CFault CTwoLevelClassifier::findSecondLevelFault(int index, CUnicodeString& className) const
{
    const ITwoClassesClassifier& entry = *secondLevels[index];
    const CUnicodeString entryClassName = GetObjectClassName(entry);
    if (className.IsEmpty()) {
        className = entryClassName;
    }
    const auto* classifier = dynamic_cast<const IClassifier*>(&entry);
    // prepare casts the entry to IClassifier without a check of its own; a null from that cast
    // would read as an absent second level.
    if (entryClassName != className || classifier == nullptr) {
        return Format("the second level {} is a {}, not a {}", {index, entryClassName, className});
    }
    if (entry.GetPositiveTarget() != target || entry.GetNegativeTarget() != negativeTarget) {
        return Format("the second level {} tells \"{}\" from \"{}\"",
            {index, entry.GetPositiveTarget().GetDescription(), entry.GetNegativeTarget().GetDescription()});
    }
    const CClassifierParams& entryParams = classifier->GetParams();
    // Second levels receive the object's features unmapped, unlike the first level, so their
    // feature set must equal the model's and not merely contain or lie within it.
    if (entryParams.FeaturesSet != params.FeaturesSet || entryParams.Tag != params.Tag) {
        return Format("the second level {} reads other features or has another tag", {index});
    }
    return std::nullopt;
}

// Must run again whenever firstLevel, secondLevels or the feature set changes: the table holds
// plain pointers to objects that secondLevels keeps alive, and the indices fit one pair of feature
// sets. With the entries a, null, f for two clusters, the table becomes a, f, f.
void CTwoLevelClassifier::prepare()
{
    CalcIndicesArray(params.FeaturesSet, firstLevel->GetParams().FeaturesSet, firstLevelIndices);
    answeringSecondLevels.DeleteAll();
    const CPtr<ITwoClassesClassifier>& fallback = secondLevels.Last();
    for (const CPtr<ITwoClassesClassifier>& entry : secondLevels) {
        const ITwoClassesClassifier* answering = entry != nullptr ? entry.Ptr() : fallback.Ptr();
        // When both the entry and the fallback are null, the record has no classifier, and
        // EstimateProbability lets the first level's quality stand.
        answeringSecondLevels.Add(answering == nullptr
                ? CSecondLevel{}
                : CSecondLevel{dynamic_cast<const IClassifier*>(answering), answering->GetPositiveTargetIndex()});
    }
}

CObjectFeatures CTwoLevelClassifier::mapToFirstLevel(const CObjectFeatures& features) const
{
    Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of \"{}\"", params.Name);
    const CPtr<IFeaturesValues> values = features.GetFeaturesValues()->GetSubset(firstLevelIndices);
    return CObjectFeatures(values, firstLevel->GetParams().FeaturesSet);
}

CQuality CTwoLevelClassifier::EstimateClusterProbability(
    const CObjectFeatures& features, int& clusterIndex, CQuality& distanceQuality, int& distance) const
{
    return firstLevel->EstimateClusterProbability(mapToFirstLevel(features), clusterIndex, distanceQuality, distance);
}

CQuality CTwoLevelClassifier::EstimateProbability(const CObjectFeatures& features, int target) const
{
    Require(target == 0 || target == 1, "there is no target {}", target);
    int clusterIndex = -1;
    CQuality distanceQuality;
    int distance = 0;
    const CQuality firstQuality = EstimateClusterProbability(features, clusterIndex, distanceQuality, distance);
    CQuality quality = firstQuality;
    if (firstQuality <= firstLevelExcellentQuality) {
        // An index of -1 means no cluster and selects the last record, the fallback: with 3
        // clusters there are 4 records, and -1 becomes 3. A cluster whose second level is absent
        // needs no case here, as prepare has already put the fallback in its place.
        const int answering = clusterIndex == -1 ? answeringSecondLevels.Size() - 1 : clusterIndex;
        RequireIndex(answering, answeringSecondLevels.Size());
        if (const CSecondLevel& second = answeringSecondLevels[answering]; second.Classifier != nullptr) {
            const CQuality secondQuality = second.Classifier->EstimateProbability(features, second.PositiveTarget);
            // The maximum lets the second level raise the quality but not lower it: with a first
            // quality of 600, a scaled second quality of 450 leaves 600, and one of 700 gives 700.
            quality = std::max(firstQuality, ScaleQuality(secondQuality, firstLevelExcellentQuality.Units()));
        }
    }
    return OneClassQuality(quality, target);
}

int CTwoLevelClassifier::Classify(const CObjectFeatures& features) const
{
    // The comparison is strict, so a quality of exactly 512 still gives target 0.
    return EstimateProbability(features, 0) < CQuality(CQuality::Scale / 2) ? 1 : 0;
}

void CTwoLevelClassifier::GetTargets(CClassificationTargets& targets) const
{
    targets.Add(target);
    targets.Add(negativeTarget);
}

CUnicodeString CTwoLevelClassifier::GetSecondLevelClassName() const
{
    const auto* first = std::ranges::find_if(secondLevels, [](const auto& entry) { return entry != nullptr; });
    Require(first != secondLevels.end(), "\"{}\" has no second level", params.Name);
    return GetObjectClassName(**first);
}

CDynamicBitSet CTwoLevelClassifier::findAbsentSecondLevels() const
{
    CDynamicBitSet absent;
    for (int index = 0; index < secondLevels.Size(); ++index) {
        if (secondLevels[index] == nullptr) {
            absent.Set(index);
        }
    }
    return absent;
}

// Needs firstLevel, params and both targets already loaded, since the number of entries, their
// parameters and their targets come from these. Bodies are asked for in ascending index order,
// which the archive relies on because it holds them one after another without indices.
void CTwoLevelClassifier::createSecondLevels(const CDynamicBitSet& absent, const CUnicodeString& className,
    const std::function<void(ITwoClassesClassifier&, int)>& loadBody)
{
    CClassifierParams secondLevelParams = params;
    secondLevelParams.Name = params.Name + L"_Level2";
    secondLevels.DeleteAll();
    for (int index = 0; index <= firstLevel->GetClustersCount(); ++index) {
        // The null is added first, so an absent index keeps its place and later entries do not
        // shift.
        CPtr<ITwoClassesClassifier>& entry = secondLevels.Add(nullptr);
        if (!absent.Has(index)) {
            entry = CreateObject<ITwoClassesClassifier>(className);
            entry->SetTargets(target, negativeTarget);
            entry->SetParams(secondLevelParams);
            WithContext([&] { loadBody(*entry, index); }, "the second level {}", index);
        }
    }
}

void CTwoLevelClassifier::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(params, target, negativeTarget);
    archive.SerializeRequired(firstLevel);
    archive.Serialize(firstLevelExcellentQuality);
    // The calls above serve both directions. From here storing and loading part, but must keep the
    // same sequence: class name, absent set, bodies.
    if (archive.IsStoring()) {
        RequireValid(findFault());
        archive << GetSecondLevelClassName() << findAbsentSecondLevels();
        for (const CPtr<ITwoClassesClassifier>& entry : secondLevels) {
            if (entry != nullptr) {
                entry->SerializeBody(archive);
            }
        }
        return;
    }
    const auto className = archive.Read<CUnicodeString>();
    const auto absent = archive.Read<CDynamicBitSet>();
    createSecondLevels(absent, className, [&](ITwoClassesClassifier& entry, int) { entry.SerializeBody(archive); });
    CheckValid(archive, findFault());
    prepare();
}

void CTwoLevelClassifier::DoStore(CXMLElement& element) const
{
    RequireValid(findFault());
    StoreVersion(element, CurrentVersion);
    AppendRecord(element, L"Target", target);
    AppendRecord(element, L"NegativeTarget", negativeTarget);
    CXMLElement first = AppendRecord(element, L"FirstLevelClassifier", dynamic_cast<const IClassifier&>(*firstLevel));
    SetAttributeValue(first, L"FirstLevelExcellentQuality", firstLevelExcellentQuality.Units());
    CXMLElement container = element.AppendChild(L"SecondLevelClassifiers");
    container.SetAttribute(L"ExternalName", GetSecondLevelClassName());
    CXMLElement absent = container.AppendChild(L"SecondLevelZeroClassifiers");
    StoreBitSet(absent, findAbsentSecondLevels());
    for (int index = 0; index < secondLevels.Size(); ++index) {
        if (secondLevels[index] != nullptr) {
            CXMLElement child = container.AppendChild(secondLevelElementName(index));
            secondLevels[index]->StoreBody(child);
        }
    }
}

void CTwoLevelClassifier::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    target.Load(RequireChild(element, L"Target"));
    negativeTarget.Load(RequireChild(element, L"NegativeTarget"));
    const CXMLElement first = RequireChild(element, L"FirstLevelClassifier");
    // Load gives a general classifier, so the cluster interface is found by a cast, which yields
    // null for any other kind. The check on it must come before GetClustersCount is called below.
    const CPtr<IClassifier> classifier = IClassifier::Load(first, params);
    firstLevel = dynamic_cast<IClusterBasedClassifier*>(classifier.Ptr());
    CheckXml(firstLevel != nullptr, "the first level is not cluster-based (at {})", first.GetPath());
    firstLevelExcellentQuality = CQuality(RequireAttribute<int>(first, L"FirstLevelExcellentQuality"));

    const CXMLElement container = RequireChild(element, L"SecondLevelClassifiers");
    const auto className = RequireAttribute<CUnicodeString>(container, L"ExternalName");
    const CXMLElement absentElement = RequireChild(container, L"SecondLevelZeroClassifiers");
    CDynamicBitSet absent;
    // Only the indices of second levels, one per cluster and one for the rest, mean anything.
    const bool isRead = LoadBitSet(absentElement, absent, firstLevel->GetClustersCount() + 1);
    CheckXml(isRead, "the Set is not a list of indices (at {})", absentElement.GetPath());
    createSecondLevels(absent, className, [&](ITwoClassesClassifier& entry, int index) {
        entry.LoadBody(RequireChild(container, secondLevelElementName(index)));
    });
    CheckValidXml(findFault());
    prepare();
}

} // namespace Folion
