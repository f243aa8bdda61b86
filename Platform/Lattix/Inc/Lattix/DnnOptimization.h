#pragma once

#include <Lattix/Dnn.h>

namespace Lattix {

// What OptimizeDnn may do.
struct CDnnOptimizationSettings {
    // Whether layers may be replaced by fused layers that compute the same in fewer passes over memory.
    bool AllowFusion = false;
};

// What OptimizeDnn did.
struct CDnnOptimizationReport {
    // ReLU and leaky ReLU layers taken into the convolution or fully connected layer before them.
    int FusedActivations = 0;
    // Inverted residual blocks replaced by CMobileNetV2BlockLayer, with and without the sum with their input.
    int MobileNetV2ResidualBlocks = 0;
    int MobileNetV2NonResidualBlocks = 0;
};

// Rewrites the network in place so that it computes the same faster. Only layers whose outputs no other layer reads
// are fused. Does nothing unless the settings allow it.
BSL_EXPORT CDnnOptimizationReport OptimizeDnn(CDnn& dnn, const CDnnOptimizationSettings& settings);

} // namespace Lattix
