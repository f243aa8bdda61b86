#include "GradientBoostBinaryClassifier.h"
#include "GradientBoostModelRecord.h"

#include <cmath>

namespace Folion {

namespace {

const auto registration = RegisterClass<CGradientBoostBinaryClassifier>(L"Folion.GradientBoostBinaryClassifier");

constexpr int CurrentVersion = 3;

[[noreturn]] void throwNoXmlForm()
{
    ThrowInternalError({"the gradient-boosting classifier has no XML form"});
}

} // namespace

CGradientBoostBinaryClassifier::CGradientBoostBinaryClassifier(const CClassifierParams& params,
    const CClassificationTarget& positive, const CClassificationTarget& negative,
    CPtr<Lattix::IRegressionModel> model) :
    CBinaryClassifier(params, positive, negative), model(std::move(model))
{}

double CGradientBoostBinaryClassifier::CalcPredictionValue(const CObjectFeatures& features) const
{
    Require(model != nullptr, "the classifier \"{}\" has no model", params.Name);
    return PredictFromValues(*model, *features.GetFeaturesValues());
}

int CGradientBoostBinaryClassifier::Classify(const CObjectFeatures& features) const
{
    return CalcPredictionValue(features) >= 0 ? 1 : 0;
}

CQuality CGradientBoostBinaryClassifier::EstimateProbability(const CObjectFeatures& features, int target) const
{
    const double prediction = CalcPredictionValue(features);
    // The logistic function in a form that overflows for no prediction.
    const double probability = std::exp(-std::max(0.0, -prediction)) / (1 + std::exp(-std::abs(prediction)));
    return CQuality::FromProbability(target == 0 ? 1 - probability : probability);
}

void CGradientBoostBinaryClassifier::CalcTreeStats(CArray<int>& featureCounts) const
{
    const int featuresCount = params.FeaturesSet.Size();
    featureCounts = CArray<int>(featuresCount, 0);
    CheckCast<const Lattix::IGradientBoostRegressionModel>(model.Ptr())
        ->CalcFeatureStatistics(featuresCount, featureCounts);
}

void CGradientBoostBinaryClassifier::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion, CurrentVersion);
    archive.Serialize(params, positiveTarget, negativeTarget);
    SerializeModelRecord(archive, model);
}

void CGradientBoostBinaryClassifier::SerializeBody(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion, CurrentVersion);
    SerializeModelRecord(archive, model);
}

void CGradientBoostBinaryClassifier::DoStore(CXMLElement&) const
{
    throwNoXmlForm();
}

void CGradientBoostBinaryClassifier::DoLoad(const CXMLElement&)
{
    throwNoXmlForm();
}

void CGradientBoostBinaryClassifier::StoreBody(CXMLElement&) const
{
    throwNoXmlForm();
}

void CGradientBoostBinaryClassifier::LoadBody(const CXMLElement&)
{
    throwNoXmlForm();
}

} // namespace Folion
