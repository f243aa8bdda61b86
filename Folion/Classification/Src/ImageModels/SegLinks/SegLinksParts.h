#pragma once

#include <Folion/Core/MathEngineOwner.h>
#include <Folion/ImageModels/SegLinksNetModel.h>

namespace Folion {

// The network that copies of a model share, with what it takes to run it.
struct CSegLinksNetModel::CNetWithParams : CFastObject {
    Lattix::CDnnWrapper Network{CMathEngineOwner::GetMathEngine()};
    int WorkResolution = 200;
    int ScalesCount = 5;
    // The cell side of each scale, finest first. May be fewer than the scales: one scale has cells of 8 and reads none.
    CArray<int> ScaleSizes;

    // A resolution of 100 to 300, at least one scale, and sizes that are positive.
    bool HasSoundParams() const;
};

} // namespace Folion
