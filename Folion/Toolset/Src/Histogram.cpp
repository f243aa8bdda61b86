/*
 * Checks that there are bins and that none is negative, and computes the variance of the bin
 * positions weighted by their contents.
 */
#include <Toolset/Histogram.h>

CHistogram::CHistogram(const Bsl::CArray<int>& bins) : bins(bins)
{
    Bsl::Require(!bins.IsEmpty(), "the histogram has no bins");
    for (const int bin : bins) {
        Bsl::Require(bin >= 0, "the histogram has a negative bin {}", bin);
    }
}

double CHistogram::GetDispersion() const
{
    std::int64_t count = 0;
    std::int64_t sum = 0;
    std::int64_t squares = 0;
    for (std::int64_t position = 0; position < bins.Size(); ++position) {
        const std::int64_t bin = bins[static_cast<int>(position)];
        count += bin;
        sum += position * bin;
        squares += position * position * bin;
    }
    if (count == 0) {
        return 0;
    }
    const auto s0 = static_cast<double>(count);
    const auto s1 = static_cast<double>(sum);
    // The mean square less the squared mean: bins 1, 0, 1 give 4 / 2 - 4 / 4 = 1.
    return static_cast<double>(squares) / s0 - (s1 * s1) / (s0 * s0);
}
