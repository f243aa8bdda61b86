#pragma once

// The program replaces the global operator new, which the module's default memory path uses, so that it can count
// allocations and the bytes that they hold, on every thread. Counting costs nothing while it is off.
#include <cstddef>
#include <cstdint>

namespace Benchmarks {

struct CHeapUse {
    long Allocations = 0;
    // The most bytes held at once above what was held when the counting started.
    std::int64_t PeakBytes = 0;
};

// One counting at a time.
class CHeapCounting {
public:
    CHeapCounting();
    ~CHeapCounting();
    CHeapCounting(const CHeapCounting&) = delete;
    CHeapCounting& operator=(const CHeapCounting&) = delete;

    CHeapUse Use() const;
};

} // namespace Benchmarks
