#include "ImageSupport.h"
#include "StoredForms.h"

namespace Testing {

using Folion::CFloatVector;

namespace {

using Network = testing::TestWithParam<CReferenceCase>;

// The pixels of a row, then the expected probabilities.
CPixels pixelsOf(const CFields& row)
{
    const int width = std::stoi(row.at(0));
    const std::string& values = row.at(2);
    return CPixels::Make(width, std::stoi(row.at(1)), [&](int x, int y) { return values.at(y * width + x) == '1'; });
}

void expectProbabilities(const CArray<CFloatVector>& probabilities, const CFields& row)
{
    ASSERT_EQ(probabilities.Size(), 1);
    ASSERT_EQ(probabilities[0].Size() + 3, std::ssize(row));
    for (int target = 0; target < probabilities[0].Size(); ++target) {
        EXPECT_NEAR(probabilities[0][target], std::stod(row[target + 3]), 1e-4) << "target " << target;
    }
}

TEST_P(Network, GivesTheReferenceProbabilities)
{
    const std::vector<CFields> rows = GetParam().Rows();
    ForEachStoredForm(GetParam(), [&](const Folion::CClassifiersCollection& collection) {
        const Folion::CImageClassifier& classifier = *collection.GetRleImageClassifier(FromUtf8(GetParam().Name));
        for (std::size_t index = 0; index < rows.size(); ++index) {
            SCOPED_TRACE("row " + std::to_string(index + 1));
            const CPixels pixels = pixelsOf(rows[index]);
            CArray<CFloatVector> probabilities;
            classifier.EstimateProbabilitiesForBatch(CArray<CRLEImage>{pixels.ToRle()}, probabilities);
            expectProbabilities(probabilities, rows[index]);
            classifier.EstimateProbabilitiesForBatch(
                Folion::CImageClassifier::CImages{pixels.ToImage().Ptr()}, probabilities);
            expectProbabilities(probabilities, rows[index]);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(, Network, testing::ValuesIn(FindReferenceCases("network")), CaseName);

} // namespace

} // namespace Testing
