#pragma once

#include <Lattix/FloatVector.h>

#include <span>

namespace Lattix {

// The kernel of a support-vector machine: the similarity of two vectors of equal size. A kernel is a value that any
// number of threads may use at once. Vectors of different sizes, and a type without a formula, are internal errors.
class BSL_EXPORT CSvmKernel {
public:
    // The numbers are stored in model files.
    enum class TKernelType { Undefined = 0, Linear = 1, Poly = 2, RBF = 3, Sigmoid = 4 };

    CSvmKernel() = default;
    CSvmKernel(TKernelType type, int degree, double gamma, double coef0) :
        type(type), degree(degree), gamma(gamma), coef0(coef0)
    {}

    TKernelType Type() const { return type; }
    int Degree() const { return degree; }
    double Gamma() const { return gamma; }
    double Coef0() const { return coef0; }

    // Linear: a·b. Poly: (gamma·a·b + coef0)^degree. RBF: exp(-gamma·|a-b|²). Sigmoid: tanh(gamma·a·b + coef0).
    // The sums run in index order in doubles, whose products of two floats are exact.
    double Calculate(std::span<const float> first, std::span<const float> second) const;
    double Calculate(const CFloatVector& first, const CFloatVector& second) const
    {
        return Calculate(std::span(first.begin(), first.end()), std::span(second.begin(), second.end()));
    }

private:
    TKernelType type = TKernelType::Undefined;
    int degree = 0;
    double gamma = 0;
    double coef0 = 0;
};

} // namespace Lattix
