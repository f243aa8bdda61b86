#pragma once

#include <Folion/Objects/Foundation.h>

// A histogram of counts by position.
class CHistogram {
public:
    // At least one bin, none of them negative.
    explicit CHistogram(const Bsl::CArray<int>& bins);

    // The variance of the bins' positions, each position weighted by its count; 0 when every count is 0.
    double GetDispersion() const;

private:
    Bsl::CArray<int> bins;
};
