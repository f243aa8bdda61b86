/*
 * Turns a matrix into one output channel per kernel, and moves the layer's weights to and from
 * archives and XML. Calculate takes raw convolutions from a calculator, then adds the free terms
 * and applies the activation to that result. The calculator and the float free terms are both made
 * at the first Calculate and kept, so the kernels must be complete by then. Loading and the making
 * of the calculator both go through findFault, which holds the rules on kernels.
 */
#include "CnnConvolutionalLayer.h"
#include "FloatArrays.h"
#include "SetupSwitches.h"

namespace Folion::CNN {

namespace {

const auto registration = RegisterClass<CConvolutionalLayer>(L"Folion.CNN.ConvolutionalLayer");

} // namespace

CConvolutionalLayer::CKernel::CKernel(const CArray<CFloatMatrix>& matrixItems, double freeTerm) :
    matrixItems(matrixItems), freeTerm(freeTerm)
{
    RequireValid(FindFault(), "CNNConvolutionalLayer", 40);
}

CFault CConvolutionalLayer::CKernel::FindFault() const
{
    if (matrixItems.IsEmpty()) {
        return "a kernel has no matrices";
    }
    const CFloatMatrix& first = matrixItems.First();
    for (const CFloatMatrix& matrix : matrixItems) {
        // Comparing with the first matrix rejects 5 x 5 beside 3 x 3. The lower bound rejects 0 x
        // 0 matrices, which are square and alike and would otherwise pass.
        if (!matrix.IsSquare() || matrix.RowsCount() != first.RowsCount() || matrix.RowsCount() < 1) {
            return Format("a kernel holds a matrix of {} x {} beside one of {} x {}",
                {matrix.RowsCount(), matrix.ColsCount(), first.RowsCount(), first.ColsCount()});
        }
    }
    return {};
}

void CConvolutionalLayer::CKernel::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    archive.Serialize(matrixItems, freeTerm);
    CheckValid(archive, FindFault());
}

CConvolutionalLayer::CConvolutionalLayer() : isSseProhibited(IsSseProhibited()) {}

CFault CConvolutionalLayer::findFault() const
{
    if (kernels.IsEmpty()) {
        return "the layer has no kernels";
    }
    for (const auto& kernel : kernels) {
        if (CFault fault = kernel->FindFault()) {
            return fault;
        }
        // The first kernel has passed its own check in the loop's first round, so its Size has a
        // matrix to read.
        const CKernel& first = *kernels[0];
        if (kernel->Size() != first.Size() || kernel->GetMatrixItems().Size() != first.GetMatrixItems().Size()) {
            return Format("a kernel of {} matrices of side {} stands beside one of {} of side {}",
                {kernel->GetMatrixItems().Size(), kernel->Size(), first.GetMatrixItems().Size(), first.Size()});
        }
    }
    return {};
}

CConvolutionsCalculator& CConvolutionalLayer::getCalculator(const CMatrix3& input)
{
    if (calculator == nullptr) {
        RequireValid(findFault());
        // The calculator outlives this call, so it and the stacked kernels are made in the default
        // allocation, whatever the caller has switched to.
        const CMemoryManagerSwitcher defaultAllocation(nullptr);
        CArray<CMatrix3> aligned;
        for (const auto& kernel : kernels) {
            const CArray<CFloatMatrix>& matrices = kernel->GetMatrixItems();
            // Matrix n serves input channel n. The explicit return type keeps the lambda from
            // returning a copy of the matrix.
            aligned.Add(StackedKernels(kernel->Size(), matrices.Size(), !isSseProhibited,
                [&](int channel) -> const CFloatMatrix& { return matrices[channel]; }));
        }
        // The first input fixes the size: 28 x 20 with kernels of side 5 gives results of 24 x 16,
        // and inputs of another size are refused from then on.
        calculator = std::make_unique<CConvolutionsCalculator>(aligned, input.Rows(), input.Columns(), isSseProhibited);
    }
    return *calculator;
}

CMatrix3 CConvolutionalLayer::Calculate(const CMatrix3& input)
{
    CMatrix3 result = getCalculator(input).Calculate(input);
    freeTerms.AddTo(
        result, kernels.Size(), [this](int kernel) { return kernels[kernel]->GetFreeTerm(); },
        {"CNNConvolutionalLayer", 239, "{} free terms meet {} values per cell"}, isSseProhibited);
    float* values = result.GetPtrRW();
    ApplyActivationFunction(activationFunctionType, values, result.ValuesCount(), values, isSseProhibited);
    return result;
}

void CConvolutionalLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    archive.SerializeSmallValue(activationFunctionType);
    archive.Serialize(kernels);
    CheckValid(archive, findFault());
}

void CConvolutionalLayer::DoStore(CXMLElement& element) const
{
    element.SetAttribute(L"ActivationFunctionType", ActivationFunctionText(activationFunctionType));
    for (const auto& kernel : kernels) {
        CXMLElement child = element.AppendChild(L"Kernel");
        SetAttributeValue(child, L"FreeTerm", kernel->GetFreeTerm());
        for (const CFloatMatrix& matrix : kernel->GetMatrixItems()) {
            AppendMatrix(child, L"MatrixItem", matrix);
        }
    }
}

void CConvolutionalLayer::DoLoad(const CXMLElement& element)
{
    const CUnicodeString type = RequireAttribute<CUnicodeString>(element, L"ActivationFunctionType");
    CheckXml(ActivationFunctionFromText(type, activationFunctionType), "there is no activation function \"{}\"", type);
    kernels.DeleteAll();
    for (const CXMLElement& child : element.Children()) {
        const double freeTerm = RequireAttribute<double>(child, L"FreeTerm");
        CArray<CFloatMatrix> matrices;
        for (const CXMLElement& item : child.Children()) {
            // Add gives the new element, which LoadMatrix fills in place. The order of the
            // elements decides which input channel each matrix serves.
            CheckXml(LoadMatrix(item, matrices.Add(CFloatMatrix())), "the matrix at {} cannot be read", item.GetPath());
        }
        AddKernel(CKernel(matrices, freeTerm));
    }
    // Each kernel was checked when it was made; this compares them with one another and refuses a
    // layer without kernels.
    CheckValidXml(findFault());
}

} // namespace Folion::CNN
