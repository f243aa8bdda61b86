#pragma once

#include <Folion/Objects/Foundation.h>
#include <Lattix/DnnLayers.h>

namespace Folion {

// Turns the per-row and per-column scores of a split model into an image of four channels: inputs 0 and 2 hold one
// value per row, inputs 1 and 3 one per column, and pixel (y, x) of an object is (in0[y], in1[x], in2[y], in3[x]).
class CConvertSplitModelPredictionsToImageLayer : public Lattix::CBaseLayer,
                                                  public Lattix::IDnnInitializableFromSettingsLayer {
public:
    explicit CConvertSplitModelPredictionsToImageLayer(Lattix::IMathEngine& engine);

    // Takes no settings.
    void InitializeFromSettings(const CUnicodeString&, const Lattix::CDnnSettingsReader&) override {}
    void Serialize(CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;
};

// The logit of the differentiable binarization step: 50 x (probability map - threshold map). The factor is set by
// the settings or by reading the layer, and a layer that has neither is refused when it runs or is stored.
class CDifferentiableBinarizationLogitLayer : public Lattix::CEltwiseBaseLayer,
                                              public Lattix::IDnnInitializableFromSettingsLayer {
public:
    explicit CDifferentiableBinarizationLogitLayer(Lattix::IMathEngine& engine);

    // A second initialization is an internal error.
    void InitializeFromSettings(const CUnicodeString&, const Lattix::CDnnSettingsReader&) override;
    void Serialize(CArchive& archive) override;

protected:
    void RunOnce() override;
    void BackwardOnce() override;

private:
    bool isInitialized = false;
    // One float in the engine's memory, so that the engine multiplies by it.
    Lattix::CFloatBuffer factor;

    void initialize();
};

} // namespace Folion
