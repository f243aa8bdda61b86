#pragma once

#include <Folion/Core/ClassifierParams.h>
#include <Folion/Core/ObjectFeatures.h>
#include <Lattix/GradientBoostModel.h>

namespace Folion {

// A model that predicts one real value from an object's features. A collection finds it by the name in its
// parameters. Like a classifier, a regressor is counted, belongs to one thread, and raises ERR_BAD_ARCHIVE or
// ERR_BAD_ARCHIVE_VERSION for a damaged record.
struct BSL_EXPORT IRegressor : virtual IObject {
    void Serialize(CArchive& archive) override = 0;

    // Features other than those of GetParams().FeaturesSet are an internal error.
    virtual double Predict(const CObjectFeatures& features) const = 0;
    virtual const CClassifierParams& GetParams() const = 0;
    virtual CClassifierParams& GetParamsRW() { return const_cast<CClassifierParams&>(GetParams()); }
    // The engine's model behind the regressor, shared with it.
    virtual CPtr<Lattix::IGradientBoostRegressionModel> GetModel() const = 0;
};

// A model built from a tree ensemble, which can tell how often its trees use each feature.
struct BSL_EXPORT ITreeStatsCalculator {
    // Replaces the counts by one per feature of the model's feature set.
    virtual void CalcTreeStats(CArray<int>& featureCounts) const = 0;

protected:
    ~ITreeStatsCalculator() = default;
};

} // namespace Folion
