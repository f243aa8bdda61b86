#pragma once

#include "Validity.h"

#include <Folion/Statistical/KernelFunction.h>

namespace Folion {

// exp(-Gamma · |a - b|²), where each difference and its square are taken in floats and summed in doubles.
class CRadialBasisFunction : public IKernelFunction {
public:
    CRadialBasisFunction() = default;
    explicit CRadialBasisFunction(double gamma) : gamma(gamma) {}

    double Gamma() const { return gamma; }
    // A Gamma of 0 or less, and vectors of different sizes, are internal errors.
    double Calculate(const Lattix::CFloatVector& first, const Lattix::CFloatVector& second) const override;

    void Serialize(CArchive& archive) override;

protected:
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    double gamma = 0;
};

// One of the math library's four kernels, which computes it. Nothing is checked here: a type of 0, the type until
// the kernel is loaded, is the library's internal error.
class CKernelFunctionLattixProxy : public IKernelFunction {
public:
    using TKernelType = Lattix::CSvmKernel::TKernelType;

    CKernelFunctionLattixProxy() = default;
    CKernelFunctionLattixProxy(TKernelType type, int degree, double gamma, double coef0) :
        kernel(type, degree, gamma, coef0)
    {}

    const Lattix::CSvmKernel& Kernel() const { return kernel; }
    double Calculate(const Lattix::CFloatVector& first, const Lattix::CFloatVector& second) const override
    {
        return kernel.Calculate(first, second);
    }

    void Serialize(CArchive& archive) override;

protected:
    // Only the parameters of the kernel's type are written and read; the others keep their values.
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    Lattix::CSvmKernel kernel;
};

} // namespace Folion
