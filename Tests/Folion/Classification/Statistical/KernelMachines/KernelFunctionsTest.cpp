/*
 * Checks two kernel functions: a radial basis function computed directly, and a proxy that holds a
 * Lattix kernel of a selectable type. Each is calculated on short vectors, then written to and
 * read from XML and archives. The two forms differ in strictness and content: the proxy's XML has
 * just the parameters its type uses, while its archive stores them all.
 */
#include "KernelMachines/KernelFunctionsImpl.h"
#include "ModelSupport.h"

#include <cmath>

namespace Testing {

namespace {

constexpr const char* XmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

using TKernelType = Lattix::CSvmKernel::TKernelType;

// The element is called Kernel here but Root in written XML; both load, since the class is chosen
// by ExternalName.
CPtr<IKernelFunction> kernelFromXml(const std::string& attributes)
{
    return IKernelFunction::Load(CXmlText("<Kernel " + attributes + "/>").Root());
}

// A cast to a reference throws if the loaded object is of another class, so a wrong class fails
// the test at once.
const CKernelFunctionLattixProxy& asProxy(const IKernelFunction& kernel)
{
    return dynamic_cast<const CKernelFunctionLattixProxy&>(kernel);
}

} // namespace

TEST(RadialBasisFunction, FallsWithTheSquaredDistance)
{
    const CRadialBasisFunction kernel(0.5);
    // Empty vectors have distance 0, and exp(0) = 1.
    EXPECT_EQ(kernel.Calculate(Lattix::CFloatVector(0), Lattix::CFloatVector(0)), 1);
    EXPECT_EQ(kernel.Calculate({1, 2}, {1, 2}), 1);
    // The squared distance is 1 + 4 = 5, times gamma 0.5 is 2.5. Against (0, 1) it is 1 + 1 = 2,
    // which gives the larger exp(-1), and a gamma of 1 gives the smaller exp(-5).
    EXPECT_DOUBLE_EQ(kernel.Calculate({1, 2}, {0, 0}), std::exp(-2.5));
    EXPECT_GT(kernel.Calculate({1, 2}, {0, 1}), kernel.Calculate({1, 2}, {0, 0}));
    EXPECT_GT(kernel.Calculate({1, 2}, {0, 0}), CRadialBasisFunction(1).Calculate({1, 2}, {0, 0}));
    // The difference and its square are floats.
    const float difference = 0.3F - 0.1F;
    // The expected value is squared as a float and widened afterwards. Working in double from the
    // start would round differently, and this comparison is exact.
    EXPECT_EQ(CRadialBasisFunction(1).Calculate({0.3F}, {0.1F}), std::exp(-double{difference * difference}));

    EXPECT_INTERNAL_ERROR(kernel.Calculate({1, 2}, {1}));
    EXPECT_INTERNAL_ERROR(CRadialBasisFunction().Calculate({1}, {1}));
}

TEST(RadialBasisFunction, NeedsAGammaAboveZeroInEveryForm)
{
    const auto kernel = New<CRadialBasisFunction>(0.25);
    const CBytes bytes = CBytes().NewClass("Folion.RadialBasisFunction").Small(0).Double(0.25);
    EXPECT_EQ(ToBytes(CPtr<IKernelFunction>(kernel)), bytes.Get());
    EXPECT_EQ(ToXml(*kernel),
        XmlHeader + std::string("<Root ExternalName=\"Folion.RadialBasisFunction\" Gamma=\"0.25\" />\n"));
    EXPECT_EQ(
        dynamic_cast<CRadialBasisFunction&>(*kernelFromXml("ExternalName='Folion.RadialBasisFunction' Gamma='0.25'"))
            .Gamma(),
        0.25);

    // An object created by name has gamma 0 until it is loaded. Writing it to an archive fails,
    // but XML still shows the 0, a text that loading would refuse.
    const auto unloaded = CreateObject<IKernelFunction>(L"Folion.RadialBasisFunction");
    EXPECT_ERROR(BadArchive, ToBytes(unloaded));
    EXPECT_THAT(ToXml(*unloaded), testing::HasSubstr("Gamma=\"0\""));
    for (const char* bytes : {"\x00\x00\x00\x00\x00\x00\x00\x00", "\x00\x00\x00\x00\x00\x00\xf0\xbf"}) {
        // The length is given explicitly because the data contains zero bytes, at which a plain C
        // string would end.
        EXPECT_ERROR(BadArchive,
            FromBytes<CPtr<IKernelFunction>>(CBytes().NewClass("Folion.RadialBasisFunction").Small(0).Raw({bytes, 8})));
    }
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IKernelFunction>>(CBytes().NewClass("Folion.RadialBasisFunction").Small(1).Double(1)));
    // Zero, negative, not a number, and absent altogether.
    for (const char* gamma : {"Gamma='0'", "Gamma='-1'", "Gamma='x'", "Other='1'"}) {
        EXPECT_ERROR(XmlError, kernelFromXml(std::string("ExternalName='Folion.RadialBasisFunction' ") + gamma))
            << gamma;
    }
}

TEST(KernelFunctionLattixProxy, WritesAndReadsTheParametersOfItsType)
{
    const std::pair<TKernelType, std::string> cases[] = {{TKernelType::Linear, "KernelType=\"Linear\""},
        {TKernelType::Poly, "KernelType=\"Poly\" Degree=\"3\" Gamma=\"0.5\" coef0=\"1\""},
        {TKernelType::RBF, "KernelType=\"RBF\" Gamma=\"0.5\""},
        {TKernelType::Sigmoid, "KernelType=\"Sigmoid\" Gamma=\"0.5\" coef0=\"1\""}};
    for (const auto& [type, attributes] : cases) {
        // Each type gets the same three parameters, so what is missing from the XML was left out
        // because of the type, not because it was unset.
        const auto kernel = New<CKernelFunctionLattixProxy>(type, 3, 0.5, 1);
        const std::string xml = ToXml(*kernel);
        EXPECT_EQ(xml,
            XmlHeader + std::string("<Root ExternalName=\"Folion.KernelFunctionLTXProxy\" ") + attributes + " />\n");
        // What the type lacks stays as the object had it: 0 after creation by name.
        const CPtr<IKernelFunction> loaded = IKernelFunction::Load(CXmlText(xml).Root());
        const Lattix::CSvmKernel& read = asProxy(*loaded).Kernel();
        EXPECT_EQ(read.Type(), type);
        EXPECT_EQ(read.Degree(), type == TKernelType::Poly ? 3 : 0);
        EXPECT_EQ(read.Gamma(), type == TKernelType::Linear ? 0 : 0.5);
        EXPECT_EQ(read.Coef0(), type == TKernelType::Poly || type == TKernelType::Sigmoid ? 1 : 0);
    }
    // The type name is matched without regard to case, and RBF needs no degree or coef0.
    EXPECT_EQ(asProxy(*kernelFromXml("ExternalName='Folion.KernelFunctionLTXProxy' KernelType='rBf' Gamma='2'"))
                  .Kernel()
                  .Type(),
        TKernelType::RBF);
    // (0.5 * (1 * 2 + 2 * 1) + 1) ^ 3 = 3 ^ 3 = 27.
    EXPECT_DOUBLE_EQ(CKernelFunctionLattixProxy(TKernelType::Poly, 3, 0.5, 1).Calculate({1, 2}, {2, 1}), 27);

    // An unknown type and a missing one, then for each type a parameter it needs that is absent or
    // malformed: a degree must be a whole number, and coef0 must be a number.
    const char* damages[] = {"KernelType='Gaussian'", "", "KernelType='Poly' Gamma='1' coef0='1'",
        "KernelType='Poly' Degree='2.5' Gamma='1' coef0='1'", "KernelType='RBF'", "KernelType='Sigmoid' Gamma='1'",
        "KernelType='Sigmoid' Gamma='1' coef0='one'"};
    for (const char* damage : damages) {
        EXPECT_ERROR(XmlError, kernelFromXml(std::string("ExternalName='Folion.KernelFunctionLTXProxy' ") + damage))
            << damage;
    }
}

TEST(KernelFunctionLattixProxy, StoresEveryParameterInArchives)
{
    // A sigmoid does not use the degree, yet the archive must keep it, and negative values pass
    // unchanged.
    const auto kernel = New<CKernelFunctionLattixProxy>(TKernelType::Sigmoid, -2, 0.5, -1);
    // After the class name come the record's version, the type as a number (4 for Sigmoid), the
    // degree, gamma and coef0.
    const CBytes bytes =
        CBytes().NewClass("Folion.KernelFunctionLTXProxy").Small(0).Small(4).Int(-2).Double(0.5).Double(-1);
    EXPECT_EQ(ToBytes(CPtr<IKernelFunction>(kernel)), bytes.Get());
    const auto read = FromBytes<CPtr<IKernelFunction>>(bytes);
    EXPECT_EQ(asProxy(*read).Kernel().Degree(), -2);
    EXPECT_EQ(ToBytes(read), bytes.Get());
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IKernelFunction>>(
            CBytes().NewClass("Folion.KernelFunctionLTXProxy").Small(1).Small(4).Int(-2).Double(0.5).Double(-1)));

    // A kernel that was never loaded has the type 0, which an archive keeps and XML cannot name.
    const auto unloaded = CreateObject<IKernelFunction>(L"Folion.KernelFunctionLTXProxy");
    EXPECT_EQ(asProxy(*FromBytes<CPtr<IKernelFunction>>(ToBytes(unloaded))).Kernel().Type(), TKernelType::Undefined);
    EXPECT_INTERNAL_ERROR(ToXml(*unloaded));
}

TEST(KernelFunctionLattixProxy, NamesItsTypes)
{
    EXPECT_EQ(UnicodeStr(TKernelType::Poly), L"Poly");
    EXPECT_INTERNAL_ERROR(UnicodeStr(TKernelType::Undefined));
    TKernelType type = TKernelType::Linear;
    EXPECT_TRUE(Value(L"SIGMOID", type));
    EXPECT_EQ(type, TKernelType::Sigmoid);
    // A failed conversion leaves the variable as it was, so the type is still Sigmoid afterwards.
    // Undefined has no name in either direction.
    EXPECT_FALSE(Value(L"Undefined", type));
    EXPECT_EQ(type, TKernelType::Sigmoid);
}

} // namespace Testing
