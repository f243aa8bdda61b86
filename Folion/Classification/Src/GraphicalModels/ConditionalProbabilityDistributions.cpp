/*
 * Two kinds of conditional distribution become inputs for inference here: a table over parents and
 * their child becomes a factor, and a list of distributions, one per state of a parent, turns a
 * feature vector into soft evidence. Both hold plate-model indexes, not variable ids; CreateFactor
 * resolves its own for one plate instance at each call. Load looks for the attribute and element
 * names that Store writes, so the two must change together.
 */
#include "GraphicalStorage.h"

#include <Corbel/TextTools.h>
#include <Folion/GraphicalModels/ConditionalProbabilityDistributions.h>

#include <cmath>

namespace Folion {

namespace {

constexpr int CurrentVersion = 0;

} // namespace

CFactor CTabularConditionalProbabilityDistribution::CreateFactor(
    const CPlateModelDomain& domain, int plateInstance) const
{
    Require(variableIndex != -1, "the distribution has no variable");
    CFactorDomain factorDomain;
    const auto add = [&](int index) {
        factorDomain.Add({domain.GetVariableId(index, plateInstance), domain.GetVariableInfo(index).GetStatesCount()});
    };
    // The order decides how the table is read, because the first variable of a domain varies
    // fastest: the parents come first and the child varies slowest. With parents of 2 and 3 states
    // and a child of 2, parent states (1, 2) and child state 1 meet at entry 1 + 2 * 2 + 6 * 1 =
    // 11 of 12.
    std::ranges::for_each(parentsIndexes, add);
    add(variableIndex);
    return CFactor(factorDomain, table);
}

void CTabularConditionalProbabilityDistribution::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, CurrentVersion);
    archive.Serialize(variableIndex, parentsIndexes, table);
}

void CTabularConditionalProbabilityDistribution::Store(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    SetAttributeValue(element, L"VariableIndex", variableIndex);
    element.SetAttribute(L"ParentsIndexes", JoinIntegers(parentsIndexes));
    AppendVector(element, L"Distribution", table);
}

void CTabularConditionalProbabilityDistribution::Load(const CXMLElement& element)
{
    RequirePartVersion(element);
    variableIndex = RequireAttribute<int>(element, L"VariableIndex");
    CArray<CUnicodeString> pieces;
    Corbel::SplitString(RequireAttribute<CUnicodeString>(element, L"ParentsIndexes").Ptr(), L" ", pieces);
    for (const CUnicodeString& piece : pieces) {
        parentsIndexes.Add(RequireInteger(element, L"ParentsIndexes", piece));
    }
    table = RequireVector(element, L"Distribution");
}

CFloatVector CVirtualChildConditionalProbabilityDistribution::CreateSoftEvidence(
    const double* features, int featuresCount) const
{
    Require(!distributions.IsEmpty(), "the virtual child of {} has no distributions", parentIndex);
    CFloatVector logProbabilities(distributions.Size());
    double* values = logProbabilities.CopyOnWrite();
    for (int state = 0; state < distributions.Size(); ++state) {
        values[state] = distributions[state]->CalcLogProbability(features, featuresCount);
    }
    // The weights are the probabilities divided by their sum, worked out in logs because the
    // exponential of a very low log-probability underflows to 0. For -1000 and -1001 the log of
    // the sum is about -999.69, which gives weights of about 0.73 and 0.27.
    const double logSum = LogSumExp(logProbabilities);
    for (double& value : std::span(values, distributions.Size())) {
        value = std::exp(value - logSum);
    }
    return logProbabilities;
}

void CVirtualChildConditionalProbabilityDistribution::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, CurrentVersion);
    archive.Serialize(parentIndex, distributions);
}

void CVirtualChildConditionalProbabilityDistribution::Store(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    SetAttributeValue(element, L"ParentIndex", parentIndex);
    AppendRecords(element, L"Distributions", L"Distribution", distributions);
}

void CVirtualChildConditionalProbabilityDistribution::Load(const CXMLElement& element)
{
    RequirePartVersion(element);
    parentIndex = RequireAttribute<int>(element, L"ParentIndex");
    const CXMLElement container = element.GetChildByName(L"Distributions");
    Require(!container.IsNull(), "the virtual child at {} has no Distributions", element.GetPath());
    // The place of a child in the container becomes the parent state that it describes.
    for (const CXMLElement& child : container.Children()) {
        distributions.Add(IProbabilityDistribution::Load(child));
    }
}

} // namespace Folion
