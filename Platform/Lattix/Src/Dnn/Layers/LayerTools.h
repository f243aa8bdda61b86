#pragma once

#include "../Kernels/Sigmoid.h"

#include <Basalt/Archive.h>
#include <Basalt/Conversions.h>
#include <Lattix/DnnLayers.h>

#include <cmath>

// What the layers share: access to values and the checks of their parameters.
namespace Lattix::Layers {

inline float* Values(const CDnnBlob& blob)
{
    return blob.GetData().Address();
}

// A parameter of a setter that must be at least a bound.
inline void RequireAtLeast(int value, int least, const char* what)
{
    Bsl::Require(value >= least, "the {} is {}, below {}", what, value, least);
}

// A parameter that an archive gives.
inline void CheckAtLeast(const Bsl::CArchive& archive, int value, int least, const char* what)
{
    archive.Check(value >= least, "the {} is {}, below {}", what, value, least);
}

inline float Activate(const CActivationDesc& activation, float value)
{
    switch (activation.Type) {
        case TActivationFunction::None:
            return value;
        case TActivationFunction::ReLU:
            value = std::max(value, 0.F);
            return activation.Param > 0 ? std::min(value, activation.Param) : value;
        case TActivationFunction::LeakyReLU:
            return value > 0 ? value : value * activation.Param;
    }
    return value;
}

using Kernels::Sigmoid;

void SerializeActivation(Bsl::CArchive& archive, CActivationDesc& activation);

// The image layers see Depth as one more spatial dimension that must be 1.
void RequireFlatImage(const CBlobDesc& desc, const char* layer);

} // namespace Lattix::Layers
