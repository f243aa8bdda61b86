/*
 * Answers with the stored probability of the bin that holds a point on the line. Loading from an
 * archive or from XML fills the two vectors and then runs findFault, and the lookup relies on what
 * that checks: a binary search over rising bounds gives an index that also selects the
 * probability. Float points are widened and take the same lookup.
 */
#include "DiscretizingDistribution.h"

#include <cmath>

namespace Folion {

namespace {

const auto registration = RegisterClass<CDiscretizingDistribution>(L"Folion.DiscretizingDistribution");

constexpr int CurrentVersion = 0;

} // namespace

CFault CDiscretizingDistribution::findFault() const
{
    // The extra probability belongs to the open last bin, so one probability without bounds is a
    // valid histogram, while an object with both vectors empty is not.
    if (logProbabilities.Size() != rightBounds.Size() + 1) {
        return Format(
            "there are {} LogProbabilities for {} RightBounds", {logProbabilities.Size(), rightBounds.Size()});
    }
    for (int i = 1; i < rightBounds.Size(); ++i) {
        if (rightBounds[i - 1] >= rightBounds[i]) {
            return Format("the RightBounds {} and {} do not increase", {rightBounds[i - 1], rightBounds[i]});
        }
    }
    for (const double probability : logProbabilities) {
        // Written as a negation so that NaN is refused too; the sum below is tested the same way.
        if (!(probability >= 0 && probability <= 1)) {
            return Format("the probability {} is not between 0 and 1", {probability});
        }
    }
    if (const double sum = GetSum(logProbabilities); !(std::abs(sum - 1) <= 0.001)) {
        return Format("the probabilities add up to {}", {sum});
    }
    return {};
}

double CDiscretizingDistribution::CalcLogProbability(const double* point, int size) const
{
    Require(size == 1, "a point of {} coordinates meets a discretizing distribution", size);
    // The first bin whose bound is not below the point; a NaN point falls into the last.
    int low = 0;
    int high = rightBounds.Size();
    // With bounds 1 and 5, the point 1 ends in bin 0, 3 in bin 1 and 7 in bin 2, past the last
    // bound.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (rightBounds[middle] >= point[0]) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // Catches an object that was never filled: with both vectors empty the search gives 0, which
    // is no index of an empty vector.
    RequireIndex(low, logProbabilities.Size());
    return logProbabilities[low];
}

double CDiscretizingDistribution::CalcLogProbability(const float* point, int size) const
{
    Require(size == 1, "a point of {} coordinates meets a discretizing distribution", size);
    const double value = point[0];
    // Widening is exact, but the bounds are doubles: 0.1F becomes slightly more than 0.1 and falls
    // past a bound of 0.1.
    return static_cast<const IProbabilityDistribution&>(*this).CalcLogProbability(&value, 1);
}

void CDiscretizingDistribution::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(rightBounds, logProbabilities);
    CheckValid(archive, findFault());
}

void CDiscretizingDistribution::DoStore(CXMLElement& element) const
{
    AppendVector(element, L"RightBounds", rightBounds);
    AppendVector(element, L"LogProbabilities", logProbabilities);
}

void CDiscretizingDistribution::DoLoad(const CXMLElement& element)
{
    rightBounds = RequireVector(element, L"RightBounds");
    logProbabilities = RequireVector(element, L"LogProbabilities");
    CheckValidXml(findFault());
}

} // namespace Folion
