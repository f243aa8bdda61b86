/*
 * Pins the scale of CQuality, 1024 units for 1, and which probabilities and ratios it refuses.
 */
#include "TestSupport.h"

#include <Folion/Objects/Quality.h>

#include <cmath>

namespace Testing {

using Folion::CQuality;

TEST(Quality, ConversionsTruncate)
{
    EXPECT_EQ(CQuality::FromProbability(1).Units(), 1024);
    EXPECT_EQ(CQuality::FromProbability(0.9999).Units(), 1023);
    // 1024 * 2 / 3 is 682.67, and below 1000 * 2 / 3 is 666.67, so rounding to nearest would give
    // 683 and 667.
    EXPECT_EQ(CQuality::FromRatio(2, 3).Units(), 682);
    EXPECT_EQ(CQuality::FromRatio(HUGE_VAL, HUGE_VAL).Units(), 1024);
    EXPECT_EQ(CQuality::CombineQualities(CQuality(1000), 2, CQuality(0), 1).Units(), 666);
    EXPECT_EQ(UnicodeStr(CQuality(512)), L"0.5");
}

TEST(Quality, WhatIsNoProbabilityIsRefused)
{
    EXPECT_ERROR("InternalError Folion.Quality 31", CQuality::FromProbability(NAN));
    EXPECT_ERROR("InternalError Folion.Quality 32", CQuality::FromProbability(1.0001));
    EXPECT_ERROR("InternalError Folion.Quality 23", CQuality::FromRatio(0, 0));
    EXPECT_ERROR("InternalError Folion.Quality 24", CQuality::FromRatio(3, 2));
}

} // namespace Testing
