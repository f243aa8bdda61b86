/*
 * Pins the feature catalogue to a fixed table, so that no feature can be added, dropped, renamed
 * or given another value type unnoticed. The test walks the table, builds each key from group and
 * short name, looks it up in the map behind CFeatureInfo and compares what it finds. Two counts at
 * the end close the other direction: the rows are distinct and all of them are found, so a map of
 * the same size cannot hold anything else. A deliberate change to the catalogue therefore needs
 * the same change here.
 */
#include "TestSupport.h"

#include <Folion/Core/FeatureInfo.h>

namespace Testing {

using Folion::CFeatureInfo;
using Folion::TFeatureType;

namespace {

// One expected feature. The pointers refer to string literals, which live as long as the program,
// so a row owns nothing and can be copied freely.
struct CEntry {
    // First half of the key. It also decides the expected value type, so a misspelt group would
    // break both the lookup and the type check.
    const wchar_t* Group;
    // Unique only within its group: W, H and E appear under both Geometric and
    // HieroglyphicWordFragmentUChar, which is why lookups need the group prefix.
    const wchar_t* ShortName;
    // Compared character for character, and not unique either, since Elongation names a feature in
    // two groups.
    const wchar_t* LongName;
};

// The rows number 6 geometric, 18 raster, 16 run-length, 28 hieroglyphic, 32 barcode and 13
// picture features, 113 together. A new feature needs a row here and a higher number in both final
// checks. Long names are matched exactly, uneven wording included: HB_B3_DP_Disp says "best three"
// where HW_B3_DP_Disp says "best 3", so tidying the text on one side alone fails the test. The
// order of the rows does not matter, because each is looked up by key.
const CEntry Catalogue[] = {
    {L"Geometric", L"W", L"Width / resolution"},
    {L"Geometric", L"H", L"Height / resolution"},
    {L"Geometric", L"E", L"Elongation"},
    {L"Geometric", L"LnE", L"Ln( elongation )"},
    {L"Geometric", L"HP", L"Half perimeter / resolution"},
    {L"Geometric", L"Area", L"Area / resolution^2"},
    {L"Raster", L"HSC", L"Horz strokes count (Resolution dependent)"},
    {L"Raster", L"HSCdivH", L"Horz strokes count / height"},
    {L"Raster", L"HSCdivW", L"Horz strokes count / width"},
    {L"Raster", L"VSC", L"Vert strokes count (Resolution dependent)"},
    {L"Raster", L"VSCdivH", L"Vert strokes count / height"},
    {L"Raster", L"VSCdivW", L"Vert strokes count / width"},
    {L"Raster", L"BC", L"Black count (Resolution dependent)"},
    {L"Raster", L"BCdivA", L"Black count / area"},
    {L"Raster", L"LnBCdivA", L"Ln( black count / area )"},
    {L"Raster", L"WHC", L"White holes count"},
    {L"Raster", L"WHCdivE", L"White holes count / elongation"},
    {L"Raster", L"MaxHSL", L"Max horz stroke length (Resolution dependent)"},
    {L"Raster", L"MaxHSLdivH", L"Max horz stroke length / height"},
    {L"Raster", L"MaxHSLdivW", L"Max horz stroke length / width"},
    {L"Raster", L"MaxHWSL", L"Max horz white stroke length (Resolution dependent)"},
    {L"Raster", L"MaxHWSLdivW", L"Max horz white stroke length / width"},
    {L"Raster", L"RHSCdivRCC", L"Horz strokes count / ( height * rcc + 1 )"},
    {L"Raster", L"RVSCdivRCC", L"Vert strokes count / ( height * rcc + 1 )"},
    {L"RLEStatistics", L"MeanCCW", L"Mean conn component width"},
    {L"RLEStatistics", L"VarCCW", L"Variance conn component width"},
    {L"RLEStatistics", L"MeanCCH", L"Mean conn component height"},
    {L"RLEStatistics", L"VarCCH", L"Variance conn component height"},
    {L"RLEStatistics", L"OverlapCCArea", L"Total overlap area of conn components"},
    {L"RLEStatistics", L"HStrokes1Bin", L"Horz RleStrokes 1 Bin"},
    {L"RLEStatistics", L"HStrokes2Bin", L"Horz RleStrokes 2 Bin"},
    {L"RLEStatistics", L"HStrokes3Bin", L"Horz RleStrokes 3 Bin"},
    {L"RLEStatistics", L"StrokesProfile1Bin", L"RleStrokes profile, 1 Bin"},
    {L"RLEStatistics", L"StrokesProfile2Bin", L"RleStrokes profile, 2 Bin"},
    {L"RLEStatistics", L"StrokesProfile3Bin", L"RleStrokes profile, 3 Bin"},
    {L"RLEStatistics", L"Black1Deviation", L"Sum (black(y) - black(y-1))^2"},
    {L"RLEStatistics", L"Black2Deviation", L"Sum (black(y) - black(y-2))^2"},
    {L"RLEStatistics", L"Strokes1Deviation", L"Sum (strokes(y) - strokes(y-1))^2"},
    {L"RLEStatistics", L"Strokes2Deviation", L"Sum (strokes(y) - strokes(y-2))^2"},
    {L"RLEStatistics", L"ChessSquares", L"Sum of 2*2 \"chess\" (1001 or 0110) painted squares"},
    {L"HieroglyphicWordFragmentUChar", L"E", L"Elongation"},
    {L"HieroglyphicWordFragmentUChar", L"ASW", L"Average stroke width"},
    {L"HieroglyphicWordFragmentUChar", L"RASW", L"Relative average stroke width"},
    {L"HieroglyphicWordFragmentUChar", L"RBC", L"Relative black count"},
    {L"HieroglyphicWordFragmentUChar", L"RSC", L"Relative stroke count"},
    {L"HieroglyphicWordFragmentUChar", L"SIL", L"Strokes in letter"},
    {L"HieroglyphicWordFragmentUChar", L"SPL", L"Strokes per line"},
    {L"HieroglyphicWordFragmentUChar", L"SPS", L"Strokes per size"},
    {L"HieroglyphicWordFragmentUChar", L"BPS", L"Black per size"},
    {L"HieroglyphicWordFragmentUChar", L"RAWSW", L"Relative average white stroke width"},
    {L"HieroglyphicWordFragmentUChar", L"RVSC", L"Relative vertical stroke count"},
    {L"HieroglyphicWordFragmentUChar", L"SR", L"Stroke ratio"},
    {L"HieroglyphicWordFragmentUChar", L"RAVSW", L"Relative average vert stroke width"},
    {L"HieroglyphicWordFragmentUChar", L"RMSL", L"Relative max stroke length"},
    {L"HieroglyphicWordFragmentUChar", L"SLR", L"Stroke length ratio"},
    {L"HieroglyphicWordFragmentUChar", L"RP", L"Relative perimeter"},
    {L"HieroglyphicWordFragmentUChar", L"RHC", L"Relative hole count"},
    {L"HieroglyphicWordFragmentUChar", L"RHCExt", L"Relative hole count ext"},
    {L"HieroglyphicWordFragmentUChar", L"RHToSC", L"Relative hole to stroke count"},
    {L"HieroglyphicWordFragmentUChar", L"RHToSCExt", L"Relative hole to stroke count ext"},
    {L"HieroglyphicWordFragmentUChar", L"HToSR", L"Hole to stroke ratio (deprecated, resolution dependent)"},
    {L"HieroglyphicWordFragmentUChar", L"HToSRv1", L"Hole to stroke ratio"},
    {L"HieroglyphicWordFragmentUChar", L"HToBR", L"Hole to black ratio (deprecated, resolution dependent)"},
    {L"HieroglyphicWordFragmentUChar", L"HToBRv1", L"Hole to black ratio"},
    {L"HieroglyphicWordFragmentUChar", L"ACHSW", L"Average VH stroke width (deprecated, resolution dependent)"},
    {L"HieroglyphicWordFragmentUChar", L"ACHSWv1", L"Average VH stroke width"},
    {L"HieroglyphicWordFragmentUChar", L"W", L"Width"},
    {L"HieroglyphicWordFragmentUChar", L"H", L"Height"},
    {L"Barcode", L"HB_DP_Disp", L"Horizontal black decreasing peaks dispersion"},
    {L"Barcode", L"HB_B3_DP_Disp", L"Horizontal black best three decreasing peaks dispersion"},
    {L"Barcode", L"HB_DP_C", L"Horizontal black decreasing peaks count"},
    {L"Barcode", L"HB_FP_Disp", L"Horizontal black filtered peaks dispersion"},
    {L"Barcode", L"HB_B3_FP_Disp", L"Horizontal black best 3 filtered peaks dispersion"},
    {L"Barcode", L"HB_FP_C", L"Horizontal black filtered peaks count"},
    {L"Barcode", L"HW_DP_Disp", L"Horizontal white decreasing peaks dispersion"},
    {L"Barcode", L"HW_B3_DP_Disp", L"Horizontal white best 3 decreasing peaks dispersion"},
    {L"Barcode", L"HW_DP_C", L"Horizontal white decreasing peaks count"},
    {L"Barcode", L"HW_FP_Disp", L"Horizontal white filtered peaks dispersion"},
    {L"Barcode", L"HW_B3_FP_Disp", L"Horizontal white best 3 filtered peaks dispersion"},
    {L"Barcode", L"HW_FP_C", L"Horizontal white filtered peaks count"},
    {L"Barcode", L"H_DP_Disp", L"Horizontal decreasing peaks dispersion"},
    {L"Barcode", L"H_B5_DP_Disp", L"Horizontal best 5 decreasing peaks dispersion"},
    {L"Barcode", L"H_FP_Disp", L"Horizontal filtered peaks dispersion"},
    {L"Barcode", L"H_B5_FP_Disp", L"Horizontal best 5 filtered peaks dispersion"},
    {L"Barcode", L"VB_DP_Disp", L"Vertical black decreasing peaks dispersion"},
    {L"Barcode", L"VB_B3_DP_Disp", L"Vertical black best 3 decreasing peaks dispersion"},
    {L"Barcode", L"VB_DP_C", L"Vertical black decreasing peaks count"},
    {L"Barcode", L"VB_FP_Disp", L"Vertical black filtered peaks dispersion"},
    {L"Barcode", L"VB_B3_FP_Disp", L"Vertical black best 3 filtered peaks dispersion"},
    {L"Barcode", L"VB_FP_C", L"Vertical black filtered peaks count"},
    {L"Barcode", L"VW_DP_Disp", L"Vertical white decreasing peaks dispersion"},
    {L"Barcode", L"VW_B3_DP_Disp", L"Vertical white best 3 decreasing peaks dispersion"},
    {L"Barcode", L"VW_DP_C", L"Vertical white decreasing peaks count"},
    {L"Barcode", L"VW_FP_Disp", L"Vertical white filtered peaks dispersion"},
    {L"Barcode", L"VW_B3_FP_Disp", L"Vertical white best 3 filtered peaks dispersion"},
    {L"Barcode", L"VW_FP_C", L"Vertical white filtered peaks count"},
    {L"Barcode", L"V_DP_Disp", L"Vertical decreasing peaks dispersion"},
    {L"Barcode", L"V_B5_DP_Disp", L"Vertical best 5 decreasing peaks dispersion"},
    {L"Barcode", L"V_FP_Disp", L"Vertical filtered peaks dispersion"},
    {L"Barcode", L"V_B5_FP_Disp", L"Vertical best 5 filtered peaks dispersion"},
    {L"Picture", L"HHM", L"Horz histogram mean"},
    {L"Picture", L"HHVar", L"Horz histogram variance"},
    {L"Picture", L"HHS", L"Horz histogram skewness"},
    {L"Picture", L"HHK", L"Horz histogram kurtosis"},
    {L"Picture", L"VHM", L"Vert histogram mean"},
    {L"Picture", L"VHVar", L"Vert histogram variance"},
    {L"Picture", L"VHS", L"Vert histogram skewness"},
    {L"Picture", L"VHK", L"Vert histogram kurtosis"},
    {L"Picture", L"HR", L"Holes ratio"},
    {L"Picture", L"AHBSL", L"Average horz black stroke length"},
    {L"Picture", L"AHWSL", L"Average horz white stroke length"},
    {L"Picture", L"AVBSL", L"Average vert black stroke length"},
    {L"Picture", L"AVWSL", L"Average vert white stroke length"},
};

} // namespace

// Checks run from the table to the map, and the sizes then rule out entries that the table lacks.
TEST(Catalogue, HoldsEveryFeatureWithItsNameAndType)
{
    // Counted in the loop instead of taken from the array's size, so it tells how many rows were
    // really checked.
    int count = 0;
    for (const CEntry& entry : Catalogue) {
        // Gives, for example, Geometric_W, the same form that feature sets take. The first part
        // has to become a string object, since two wide character pointers cannot be added.
        const CUnicodeString key = CUnicodeString(entry.Group) + L"_" + entry.ShortName;
        // Names the key in any failure inside this pass of the loop; without it a mismatch would
        // not tell which of the rows it belongs to.
        SCOPED_TRACE(ToUtf8(key));
        // The result points to the stored entry, which is itself a pointer, hence the double
        // dereference in the checks below.
        const auto* info = CFeatureInfo::GetMap().Lookup(key);
        // Must be a fatal assertion, because the next lines dereference the result. It ends the
        // whole test at the first missing key, whereas the later mismatches are reported and the
        // loop goes on.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ((*info)->GetGroupName(), entry.Group);
        EXPECT_EQ((*info)->GetLongName(), entry.LongName);
        // Only this group holds byte values; the features of the other five groups are doubles. A
        // new group of bytes would have to be added to this condition.
        const bool isByte = (*info)->GetGroupName() == L"HieroglyphicWordFragmentUChar";
        EXPECT_EQ((*info)->GetFeatureType(), isByte ? TFeatureType::UChar : TFeatureType::Double);
        ++count;
    }
    // Guards the table itself: a row removed here by mistake would otherwise just be checked no
    // more.
    EXPECT_EQ(count, 113);
    // Catches a feature registered without a row in the table, which the loop alone can't see.
    EXPECT_EQ(CFeatureInfo::GetMap().Size(), 113);
}

} // namespace Testing
