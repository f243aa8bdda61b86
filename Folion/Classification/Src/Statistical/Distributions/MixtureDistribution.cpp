/*
 * Combines weighted distributions into one log-density, and stores and loads such mixtures. The
 * first evaluation tries to build the math-engine evaluator from the components; if one of them is
 * of another kind than CGaussianDistribution, calcPlain adds up the log-terms from then on. Float
 * points are widened and take the same route. The constructor scales the weights to a sum of 1,
 * while loading keeps them as stored and lets findFault refuse a sum that is off.
 */
#include "DistributionForms.h"
#include "GaussianMixtureDistributionFastEstimator.h"
#include "MixtureDistribution.h"

#include <cmath>

namespace Folion {

namespace {

const auto registration = RegisterClass<CMixtureDistribution>(L"Folion.MixtureDistribution");

constexpr int CurrentVersion = 0;

double sumOfWeights(const CArray<CMixtureDistribution::CComponent>& components)
{
    double sum = 0;
    for (const auto& component : components) {
        sum += component.Weight;
    }
    return sum;
}

} // namespace

// Callers know these two checks by their numbers.
CMixtureDistribution::CComponent::CComponent(double weight, CPtr<const IProbabilityDistribution> distribution) :
    Weight(weight), Distribution(std::move(distribution))
{
    Require(weight > 0, {"MixtureDistribution", 36, "the weight {} of a component is not above 0"}, weight);
    // Tests the member, because the parameter has already been moved from.
    Require(Distribution != nullptr, {"MixtureDistribution", 37, "the distribution of a component is null"});
}

CMixtureDistribution::CMixtureDistribution() = default;

CMixtureDistribution::CMixtureDistribution(const CArray<CComponent>& components) : components(components)
{
    Require(!components.IsEmpty(), "a mixture needs a component");
    // Weights of 2 and 6 give a factor of 0.125 and become 0.25 and 0.75. The sum comes from the
    // parameter, while the loop changes the object's own copy.
    const double factor = 1.0 / sumOfWeights(components);
    for (CComponent& component : this->components) {
        component.Weight *= factor;
    }
}

CMixtureDistribution::~CMixtureDistribution() = default;

CFault CMixtureDistribution::findFault() const
{
    for (const CComponent& component : components) {
        // A stored weight of 0 passes, unlike in the component's constructor; its logarithm is
        // minus infinity.
        if (0 > component.Weight) {
            return Format("the weight {} is below 0", {component.Weight});
        }
    }
    // An empty mixture is refused here, as its sum is 0. So is a NaN weight, which gets through
    // the comparison above but makes the sum NaN.
    if (const double sum = sumOfWeights(components); !(std::abs(sum - 1) < 0.001)) {
        return Format("the weights of {} components add up to {}", {components.Size(), sum});
    }
    return {};
}

int CMixtureDistribution::GetDimension() const
{
    Require(!components.IsEmpty(), "the mixture has no component");
    return components[0].Distribution->GetDimension();
}

double CMixtureDistribution::CalcLogProbability(const double* point, int size) const
{
    // The flag tells a mixture that cannot have an evaluator from one that has not been tried yet,
    // so the components are not searched again at every call.
    if (!hasNoEvaluator && evaluator == nullptr) {
        evaluator = CGaussianMixtureDistributionFastEstimator::Create(*this);
        hasNoEvaluator = evaluator == nullptr;
    }
    return hasNoEvaluator ? calcPlain(point, size) : evaluator->CalcLogProbability(point, size);
}

double CMixtureDistribution::calcPlain(const double* point, int size) const
{
    // The vector stays with the mixture between calls, so it is allocated under the default memory
    // manager and reused while the number of components is the same.
    if (logTerms.Size() != components.Size()) {
        const CMemoryManagerSwitcher defaultMemory(nullptr);
        logTerms = CFloatVector(components.Size());
    }
    double* terms = logTerms.CopyOnWrite();
    for (int k = 0; k < components.Size(); ++k) {
        const CComponent& component = components[k];
        // Stands for ln(density x weight): densities of 0.4 and 0.2 with weights of 0.25 and 0.75
        // make 0.1 + 0.15 = 0.25, so the result is ln 0.25, about -1.386.
        terms[k] = component.Distribution->CalcLogProbability(point, size) + std::log(component.Weight);
    }
    return LogSumExp(logTerms);
}

double CMixtureDistribution::CalcLogProbability(const float* point, int size) const
{
    Require(size >= 0, "a point of {} coordinates", size);
    CFastArray<double, 32> values;
    values.SetSize(size);
    std::copy_n(point, size, values.GetPtr());
    return static_cast<const IProbabilityDistribution&>(*this).CalcLogProbability(values.GetPtr(), size);
}

void CMixtureDistribution::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    if (archive.IsStoring()) {
        archive << components.Size();
        for (const CComponent& component : components) {
            archive << component.Weight << component.Distribution;
        }
    } else {
        // Emptied first, so that reading into a used mixture replaces its components instead of
        // adding to them.
        components.DeleteAll();
        for (int count = archive.ReadCount(sizeof(double) + 1); count > 0; --count) {
            // Added empty and filled in place: the constructor with arguments would treat a stored
            // weight of 0 as an internal error, while findFault judges the stored data once all of
            // it is read.
            CComponent& component = components.Add(CComponent());
            archive >> component.Weight >> component.Distribution;
        }
    }
    CheckValid(archive, findFault());
}

void CMixtureDistribution::DoStore(CXMLElement& element) const
{
    for (const CComponent& component : components) {
        CXMLElement child = element.AppendChild(L"MixtureComponent");
        AppendNumber(child, L"Weight", component.Weight);
        AppendDistribution(child, L"ProbabilityDistribution", component.Distribution);
    }
}

void CMixtureDistribution::DoLoad(const CXMLElement& element)
{
    CheckXml(element.GetChildrenCount() >= 1, "a mixture has no component (at {})", element.GetPath());
    components.DeleteAll();
    // Each child is read as a component, whatever its name. The weights are not rescaled: three of
    // 0.3333 add up to 0.9999 and pass, three of 0.33 do not.
    for (const CXMLElement& child : element.Children()) {
        CComponent& component = components.Add(CComponent());
        component.Weight = RequireNumber(child, L"Weight");
        component.Distribution = RequireDistribution(child, L"ProbabilityDistribution");
    }
    CheckValidXml(findFault());
}

} // namespace Folion
