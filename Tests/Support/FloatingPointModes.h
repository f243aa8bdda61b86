#pragma once

#include <cfenv>
#include <string_view>

#include <xmmintrin.h>

namespace Testing {

// A floating-point mode that a host may set on its thread before it calls the module. Vector and scalar code
// follow the MXCSR register; the C library's rounding is set with it, so that both agree.
struct CFloatingPointMode {
    std::string_view Name;
    // Denormals are zero (bit 6) and flush to zero (bit 15).
    unsigned Flags = 0;
    int Rounding = FE_TONEAREST;
};

inline constexpr unsigned DenormalsAreZero = 0x0040;
inline constexpr unsigned FlushToZero = 0x8000;

inline constexpr CFloatingPointMode FloatingPointModes[] = {{"default"}, {"denormals are zero", DenormalsAreZero},
    {"flush to zero", FlushToZero}, {"denormals are zero and flush to zero", DenormalsAreZero | FlushToZero},
    {"upward", 0, FE_UPWARD}, {"downward", 0, FE_DOWNWARD}, {"toward zero", 0, FE_TOWARDZERO}};

// Puts the thread in the mode while it lives and gives it back its mode afterwards, even when a test fails.
class CFloatingPointModeScope {
public:
    explicit CFloatingPointModeScope(const CFloatingPointMode& mode) : control(_mm_getcsr())
    {
        std::fegetenv(&environment);
        std::fesetround(mode.Rounding);
        // The rounding control of MXCSR is bits 13 and 14, in the order of the C library's constants.
        const unsigned rounding = mode.Rounding == FE_UPWARD ? 2U
            : mode.Rounding == FE_DOWNWARD                   ? 1U
            : mode.Rounding == FE_TOWARDZERO                 ? 3U
                                                             : 0U;
        _mm_setcsr((_mm_getcsr() & ~(0x6000U | DenormalsAreZero | FlushToZero)) | (rounding << 13) | mode.Flags);
    }
    ~CFloatingPointModeScope()
    {
        std::fesetenv(&environment);
        _mm_setcsr(control);
    }
    CFloatingPointModeScope(const CFloatingPointModeScope&) = delete;
    CFloatingPointModeScope& operator=(const CFloatingPointModeScope&) = delete;

private:
    unsigned control;
    std::fenv_t environment;
};

// Runs body(mode) once in each mode, the thread in that mode while it runs.
template<class Body>
void ForEachFloatingPointMode(Body&& body)
{
    for (const CFloatingPointMode& mode : FloatingPointModes) {
        const CFloatingPointModeScope scope(mode);
        body(mode);
    }
}

} // namespace Testing
