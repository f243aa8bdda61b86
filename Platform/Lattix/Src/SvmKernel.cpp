#include <Lattix/SvmKernel.h>

#include <cmath>

namespace Lattix {

using namespace Bsl;

namespace {

double dotProduct(std::span<const float> first, std::span<const float> second)
{
    double sum = 0;
    for (std::size_t index = 0; index < first.size(); ++index) {
        sum += static_cast<double>(first[index]) * second[index];
    }
    return sum;
}

double squaredDistance(std::span<const float> first, std::span<const float> second)
{
    double sum = 0;
    for (std::size_t index = 0; index < first.size(); ++index) {
        const double difference = static_cast<double>(first[index]) - second[index];
        sum += difference * difference;
    }
    return sum;
}

} // namespace

double CSvmKernel::Calculate(std::span<const float> first, std::span<const float> second) const
{
    Require(
        first.size() == second.size(), "the kernel meets vectors of {} and {} elements", first.size(), second.size());
    switch (type) {
        case TKernelType::Linear:
            return dotProduct(first, second);
        case TKernelType::Poly:
            return std::pow(gamma * dotProduct(first, second) + coef0, degree);
        case TKernelType::RBF:
            return std::exp(-gamma * squaredDistance(first, second));
        case TKernelType::Sigmoid:
            return std::tanh(gamma * dotProduct(first, second) + coef0);
        default:
            ThrowInternalError({"the kernel type {} has no formula"}, {static_cast<int>(type)});
    }
}

} // namespace Lattix
