#pragma once

#include <Folion/Core/FloatVector.h>
#include <Image/Image.h>

namespace Folion {

// One run of a network over a batch, read from several sinks: results[i] takes, for sink sinkNames[i], one vector per
// sample. The network must have exactly those sinks.
struct BSL_EXPORT IDataFromMultipleSinksReadable {
    virtual void ReadFromMultipleSinks(const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples,
        const CArray<CUnicodeString>& sinkNames, CArray<CArray<CFloatVector>>& results) const = 0;

protected:
    ~IDataFromMultipleSinksReadable() = default;
};

} // namespace Folion
