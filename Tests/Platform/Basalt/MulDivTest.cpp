#include "TestSupport.h"

#include <climits>

namespace Testing {

TEST(MulDiv, RoundsHalvesAwayFromZero)
{
    struct CCase {
        int A;
        int B;
        int C;
        int Expected;
    };
    const CCase cases[] = {
        {7, 5, 2, 18},
        {-7, 5, 2, -18},
        {7, -5, 2, -18},
        {7, 5, -2, -18},
        {-7, -5, -2, -18},
        {4, 1, 3, 1},
        {5, 1, 3, 2},
        {-5, 1, 3, -2},
        {1600, 300, 45, 10667},
        // The product does not fit 32 bits, the result does.
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 2, 2, INT_MIN},
        // A zero divisor and a result that does not fit.
        {1, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MIN, -1, 1, -1},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << " * " << c.B << " / " << c.C;
    }
}

} // namespace Testing
