#pragma once

#include "Validity.h"

#include <Folion/Statistical/Regressor.h>

namespace Folion {

// A regressor over an engine's gradient-boosting model. Made by its creation function, it is empty until read; made
// from parameters and a model, it is valid. It has no XML form.
class CGradientBoostRegressor : public IRegressor, public ITreeStatsCalculator {
public:
    CGradientBoostRegressor() = default;
    // Parameters without a feature or a base, and a null model, are internal errors.
    CGradientBoostRegressor(const CClassifierParams& params, Lattix::IGradientBoostRegressionModel* model);

    double Predict(const CObjectFeatures& features) const override;
    const CClassifierParams& GetParams() const override { return params; }
    CPtr<Lattix::IGradientBoostRegressionModel> GetModel() const override { return model; }
    void CalcTreeStats(CArray<int>& featureCounts) const override;

    void Serialize(CArchive& archive) override;

private:
    CClassifierParams params;
    CPtr<Lattix::IGradientBoostRegressionModel> model;

    bool isValid() const { return params.IsValid() && model != nullptr; }
    void requireValid() const;
    void loadOldModel(CArchive& archive);
};

} // namespace Folion
