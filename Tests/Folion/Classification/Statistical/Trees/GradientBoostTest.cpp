/*
 * Checks a binary classifier and a regressor that wrap the same two-tree boosted model, through
 * their answers and through their stored bytes. The node lists feed both the model itself and the
 * hand-built record of it, so the expected bytes and the expected sums change together. A
 * prediction adds one leaf from each tree; the regressor returns that sum, and the classifier
 * turns it into a class index and two probabilities. Stored records are compared byte for byte,
 * then edited in one place at a time to see which error a reader gives.
 */
#include "ModelSupport.h"
#include "Trees/GradientBoostBinaryClassifier.h"
#include "Trees/GradientBoostRegressor.h"

namespace Testing {

namespace {

using Lattix::CGradientBoostNode;

const CClassificationTarget yes(L"Yes");
const CClassificationTarget no(L"No");
const CFeaturesSet features{L"A", L"B"};

// Predicts 2 when value A is above 0, plus -800 for B up to -5, -2 up to -1, 0 up to 1 and 800 above.
const std::initializer_list<CGradientBoostNode> nodesOnA = {{0, 0, 1, 2}, {-1, 0, -1, -1}, {-1, 2, -1, -1}};
// A node is feature index, value, left and right child; a feature index of -1 marks a leaf, whose
// value is what it adds. For B = -2 the root (-1) leads to node 1, whose -5 leads right to node 4,
// a leaf of -2.
const std::initializer_list<CGradientBoostNode> nodesOnB = {{1, -1, 1, 2}, {1, -5, 3, 4}, {1, 1, 5, 6},
    {-1, -800, -1, -1}, {-1, -2, -1, -1}, {-1, 0, -1, -1}, {-1, 800, -1, -1}};

CPtr<Lattix::IGradientBoostRegressionModel> makeModel()
{
    return Lattix::CreateGradientBoostModel(
        {Lattix::CGradientBoostTree(nodesOnA), Lattix::CGradientBoostTree(nodesOnB)});
}

CPtr<CGradientBoostBinaryClassifier> makeClassifier()
{
    // The positive target comes first and so has index 0 in every answer below.
    return New<CGradientBoostBinaryClassifier>(MakeParams(L"Boost", features), yes, no, makeModel());
}

// Gives the class index, then the probabilities of targets 0 and 1 in units of 1/1024.
std::vector<int> answers(const IClassifier& model, double a, double b)
{
    const CObjectFeatures object = MakeFeatures(features, {a, b});
    return {model.Classify(object), model.EstimateProbability(object, 0).Units(),
        model.EstimateProbability(object, 1).Units()};
}

// The engine's record of the model above.
CBytes modelRecord()
{
    // The name and a version come first, then the number of trees; each tree is its node count
    // followed by its nodes in list order, so child indexes stay valid as written.
    CBytes bytes = CBytes().String("GradientBoostModel").Small(0).Int(2);
    for (const auto& nodes : {nodesOnA, nodesOnB}) {
        bytes.Int(static_cast<int>(nodes.size()));
        for (const CGradientBoostNode& node : nodes) {
            bytes.Int(node.FeatureIndex).Double(node.Value).Int(node.Left).Int(node.Right);
        }
    }
    return bytes;
}

CBytes regressorBytes(int version, const std::string& params, const std::string& model)
{
    return CBytes().NewClass("Folion.GradientBoostRegressor").Small(version).Raw(params).Raw(model);
}

} // namespace

TEST(GradientBoost, TheClassifierFavoursTheNegativeTargetForAPositivePrediction)
{
    const auto model = makeClassifier();
    EXPECT_EQ(answers(*model, -1, 0), std::vector({1, 512, 512}));
    // A is above 0, so the sum is 2 + 0. The logistic function of 2 is about 0.8808, or 901.9
    // units, and its complement is 122.1; both are cut down, so the two add up to 1023 and not
    // 1024. The sum of 0 in the case before is a tie at 512 and goes to index 1.
    EXPECT_EQ(answers(*model, 1, 0), std::vector({1, 122, 901}));
    EXPECT_EQ(answers(*model, -1, -2), std::vector({0, 901, 122}));
    // The exponential of 800 is beyond the range of a double, so this case and the next check that
    // extreme sums still end at exactly 0 and 1024.
    EXPECT_EQ(answers(*model, -1, -9), std::vector({0, 1024, 0}));
    EXPECT_EQ(answers(*model, -1, 9), std::vector({1, 0, 1024}));
    EXPECT_EQ(model->CalcPredictionValue(MakeFeatures(features, {1, 9})), 802);

    // The classifier appends its targets and keeps what the array held; callers that want only its
    // own must pass an empty array.
    CClassificationTargets targets{CClassificationTarget(L"Old")};
    model->GetTargets(targets);
    EXPECT_EQ(targets, (CClassificationTargets{CClassificationTarget(L"Old"), yes, no}));
    EXPECT_EQ(model->GetPositiveTargetIndex(), 0);

    // The old contents are dropped and the array gets one count per feature: one node splits on A
    // and three split on B. Leaves are not counted.
    CArray<int> counts{7, 7, 7, 7, 7, 7};
    model->CalcTreeStats(counts);
    EXPECT_EQ(counts, (CArray<int>{1, 3}));
    EXPECT_INTERNAL_ERROR(ToXml(*model));
    EXPECT_INTERNAL_ERROR(New<CGradientBoostBinaryClassifier>()->Classify(MakeFeatures(features, {0, 0})));
}

TEST(GradientBoost, TheClassifierKeepsTheEnginesRecord)
{
    const std::string bytes = CBytes()
                                  .NewClass("Folion.GradientBoostBinaryClassifier")
                                  .Small(3)
                                  .Params("Boost", {"A", "B"})
                                  .Target("Yes")
                                  .Target("No")
                                  .Raw(modelRecord().Get());
    EXPECT_EQ(ToBytes(CPtr<IClassifier>(makeClassifier())), bytes);
    EXPECT_EQ(answers(*FromBytes<CPtr<IClassifier>>(bytes), 1, 2), answers(*makeClassifier(), 1, 2));
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IClassifier>>(
            Replaced(bytes, CBytes().Small(3).Get() + "\x05", CBytes().Small(2).Get() + "\x05")));

    // Without a model the record is an empty name, and the classifier is refused only when it is asked.
    const std::string empty = Replaced(bytes, modelRecord().Get(), CBytes().String("").Get());
    const auto withoutModel = FromBytes<CPtr<IClassifier>>(empty);
    EXPECT_INTERNAL_ERROR(withoutModel->Classify(MakeFeatures(features, {0, 0})));
    EXPECT_INTERNAL_ERROR(FromBytes<CPtr<IClassifier>>(Replaced(bytes, "GradientBoostModel", "GradientBoostModeX")));

    // The body holds only the version and the model. Parameters are handed over separately, and
    // the answers need no targets because they are indexes.
    const auto body = StoreBytes([&](CArchive& archive) { makeClassifier()->SerializeBody(archive); });
    EXPECT_EQ(body, CBytes().Small(3).Raw(modelRecord().Get()).Get());
    const auto copy = New<CGradientBoostBinaryClassifier>();
    copy->SetParams(makeClassifier()->GetParams());
    LoadBytes(body, [&](CArchive& archive) { copy->SerializeBody(archive); });
    EXPECT_EQ(answers(*copy, -1, -2), std::vector({0, 901, 122}));
    // There is no XML form in either direction: the body refuses to load just as the whole
    // classifier refused to be written.
    EXPECT_INTERNAL_ERROR(copy->LoadBody(CXmlText().Root()));
}

TEST(GradientBoost, TheRegressorChecksItsFeaturesAndItsRecord)
{
    const auto regressor = New<CGradientBoostRegressor>(MakeParams(L"Reg", features), makeModel().Ptr());
    EXPECT_EQ(regressor->Predict(MakeFeatures(features, {1, 1.5})), 802);
    // The same names in another order are refused, since the trees address values by index and
    // would read B as A.
    EXPECT_INTERNAL_ERROR(regressor->Predict(MakeFeatures({L"B", L"A"}, {1, 0.3})));
    EXPECT_EQ(regressor->GetModel(), regressor->GetModel());
    EXPECT_EQ(&regressor->GetParamsRW(), &regressor->GetParams());
    CArray<int> counts;
    regressor->CalcTreeStats(counts);
    EXPECT_EQ(counts, (CArray<int>{1, 3}));
    // A regressor needs at least one feature and a model when it is built from parts; the default
    // constructor allows neither to be given, and then the refusal comes at prediction.
    EXPECT_INTERNAL_ERROR(CGradientBoostRegressor(MakeParams(L"Reg", {}), makeModel().Ptr()));
    EXPECT_INTERNAL_ERROR(CGradientBoostRegressor(MakeParams(L"Reg", features), nullptr));
    EXPECT_INTERNAL_ERROR(New<CGradientBoostRegressor>()->Predict(MakeFeatures(features, {1, 0.3})));

    const std::string params = CBytes().Params("Reg", {"A", "B"});
    const std::string current = regressorBytes(1, params, modelRecord());
    EXPECT_EQ(ToBytes(CPtr<IRegressor>(regressor)), current);
    const auto read = FromBytes<CPtr<IRegressor>>(current);
    // Both sums are 2 + 0, because 0.3 lies in B's range of 0.
    EXPECT_EQ(read->Predict(MakeFeatures(features, {1, 0.3})), regressor->Predict(MakeFeatures(features, {1, 0.3})));
    // The first form names the model as a class of the archive.
    const std::string old = regressorBytes(
        0, params, "\x01" + CBytes().String("GradientBoostModel").Get() + modelRecord().Get().substr(19));
    // Dropping 19 bytes removes the 18 letters of the model's name and the length byte before
    // them, as the archive's class entry already gives the name. Writing the result again yields
    // the current form, so old records are upgraded on the first save.
    EXPECT_EQ(ToBytes(FromBytes<CPtr<IRegressor>>(old)), current);

    // Parameters whose list of bases is empty are refused with the same error as a version that is
    // too new.
    const std::string noBase = Replaced(params, CBytes().Strings({"Base"}).Get(), CBytes().Int(0).Get());
    EXPECT_ERROR("ERR_BAD_ARCHIVE_VERSION", FromBytes<CPtr<IRegressor>>(regressorBytes(1, noBase, modelRecord())));
    EXPECT_ERROR("ERR_BAD_ARCHIVE_VERSION", FromBytes<CPtr<IRegressor>>(regressorBytes(2, params, modelRecord())));
    EXPECT_INTERNAL_ERROR(FromBytes<CPtr<IRegressor>>(regressorBytes(1, params, CBytes().String(""))));
    // A model that the archive knows as a class but that is no model of the engine.
    const std::string notAModel = regressorBytes(0, params, CBytes().NewClass("Folion.GradientBoostRegressor"));
    EXPECT_ERROR("ERR_BAD_ARCHIVE_VERSION", FromBytes<CPtr<IRegressor>>(notAModel));
}

} // namespace Testing
