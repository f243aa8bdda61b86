#include "GradientBoostModelRecord.h"
#include "GradientBoostRegressor.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CGradientBoostRegressor>(L"Folion.GradientBoostRegressor");

constexpr int CurrentVersion = 1;

} // namespace

CGradientBoostRegressor::CGradientBoostRegressor(
    const CClassifierParams& params, Lattix::IGradientBoostRegressionModel* model) :
    params(params), model(model)
{
    Require(isValid(), {"GradientBoostRegressor", 31, "the regressor \"{}\" needs a feature, a base and a model"},
        params.Name);
}

void CGradientBoostRegressor::requireValid() const
{
    Require(isValid(), "the regressor \"{}\" has no valid parameters or no model", params.Name);
}

double CGradientBoostRegressor::Predict(const CObjectFeatures& features) const
{
    requireValid();
    Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of \"{}\"", params.Name);
    return PredictFromValues(*model, *features.GetFeaturesValues());
}

void CGradientBoostRegressor::CalcTreeStats(CArray<int>& featureCounts) const
{
    requireValid();
    const int featuresCount = params.FeaturesSet.Size();
    featureCounts = CArray<int>(featuresCount, 0);
    model->CalcFeatureStatistics(featuresCount, featureCounts);
}

// The first form kept the model as an object of the archive, named by its class.
void CGradientBoostRegressor::loadOldModel(CArchive& archive)
{
    const CUnicodeString name = archive.ReadClassName();
    model = dynamic_cast<Lattix::IGradientBoostRegressionModel*>(Lattix::CreateModel(ToUtf8(name)).Ptr());
    if (model == nullptr) {
        archive.Fail(ERR_BAD_ARCHIVE_VERSION, "\"{}\" is no gradient-boosting model", {name});
    }
    archive.SerializeNested(*model, name);
}

void CGradientBoostRegressor::Serialize(CArchive& archive)
{
    const int version = archive.SerializeAnyVersion(CurrentVersion);
    if (version < 0 || version > CurrentVersion) {
        archive.Fail(ERR_BAD_ARCHIVE_VERSION, "the version {} is outside 0 to {}", {version, CurrentVersion});
    }
    archive.Serialize(params);
    if (version == 0) {
        loadOldModel(archive);
    } else {
        SerializeModelRecord(archive, model);
        Require(model != nullptr, "the regressor \"{}\" has no model", params.Name);
        model->ReorderForPrediction();
    }
    if (!isValid()) {
        archive.Fail(
            ERR_BAD_ARCHIVE_VERSION, "the regressor \"{}\" needs a feature, a base and a model", {params.Name});
    }
}

} // namespace Folion
