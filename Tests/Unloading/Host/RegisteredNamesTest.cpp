/*
 * Checks that the module's names appear in the registries when it is loaded and vanish when it is
 * freed. One test loads the module, walks three tables of names, frees the module and walks the
 * same tables again. Class names and their second names go through the object factory, layer names
 * through the registry of Lattix.
 */
#include "TestSupport.h"

#include <Basalt/Module.h>
#include <Basalt/ObjectFactory.h>
#include <Lattix/Dnn.h>

namespace Testing {

namespace {

// The names that stored models give the classes of their members.
const wchar_t* const ClassNames[] = {L"Folion.AdaBoostBinaryClassifier", L"Folion.LinearWeakClassifierDouble",
    L"Folion.TreeWeakClassifier", L"Folion.AdjustResolutionImagePreprocessor", L"Folion.Adjust2LayersPreprocessor",
    L"Folion.AnalyticalMapping", L"Folion.BayesianClassifier", L"Folion.BinaryLogisticRegression",
    L"Folion.ClassificationTree", L"Folion.ClassificationTreeBranchingNode", L"Folion.ClassificationTreeLeaf",
    L"Folion.ClustersBasedClassifier", L"Folion.CNN.AveragePoolingSubsamplingLayer",
    L"Folion.CNNBasedImageClassifierBody", L"Folion.CNN.ConvolutionalLayer", L"Folion.FNNetImagePreprocessor",
    L"Folion.DarknetDetectorSourceBlobFiller", L"Folion.DiscretizingDistribution", L"Folion.FilteredClassifier",
    L"Folion.LtxCNNBasedImageClassifierBody", L"Folion.GaussianDistribution", L"Folion.GradientBoostBinaryClassifier",
    L"Folion.GradientBoostRegressor", L"Folion.RadialBasisFunction", L"Folion.KernelFunctionLTXProxy",
    L"Folion.MixtureDistribution", L"Folion.NaiveGaussianDistributionClass", L"Folion.OneClassClassifier",
    L"Folion.ProductOfDistributions", L"Folion.RandomForestClassifier", L"Folion.RandomForestClassifier2Classes",
    L"Folion.RegressionTreeBranchingNode", L"Folion.RegressionTreeLeaf", L"Folion.ImageSourceBlobFiller",
    L"Folion.RleSourceBlobFiller", L"Folion.RVMBinaryClassifier", L"Folion.ScalingFilter",
    L"Folion.DoubleSimpleFeaturesValues", L"Folion.CharSimpleFeaturesValues", L"Folion.UCharSimpleFeaturesValues",
    L"Folion.SVMBinaryClassifier", L"Folion.TwoLevelClassifier", L"Folion.UniformDistribution",
    L"Folion.WindowsBasedImageClassifierBody"};

// Older files name the three bodies so.
const std::pair<const wchar_t*, const wchar_t*> SecondNames[] = {
    {L"Folion.CNNBasedRleImageClassifierBody", L"Folion.CNNBasedImageClassifierBody"},
    {L"Folion.LtxCNNBasedRleImageClassifierBody", L"Folion.LtxCNNBasedImageClassifierBody"},
    {L"Folion.WindowsBasedRleImageClassifierBody", L"Folion.WindowsBasedImageClassifierBody"}};

// These are narrow strings because they are looked up in Lattix's own registry, not in the object
// factory.
const char* const LayerNames[] = {"Folion.ConvertSplitModelPredictionsToImageLayer",
    "Folion.DifferentiableBinarizationLogit", "Folion.BinarizeSplitModelPredictionsLayer"};

} // namespace

TEST(RegisteredNames, AreThoseOfStoredModelsAndGoWithTheModule)
{
    // Guards the table itself: a name dropped by mistake would otherwise only make the test
    // weaker. It comes before the load, so a failure here leaves no module loaded.
    ASSERT_EQ(std::size(ClassNames), 44u);
    // The empty wide literal joins with the macro's narrow one and makes the whole path wide.
    const TModuleHandle module = LoadModule(L"" FOLION_MODULE_FILE);
    for (const wchar_t* name : ClassNames) {
        // Asking the object for its name also catches a name that is registered for the wrong
        // class.
        EXPECT_EQ(GetObjectClassName(*DoCreateObject(name)), name);
    }
    for (const auto& [second, first] : SecondNames) {
        // An object made under a second name reports the first one, so the two names lead to the
        // same class.
        EXPECT_EQ(GetObjectClassName(*DoCreateObject(second)), first);
    }
    for (const char* name : LayerNames) {
        EXPECT_TRUE(Lattix::IsRegisteredLayerClass(name)) << name;
    }
    // The checks below hold only once the module is gone, so nothing else in this process may keep
    // it loaded.
    FreeModule(module);

    for (const wchar_t* name : ClassNames) {
        EXPECT_FALSE(IsRegisteredClassName(name)) << ToUtf8(name);
        // Creation must fail with an internal error, not merely return nothing. The macro compares
        // just the start of the text, since source and line may change.
        EXPECT_INTERNAL_ERROR(DoCreateObject(name));
    }
    for (const auto& [second, first] : SecondNames) {
        EXPECT_FALSE(IsRegisteredClassName(second)) << ToUtf8(second);
        EXPECT_INTERNAL_ERROR(DoCreateObject(second));
    }
    for (const char* name : LayerNames) {
        EXPECT_FALSE(Lattix::IsRegisteredLayerClass(name)) << name;
    }
}

} // namespace Testing
