#pragma once

#include "Validity.h"

#include <Folion/Statistical/ProbabilityDistribution.h>

// The pieces that the distributions' stored forms share.
namespace Folion {

// A child of that name whose attribute "Value" holds the number.
inline void AppendNumber(CXMLElement& element, std::wstring_view name, double value)
{
    CXMLElement child = element.AppendChild(name);
    SetAttributeValue(child, L"Value", value);
}

inline double RequireNumber(const CXMLElement& element, std::wstring_view name)
{
    return RequireAttribute<double>(RequireChild(element, name), L"Value");
}

// A distribution member in the named child.
inline void AppendDistribution(
    CXMLElement& element, std::wstring_view name, const CPtr<const IProbabilityDistribution>& distribution)
{
    Require(distribution != nullptr, "the distribution to store under {} is null", name);
    CXMLElement child = element.AppendChild(name);
    distribution->Store(child);
}

inline CPtr<const IProbabilityDistribution> RequireDistribution(const CXMLElement& element, std::wstring_view name)
{
    return IProbabilityDistribution::Load(RequireChild(element, name));
}

} // namespace Folion
