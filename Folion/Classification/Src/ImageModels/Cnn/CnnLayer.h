#pragma once

#include "MatrixNd.h"

#include <ModelXml.h>

namespace Folion::CNN {

// A hidden layer of the module's own network. A layer keeps what it needs between calls for the input size of its
// first call, so it is used by one thread at a time. Whether it runs the vector code is fixed when it is made.
struct ILayer : IXmlSerializable<ILayer> {
    // The result shares its values with the layer's cache until either writes.
    virtual CMatrix3 Calculate(const CMatrix3& input) = 0;
    virtual bool IsValid() const = 0;
};

} // namespace Folion::CNN
