#pragma once

#include <Folion/Core/XmlSerializable.h>
#include <Lattix/SvmKernel.h>

namespace Folion {

// The similarity of two feature vectors, which the kernel machines evaluate once for each vector they hold. A kernel
// does not change once it is loaded, so any number of threads may use it then.
struct BSL_EXPORT IKernelFunction : IXmlSerializable<IKernelFunction> {
    // Each kernel names the vectors it cannot use, as an internal error.
    virtual double Calculate(const Lattix::CFloatVector& first, const Lattix::CFloatVector& second) const = 0;

    void Serialize(CArchive& archive) override = 0;
};

} // namespace Folion

namespace Bsl {

// "Linear", "Poly", "RBF" and "Sigmoid". Any other value, Undefined too, has no name: an internal error.
BSL_EXPORT CUnicodeString UnicodeStr(Lattix::CSvmKernel::TKernelType type);
// Without regard to case. False, with the value unchanged, when the text is no name of a type.
BSL_EXPORT bool Value(const CUnicodeString& text, Lattix::CSvmKernel::TKernelType& type);

} // namespace Bsl
