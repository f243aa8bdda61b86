/*
 * Supplies two kernels over pairs of float vectors: a radial one computed here, and one that hands
 * the work to the math library. The first tests its Gamma after a load and again at each
 * calculation, while the second rebuilds the library's kernel from the loaded parameters. The text
 * names of the library's kernel types, used by the XML form, are converted at the end.
 */
#include "KernelFunctionsImpl.h"

#include <cmath>

namespace Folion {

namespace {

const auto radialRegistration = RegisterClass<CRadialBasisFunction>(L"Folion.RadialBasisFunction");
const auto proxyRegistration = RegisterClass<CKernelFunctionLattixProxy>(L"Folion.KernelFunctionLTXProxy");

using TKernelType = Lattix::CSvmKernel::TKernelType;

// The numbers must equal the values of TKernelType, because UnicodeStr looks a type up by its
// integer value.
constexpr CEnumName KernelTypeNames[] = {{1, L"Linear"}, {2, L"Poly"}, {3, L"RBF"}, {4, L"Sigmoid"}};

// Which parameters a type of kernel has.
bool hasDegree(TKernelType type)
{
    return type == TKernelType::Poly;
}

// Linear is the one named type without any parameter.
bool hasGamma(TKernelType type)
{
    return type == TKernelType::Poly || type == TKernelType::RBF || type == TKernelType::Sigmoid;
}

bool hasCoef0(TKernelType type)
{
    return type == TKernelType::Poly || type == TKernelType::Sigmoid;
}

CFault findGammaFault(double gamma)
{
    // Written as a negation so that a NaN is refused as well.
    if (!(gamma > 0)) {
        return Format("the Gamma {} is not above 0", {gamma});
    }
    return std::nullopt;
}

} // namespace

double CRadialBasisFunction::Calculate(const Lattix::CFloatVector& first, const Lattix::CFloatVector& second) const
{
    RequireValid(findGammaFault(gamma));
    Require(
        first.Size() == second.Size(), "the kernel meets vectors of {} and {} elements", first.Size(), second.Size());
    double sum = 0;
    for (int index = 0; index < first.Size(); ++index) {
        const float difference = first[index] - second[index];
        // The square is rounded to a float before it is widened; widening a factor first would
        // give slightly different sums.
        sum += static_cast<double>(difference * difference);
    }
    // Equal vectors give 1, and the value falls towards 0 with distance. For Gamma 0.5, (1, 2) and
    // (3, 2) have the sum 4 and give e^-2, about 0.135.
    return std::exp(-gamma * sum);
}

void CRadialBasisFunction::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    archive.Serialize(gamma);
    CheckValid(archive, findGammaFault(gamma));
}

void CRadialBasisFunction::DoStore(CXMLElement& element) const
{
    SetAttributeValue(element, L"Gamma", gamma);
}

void CRadialBasisFunction::DoLoad(const CXMLElement& element)
{
    gamma = RequireAttribute<double>(element, L"Gamma");
    CheckValidXml(findGammaFault(gamma));
}

void CKernelFunctionLattixProxy::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    // The same lines store and load: the locals start with the kernel's values, which storing
    // writes out and loading overwrites. The kernel rebuilt at the end after storing has the same
    // parameters.
    auto type = kernel.Type();
    int degree = kernel.Degree();
    double gamma = kernel.Gamma();
    double coef0 = kernel.Coef0();
    archive.SerializeSmallValue(type);
    // Unlike the XML form, the archive holds all three parameters whatever the type.
    archive.Serialize(degree, gamma, coef0);
    kernel = Lattix::CSvmKernel(type, degree, gamma, coef0);
}

void CKernelFunctionLattixProxy::DoStore(CXMLElement& element) const
{
    const TKernelType type = kernel.Type();
    element.SetAttribute(L"KernelType", UnicodeStr(type));
    if (hasDegree(type)) {
        SetAttributeValue(element, L"Degree", kernel.Degree());
    }
    if (hasGamma(type)) {
        SetAttributeValue(element, L"Gamma", kernel.Gamma());
    }
    if (hasCoef0(type)) {
        // This name is in lower case, unlike the others, and DoLoad asks for the same spelling.
        SetAttributeValue(element, L"coef0", kernel.Coef0());
    }
}

void CKernelFunctionLattixProxy::DoLoad(const CXMLElement& element)
{
    TKernelType type = kernel.Type();
    CheckXml(Value(RequireAttribute<CUnicodeString>(element, L"KernelType"), type), "the KernelType is unknown (at {})",
        element.GetPath());
    const int degree = hasDegree(type) ? RequireAttribute<int>(element, L"Degree") : kernel.Degree();
    const double gamma = hasGamma(type) ? RequireAttribute<double>(element, L"Gamma") : kernel.Gamma();
    const double coef0 = hasCoef0(type) ? RequireAttribute<double>(element, L"coef0") : kernel.Coef0();
    // Replaced only after every attribute has been read, so an unknown type or a missing attribute
    // leaves the old kernel whole.
    kernel = Lattix::CSvmKernel(type, degree, gamma, coef0);
}

} // namespace Folion

namespace Bsl {

CUnicodeString UnicodeStr(Lattix::CSvmKernel::TKernelType type)
{
    return EnumToText(Folion::KernelTypeNames, static_cast<int>(type));
}

bool Value(const CUnicodeString& text, Lattix::CSvmKernel::TKernelType& type)
{
    return TextToEnum(Folion::KernelTypeNames, text, type);
}

} // namespace Bsl
