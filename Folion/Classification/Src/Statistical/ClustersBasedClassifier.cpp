/*
 * Decides whether an object belongs to one target by its distance to the nearest of several
 * clusters. The confidence table turns that distance into a quality, and its last distance is the
 * limit from which no cluster is accepted. Classification and probability both go through the same
 * search, so they agree on which cluster, if any, was found. The centres and the object buffer are
 * derived from the clusters and parameters and are not stored; prepare rebuilds them after
 * construction and after each load.
 */
#include "ClustersBasedClassifier.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CClustersBasedClassifier>(L"Folion.ClustersBasedClassifier");

constexpr int CurrentVersion = 0;
// A reference point is the attribute D<distance>="<quality>".
constexpr std::wstring_view DistancePrefix = L"D";

// The math library's vectors in XML: every element as a double, followed by a tab.
void appendFloatVector(CXMLElement& element, std::wstring_view name, const Lattix::CFloatVector& vector)
{
    // An empty vector is built by the default constructor, without asking for its elements'
    // address.
    const CFloatVector wide = vector.Size() == 0 ? CFloatVector() : CFloatVector(vector.Size(), vector.GetPtr());
    AppendVector(element, name, wide);
}

// An absent "Value" leaves the vector as it was.
Lattix::CFloatVector loadFloatVector(
    const CXMLElement& element, std::wstring_view name, const Lattix::CFloatVector& old)
{
    const CXMLElement child = RequireChild(element, name);
    if (child.GetAttribute(L"Value").IsNull()) {
        return old;
    }
    const auto wide = RequireAttribute<CFloatVector>(child, L"Value");
    Lattix::CFloatVector vector(wide.Size());
    for (int index = 0; index < wide.Size(); ++index) {
        // The clusters work in float, so the stored doubles are narrowed here.
        vector.SetAt(index, static_cast<float>(wide[index]));
    }
    return vector;
}

} // namespace

CClustersBasedClassifier::CClustersBasedClassifier(const CClassifierParams& params,
    const CArray<CReferencePoint>& confidenceTable, const CClassificationTarget& target,
    const CArray<CTrainedCluster>& clusters) :
    params(params), target(target), clusters(clusters), confidenceTable(confidenceTable)
{
    prepare();
}

// The checks go from the clusters to the table, and the emptiness test has to precede the use of
// the last point.
CFault CClustersBasedClassifier::findFault() const
{
    if (clusters.IsEmpty()) {
        return "there are no clusters";
    }
    for (int index = 0; index < clusters.Size(); ++index) {
        const CTrainedCluster& cluster = clusters[index];
        if (cluster.Mean.Size() != params.FeaturesSet.Size() || cluster.Disp.Size() != params.FeaturesSet.Size()) {
            return Format("the cluster {} has {} means and {} dispersions for {} features",
                {index, cluster.Mean.Size(), cluster.Disp.Size(), params.FeaturesSet.Size()});
        }
    }
    if (confidenceTable.IsEmpty()) {
        return "the confidence table is empty";
    }
    // The table must end at the worst quality, which is also what an object beyond the last
    // distance gets. The quality thus has no jump at the limit.
    if (confidenceTable.Last().Quality > CQuality::WorstQuality) {
        return Format("the last quality of the confidence table is {}", {confidenceTable.Last().Quality.Units()});
    }
    for (int index = 1; index < confidenceTable.Size(); ++index) {
        const CReferencePoint& previous = confidenceTable[index - 1];
        const CReferencePoint& point = confidenceTable[index];
        // Distances must grow strictly and qualities may not rise. Qualities of 90, 40 and the
        // worst at distances 0, 50 and 120 pass; a second point at distance 50 fails.
        if (point.Distance <= previous.Distance || point.Quality > previous.Quality) {
            return Format("the confidence table goes from {} at {} to {} at {}",
                {previous.Quality.Units(), previous.Distance, point.Quality.Units(), point.Distance});
        }
    }
    return std::nullopt;
}

// Must run again whenever the clusters or the feature set change. Centres keep the order of the
// clusters, so an index into one is valid for the other.
void CClustersBasedClassifier::prepare()
{
    centres.DeleteAll();
    for (const CTrainedCluster& cluster : clusters) {
        centres.Add(Lattix::CClusterCenter(cluster.Mean, cluster.Disp, 0, 1));
    }
    object = Lattix::CFloatVector(params.FeaturesSet.Size());
}

std::pair<int, int> CClustersBasedClassifier::findNearestCluster(const CObjectFeatures& features) const
{
    Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of \"{}\"", params.Name);
    Require(!confidenceTable.IsEmpty(), "\"{}\" has no confidence table", params.Name);
    // The values are copied as floats into a buffer that the object reuses, so each call
    // overwrites the values of the one before.
    VisitValues(*features.GetFeaturesValues(), [this](auto values) {
        Require(std::ssize(values) == object.Size(), "{} values meet {} features", values.size(), object.Size());
        for (int index = 0; index < object.Size(); ++index) {
            object.SetAt(index, static_cast<float>(values[index]));
        }
    });
    // Starting from the limit makes it exclusive, and the strict comparison lets the first of
    // equal clusters win. With a limit of 120 and distances of 130, 80 and 80 the result is
    // cluster 1 at 80; if no distance is below 120, it is -1 with 120.
    std::pair nearest{-1, confidenceTable.Last().Distance};
    for (int index = 0; index < centres.Size(); ++index) {
        if (const int distance = ClusterBasedClassifierParts::CalcIntDistance(centres[index], object);
            distance < nearest.second) {
            nearest = {index, distance};
        }
    }
    return nearest;
}

// Returns the quality of the distance scaled by the probability of the cluster found, and hands
// out the unscaled one separately. If no cluster is near enough, the index is -1, the distance is
// the table's limit and both qualities are the worst.
CQuality CClustersBasedClassifier::EstimateClusterProbability(
    const CObjectFeatures& features, int& clusterIndex, CQuality& distanceQuality, int& distance) const
{
    std::tie(clusterIndex, distance) = findNearestCluster(features);
    if (clusterIndex == -1) {
        distanceQuality = CQuality::WorstQuality;
        return CQuality::WorstQuality;
    }
    distanceQuality = ClusterBasedClassifierParts::DistanceToQuality(distance, confidenceTable);
    return ScaleQuality(distanceQuality, clusters[clusterIndex].Probability);
}

int CClustersBasedClassifier::Classify(const CObjectFeatures& features) const
{
    // Target 0 means that some cluster lies within the limit. The cluster's own probability plays
    // no part, unlike in EstimateProbability.
    return findNearestCluster(features).first != -1 ? 0 : 1;
}

CQuality CClustersBasedClassifier::EstimateProbability(const CObjectFeatures& features, int target) const
{
    int clusterIndex = 0;
    CQuality distanceQuality;
    int distance = 0;
    const CQuality quality = EstimateClusterProbability(features, clusterIndex, distanceQuality, distance);
    // The search gives the quality of target 0 only; this derives the one for the target asked
    // about.
    return OneClassQuality(quality, target);
}

void CClustersBasedClassifier::GetTargets(CClassificationTargets& targets) const
{
    // The order matches Classify: the target itself is 0 and its inverse 1. Both are appended to
    // what the list already holds.
    targets.Add(target);
    targets.Add(target).Invert();
}

void CClustersBasedClassifier::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(params, target, clusters, confidenceTable);
    // The check comes before prepare, which builds the centres from the means and dispersions just
    // read.
    CheckValid(archive, findFault());
    if (archive.IsLoading()) {
        prepare();
    }
}

void CClustersBasedClassifier::DoStore(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    AppendRecord(element, L"Target", target);
    CXMLElement container = element.AppendChild(L"AllClusters");
    for (const CTrainedCluster& cluster : clusters) {
        CXMLElement child = container.AppendChild(L"Cluster");
        appendFloatVector(child, L"Mean", cluster.Mean);
        appendFloatVector(child, L"Disp", cluster.Disp);
        SetAttributeValue(child, L"Probability", cluster.Probability);
    }
    CXMLElement table = element.AppendChild(L"ConfidenceTable");
    for (const CReferencePoint& point : confidenceTable) {
        // A point at distance 50 with a quality of 40 units becomes D50="40". Since distances grow
        // strictly, no two points claim the same attribute name.
        SetAttributeValue(table, CUnicodeString(DistancePrefix) + UnicodeStr(point.Distance), point.Quality.Units());
    }
}

void CClustersBasedClassifier::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    AdoptStoredFeatures(element, params);
    target.Load(RequireChild(element, L"Target"));
    loadClusters(RequireChild(element, L"AllClusters"));
    loadConfidenceTable(RequireChild(element, L"ConfidenceTable"));
    // Needs the features, clusters and table in place, as it compares them with each other.
    CheckValidXml(findFault());
    prepare();
}

void CClustersBasedClassifier::loadClusters(const CXMLElement& container)
{
    for (const CXMLElement& child : container.Children()) {
        // Children with other names are passed over.
        if (child.GetName() != L"Cluster") {
            continue;
        }
        CTrainedCluster& cluster = clusters.Add(CTrainedCluster());
        cluster.Mean = loadFloatVector(child, L"Mean", cluster.Mean);
        cluster.Disp = loadFloatVector(child, L"Disp", cluster.Disp);
        cluster.Probability = OptionalAttribute(child, L"Probability", -1);
    }
}

void CClustersBasedClassifier::loadConfidenceTable(const CXMLElement& element)
{
    for (int index = 0; index < element.GetAttributesCount(); ++index) {
        const Tessel::CXmlAttribute attribute = element.GetAttribute(index);
        const CUnicodeString name = GetAttributeName(attribute);
        CReferencePoint& point = confidenceTable.Add(CReferencePoint());
        // Every attribute here must be a point: "D50" gives the distance 50, while a name without
        // the prefix, or without a number after it, is an error. Points are added in attribute
        // order, which findFault then requires to be that of growing distances.
        CheckXml(name.View().starts_with(DistancePrefix)
                && Value(CUnicodeString(name.View().substr(DistancePrefix.size())), point.Distance),
            "the reference point {} names no distance (at {})", name, element.GetPath());
        point.Quality = CQuality(RequireAttribute<int>(element, name));
    }
}

} // namespace Folion
