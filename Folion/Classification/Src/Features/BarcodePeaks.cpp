/*
 * Reduces a histogram of run lengths to peak positions and the distances between them to one
 * dispersion. Positions are bin indexes, that is lengths in pixels, and stay in ascending order
 * from findPeaks through both later selections, which the filtering demands. Heights and ratios
 * are compared as 64-bit products, so that large counts do not overflow.
 */
#include "BarcodeFeaturesCalculator.h"

#include <Toolset/Histogram.h>

// The peaks of a histogram of runs, and the dispersion of the distances between them.
namespace Folion {

using C = CBarcodeFeaturesCalculator;

void C::findPeaks(const CArray<int>& histogram, CArray<int>& peaks)
{
    Require(peaks.IsEmpty(), "the peaks are not empty");
    if (histogram.IsEmpty()) {
        return;
    }
    const int top = static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    const std::int64_t highest = histogram[top];
    if (top >= 2 && top <= 7) {
        int half = top / 2;
        if (histogram[half] < histogram[half + 1]) {
            ++half;
        }
        // For a top of 100 the threshold is 78: the half peak needs at least 79 and a bin below 39
        // between the two. The added 3 rules out a half peak when the top is 12 or lower.
        const std::int64_t threshold = 3 * highest / 4 + 3;
        // The valley is looked for only between the two, which may be neighbours.
        const auto hasValley = [&] {
            return std::any_of(
                histogram.begin() + half + 1, histogram.begin() + top, [&](int bin) { return bin < threshold / 2; });
        };
        // The test of half + 1 must come before hasValley(), whose range would otherwise begin
        // past its end when half equals top.
        if (histogram[half] > threshold && half + 1 < top && hasValley()) {
            peaks.Add(half);
        }
    }
    // Rounded eighths, halves up.
    const auto eighth = [](std::int64_t value) { return (value + 4) / 8; };
    // From the highest bin the walk goes right only. A peak is stored once a bin drops below an
    // eighth of it, for height 80 below 10, so one still falling at the end is not stored. After a
    // valley of 3 a new peak starts above max(6, 10). An all-zero histogram gives no peaks.
    int peak = top;
    std::int64_t peakHeight = highest;
    std::int64_t valley = 0;
    bool isFalling = true;
    for (int j = top + 1; j < histogram.Size(); ++j) {
        const std::int64_t bin = histogram[j];
        if (isFalling) {
            if (bin > peakHeight) {
                peak = j;
                peakHeight = bin;
            } else if (bin < eighth(peakHeight)) {
                peaks.Add(peak);
                valley = bin;
                isFalling = false;
            }
        } else if (bin < valley) {
            valley = bin;
        } else if (bin > std::max(2 * valley, eighth(peakHeight))) {
            peak = j;
            peakHeight = bin;
            isFalling = true;
        }
    }
}

void C::removeWeakPeaks(CArray<int>& peaks, const CArray<int>& histogram)
{
    const auto height = [&](int index) { return std::int64_t{histogram[peaks[index]]}; };
    // Going down keeps the indexes still to visit valid after a deletion. The first and last peaks
    // stay; of heights 90, 20, 100 the middle one goes, with 30 it would stay.
    for (int k = peaks.Size() - 2; k >= 1; --k) {
        if (3 * height(k) < height(k - 1) && 3 * height(k) < height(k + 1)) {
            peaks.DeleteAt(k);
        }
    }
}

void C::findDecreasingPeaks(const CArray<int>& peaks, const CArray<int>& histogram, CArray<int>& decreasing)
{
    Require(decreasing.IsEmpty(), "the decreasing peaks are not empty");
    std::span<const int> rest = peaks;
    while (!rest.empty()) {
        std::size_t chosen = 0;
        for (std::size_t i = 1; i < rest.size(); ++i) {
            // A later peak takes over if it is at least 1.5 times as high. Heights 40, 50, 70, 30
            // give 70, 30, while 40, 50 are both kept, so the chain may still rise a little.
            if (2 * std::int64_t{histogram[rest[i]]} >= 3 * std::int64_t{histogram[rest[chosen]]}) {
                chosen = i;
            }
        }
        decreasing.Add(rest[chosen]);
        rest = rest.subspan(chosen + 1);
    }
}

void C::findFilteredPeaks(const CArray<int>& decreasingPeaks, CArray<int>& filteredPeaks)
{
    Require(std::is_sorted(decreasingPeaks.begin(), decreasingPeaks.end()), "the decreasing peaks are not sorted");
    if (decreasingPeaks.IsEmpty() || decreasingPeaks.First() >= decreasingPeaks.Last()) {
        return;
    }
    const int first = decreasingPeaks.First();
    const int last = decreasingPeaks.Last();
    // Peaks 4, 9, 11, 16 have the targets 4, 8, 12 and give 4, 9, 11; the loop stops before a
    // target reaches the last peak. The first position must be positive for the target to advance.
    for (int target = first;; target += first) {
        const int* above = std::upper_bound(decreasingPeaks.begin(), decreasingPeaks.end(), target);
        int nearest = 0;
        if (above == decreasingPeaks.begin()) {
            nearest = *above;
        } else if (above == decreasingPeaks.end()) {
            nearest = last;
        } else {
            nearest = target - above[-1] < *above - target ? above[-1] : *above;
        }
        if (std::abs(nearest - target) < first && (filteredPeaks.IsEmpty() || nearest > filteredPeaks.Last())) {
            filteredPeaks.Add(nearest);
        }
        if (target + first >= last) {
            break;
        }
    }
}

void C::calculateDistances(const CArray<int>& positions, CArray<int>& distances)
{
    for (int i = 1; i < positions.Size(); ++i) {
        distances.Add(positions[i] - positions[i - 1]);
    }
}

void C::selectBestDistances(CArray<int>& distances, int count)
{
    if (distances.Size() <= count) {
        return;
    }
    Require(count > 0, "the number of best distances {} is not positive", count);
    Require(distances.First() != 0, "a distance is 0");
    std::sort(distances.begin(), distances.end());
    int best = count - 1;
    // For 4, 5, 6, 12 and a count of 3, 12 * 4 is not below 6 * 5, so 4, 5, 6 stays. A tie keeps
    // the smaller distances.
    for (int i = count; i < distances.Size(); ++i) {
        // last / first against the best's, crosswise.
        const std::int64_t ratio = std::int64_t{distances[i]} * distances[best - count + 1];
        if (ratio < std::int64_t{distances[best]} * distances[i - count + 1]) {
            best = i;
        }
    }
    CArray<int> chosen(distances.begin() + best - count + 1, distances.begin() + best + 1);
    distances = std::move(chosen);
}

double C::calculateDispersion(const CArray<int>& distances, int bestCount)
{
    if (distances.IsEmpty() || (bestCount != -1 && distances.Size() < bestCount)) {
        return -1;
    }
    // A copy, because the selection sorts and shortens its argument.
    CArray<int> best = distances;
    if (bestCount != -1) {
        selectBestDistances(best, bestCount);
    }
    return CHistogram(best).GetDispersion();
}

} // namespace Folion
