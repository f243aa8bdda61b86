#pragma once

#include <Folion/Core/MathEngineOwner.h>
#include <Folion/ImageModels/ObjectsOnImageLocator.h>

namespace Folion {

// The network that copies of a locator share, and the anchors of its region layer, -1 until one is read.
struct CObjectsOnImageLocator::CBody : CFastObject {
    Lattix::CDnnWrapper Network{CMathEngineOwner::GetMathEngine()};
    int AnchorsCount = -1;
};

struct CObjectsOnImageLocator::CTileInfo {
    CPoint Offset;
    CPtr<const Image::IImage> TileImage;
};

} // namespace Folion
