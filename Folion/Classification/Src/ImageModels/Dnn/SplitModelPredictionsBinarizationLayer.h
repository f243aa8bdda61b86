#pragma once

#include <Folion/Objects/Foundation.h>
#include <Lattix/Dnn.h>

namespace Folion {

// Turns probabilities into zeros and ones with the graph-cut binarizer, so that isolated flips are smoothed away.
// The values of one object are one sequence, cut into windows of 128. Lambda, the smoothing weight in 1/1024, comes
// from the archive or from the setting "Params" "Lambda" of the layer, and must be set before the layer runs.
class CBinarizeSplitModelPredictionsLayer : public Lattix::CBaseLayer,
                                            public Lattix::IDnnInitializableFromSettingsLayer {
public:
    explicit CBinarizeSplitModelPredictionsLayer(Lattix::IMathEngine& engine);

    int Lambda() const { return lambda; }

    void InitializeFromSettings(const CUnicodeString& layerName, const Lattix::CDnnSettingsReader& reader) override;
    // The version 1001, the layer's record, then lambda as an int32.
    void Serialize(CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    int lambda = -1024;
};

} // namespace Folion
