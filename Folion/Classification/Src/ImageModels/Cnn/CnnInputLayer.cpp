/*
 * Holds the kernels that meet the image first, and does the work on either side of the stroke
 * convolutions. GetCalculator packs the kernels into a calculator once; the matrix of convolutions
 * then goes to Finish, which completes it in place. The kernels must all be added before the first
 * of these calls, since the calculator and the float free terms are kept from then on.
 */
#include "CnnInputLayer.h"
#include "FloatArrays.h"
#include "SetupSwitches.h"

namespace Folion::CNN {

void CInputLayer::CKernel::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    archive.Serialize(Matrix, FreeTerm);
    // Only the shape is checked here; sizes are compared across kernels in FindFault, once all are
    // read.
    archive.Check(Matrix.IsSquare(), "a kernel of {} x {} is not square", Matrix.RowsCount(), Matrix.ColsCount());
}

CInputLayer::CInputLayer() : isSseProhibited(IsSseProhibited()) {}

// The calculator and the free terms start empty, so the copy makes its own and may take another
// image size.
CInputLayer::CInputLayer(const CInputLayer& other) :
    isSseProhibited(other.isSseProhibited), kernels(other.kernels), activationFunctionType(other.activationFunctionType)
{}

CInputLayer::~CInputLayer() = default;

CFault CInputLayer::FindFault(bool needsKernels) const
{
    // Serialize lets a layer without kernels through, while Load and GetCalculator do not.
    if (needsKernels && kernels.IsEmpty()) {
        return "the input layer has no kernels";
    }
    for (const CKernel& kernel : kernels) {
        const CFloatMatrix& first = kernels.First().Matrix;
        if (!kernel.Matrix.IsSquare() || kernel.Matrix.RowsCount() != first.RowsCount()) {
            return Format("the input layer has a kernel of {} x {} beside one of {} x {}",
                {kernel.Matrix.RowsCount(), kernel.Matrix.ColsCount(), first.RowsCount(), first.ColsCount()});
        }
    }
    return {};
}

CRleImageConvolutionsCalculator& CInputLayer::GetCalculator(CSize imageSize)
{
    if (calculator == nullptr) {
        RequireValid(FindFault(true));
        const CMemoryManagerSwitcher defaultAllocation(nullptr);
        // All kernels go into one matrix, with the kernel number as the channel: eight kernels of
        // 5 x 5 make 5 x 5 x 8. The weights of all kernels for one position thus lie side by side,
        // and a stroke can update every output channel of a cell in one run.
        const CMatrix3 matrix = StackedKernels(kernels.First().Matrix.RowsCount(), kernels.Size(), !isSseProhibited,
            [this](int kernel) -> const CFloatMatrix& { return kernels[kernel].Matrix; });
        calculator = std::make_unique<CRleImageConvolutionsCalculator>(matrix, imageSize, isSseProhibited);
    }
    return *calculator;
}

void CInputLayer::Finish(CMatrix3& convolutions)
{
    freeTerms.AddTo(
        convolutions, kernels.Size(), [this](int kernel) { return kernels[kernel].FreeTerm; },
        {"CNNInputLayer", 236, "{} free terms meet {} values per cell"}, isSseProhibited);
    float* values = convolutions.GetPtrRW();
    ApplyActivationFunction(activationFunctionType, values, convolutions.ValuesCount(), values, isSseProhibited);
}

void CInputLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    archive.Serialize(kernels);
    // The archive is read by position, and here the activation type follows the kernels, unlike in
    // CConvolutionalLayer, where it comes first.
    archive.SerializeSmallValue(activationFunctionType);
    CheckValid(archive, FindFault(false));
}

void CInputLayer::Store(CXMLElement& element) const
{
    element.SetAttribute(L"ActivationFunctionType", ActivationFunctionText(activationFunctionType));
    for (const CKernel& kernel : kernels) {
        CXMLElement child = element.AppendChild(L"Kernel");
        SetAttributeValue(child, L"FreeTerm", kernel.FreeTerm);
        AppendMatrix(child, L"Matrix", kernel.Matrix);
    }
}

std::unique_ptr<CInputLayer> CInputLayer::Load(const CXMLElement& element)
{
    auto layer = std::make_unique<CInputLayer>();
    const CUnicodeString type = RequireAttribute<CUnicodeString>(element, L"ActivationFunctionType");
    CheckXml(ActivationFunctionFromText(type, layer->activationFunctionType), "there is no activation function \"{}\"",
        type);
    for (const CXMLElement& child : element.Children()) {
        const double freeTerm = RequireAttribute<double>(child, L"FreeTerm");
        // The order of the elements is the order of the output channels.
        layer->kernels.Add({RequireMatrix(child, L"Matrix"), freeTerm});
    }
    CheckValidXml(layer->FindFault(true));
    return layer;
}

} // namespace Folion::CNN
