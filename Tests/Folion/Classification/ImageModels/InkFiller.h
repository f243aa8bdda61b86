#pragma once

// The simple filler with white +1 and black -1, under which an ink layer gives 1 where the image is black.
#include "Dnn/SourceBlobFillers.h"
#include "HandNetworks.h"
#include "ImageSupport.h"

namespace Testing {

inline CPtr<Lattix::IDnnSourceBlobFiller> WhitePositive()
{
    CPtr<Folion::CSimpleImageSourceBlobFiller> filler = New<Folion::CSimpleImageSourceBlobFiller>();
    filler->SetWhitePositive(true);
    return filler;
}

} // namespace Testing
