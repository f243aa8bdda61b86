/*
 * Checks image classifiers against recorded probabilities, in every stored form of the model. Each
 * reference picture is estimated twice, as a run-length image and as an ordinary image, and both
 * must agree with the same row. A second test builds a tiny network from XML text and expects a
 * result or an error, depending on an environment setting.
 */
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
    // The third field holds one character for each pixel, row after row: at width 4, pixel (1, 2)
    // is character 2 * 4 + 1 = 9.
    return CPixels::Make(width, std::stoi(row.at(1)), [&](int x, int y) { return values.at(y * width + x) == '1'; });
}

void expectProbabilities(const CArray<CFloatVector>& probabilities, const CFields& row)
{
    // One picture went in, so one vector must come out. The array is used for both estimates, so
    // the second call has to replace the first answer and not append to it.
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
            // The temporary image lives until the end of this statement, so its pointer is good
            // for the whole call.
            classifier.EstimateProbabilitiesForBatch(
                Folion::CImageClassifier::CImages{pixels.ToImage().Ptr()}, probabilities);
            expectProbabilities(probabilities, rows[index]);
        }
    });
}

// The form shows where it differs: pooled in the vector form, a channel brings its three padding lanes along, and
// output weights for one channel fit the scalar form alone.
TEST(NetworkForm, FollowsTheSetupSwitch)
{
    const char* setting = std::getenv("FOLION_CLASSIFICATION_OPTIMIZATION_FINAL_ISSSEPROHIBITED");
    // An unset variable gives a null pointer, which must be ruled out before the view reads it.
    // Any text other than true counts as the vector form.
    const bool isScalar = setting != nullptr && std::string_view(setting) == "true";
    const std::string weights = "1\t1\t1\t1\t";
    // The 1 x 1 kernel of weight 1 passes black on as 1, and pooling by 2 turns 4 x 4 pixels into
    // 2 x 2 cells, one for each of the four weights.
    CXmlText xml(R"(<RleImageClassifier Version="1" Name="Pooled"><BasesNames/><Targets>
        <Target Version="1" Description="a" IsInverted="false"/><Target Version="1" Description="b" IsInverted="false"/>
        </Targets><ClassifierBody ExternalName="Folion.CNNBasedImageClassifierBody" Version="0">
        <InputImageSize Height="4" Width="4"/>
        <InputLayer ActivationFunctionType="PositivePart"><Kernel FreeTerm="0"><Matrix><Row Value="1	"/></Matrix></Kernel></InputLayer>
        <HiddenLayers><HiddenLayer ExternalName="Folion.CNN.AveragePoolingSubsamplingLayer" SubsamplingFactor="2"/></HiddenLayers>
        <OutputLayer><Weights><Row Value=")"
        + weights
        + R"("/><Row Value="0	0	0	0	"/></Weights><FreeTerms Value="0	0	"/></OutputLayer>
        </ClassifierBody></RleImageClassifier>)");
    Folion::CImageClassifier classifier;
    classifier.Load(xml.Root());
    CArray<CFloatVector> probabilities;
    const auto estimate = [&] {
        classifier.EstimateProbabilitiesForBatch(
            CArray<CRLEImage>{CPixels::Make(4, 4, [](int, int) { return 1; }).ToRle()}, probabilities);
    };
    if (isScalar) {
        estimate();
        // Each pooled cell is 1, so the first class has the logistic value of 4.
        const double logistic = 1 / (1 + std::exp(-4.0));
        // The second class has weights and free term 0, so its logistic value is 0.5. Dividing by
        // the sum gives 0.982 / 1.482, about 0.663.
        EXPECT_NEAR(probabilities[0][0], logistic / (logistic + 0.5), 1e-12);
    } else {
        // With four lanes for the channel, the 2 x 2 cells bring 16 values to an output layer that
        // has 4 weights.
        EXPECT_ERROR("InternalError CNNOutputLayer 47", estimate());
    }
}

INSTANTIATE_TEST_SUITE_P(, Network, testing::ValuesIn(FindReferenceCases("network")), CaseName);

} // namespace

} // namespace Testing
