#pragma once

#include <Lattix/DnnWrapper.h>

namespace Folion {

// The network of a model that runs on the engine. The models that hold one also take a new network through
// SetCnnWrapper, a copy of the given one; after that they run and store with it.
struct BSL_EXPORT IFNCnnWrapperAccess {
    virtual const Lattix::CDnnWrapper& GetCnnWrapper() const = 0;
    virtual ~IFNCnnWrapperAccess();
};

} // namespace Folion
