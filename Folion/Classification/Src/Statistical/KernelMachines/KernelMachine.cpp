/*
 * Holds a trained set of weighted vectors, reads and writes it, and computes the weighted kernel
 * sum from which the derived machines decide. Every load ends with the derived class's findFault
 * and then prepare, which builds the float copies that calcKernelSum works on. The full stored
 * form adds the parameters and targets to the body; both forms share the code for the vectors.
 */
#include "KernelFunctionsImpl.h"
#include "KernelMachine.h"

namespace Folion {

namespace {

constexpr int CurrentVersion = 1;

} // namespace

// Nothing is tested or prepared here, since the derived findFault cannot be reached from a base
// constructor. The derived constructor has to call validate before the first sum.
CKernelMachine::CKernelMachine(const CClassifierParams& params, const CClassificationTarget& positive,
    const CClassificationTarget& negative, const IKernelFunction* kernel, const CFloatMatrix& vectors,
    const CFloatVector& weights) :
    CBinaryClassifier(params, positive, negative), kernel(kernel), vectors(vectors), weights(weights)
{}

void CKernelMachine::validate(const char* source, int line)
{
    RequireValid(findFault(), source, line);
    prepare();
}

CFault CKernelMachine::findVectorsFault() const
{
    // Without rows the sum is 0 whatever the kernel and weights are, so neither is tested.
    if (vectors.RowsCount() == 0) {
        return std::nullopt;
    }
    if (kernel == nullptr) {
        return Format("there is no kernel for the {} {}", {vectors.RowsCount(), rowsName()});
    }
    // The sums index the weights by row number, so 3 weights for 4 rows would be read past their
    // end.
    if (weights.Size() != vectors.RowsCount()) {
        return Format("there are {} Weights for {} {}", {weights.Size(), vectors.RowsCount(), rowsName()});
    }
    return std::nullopt;
}

// Has to run again whenever the vectors or the kernel change, because the sums read only what is
// made here.
void CKernelMachine::prepare()
{
    narrowRows();
    object = Lattix::CFloatVector(vectors.ColsCount());
}

void CKernelMachine::narrowRows() const
{
    narrowedRows.DeleteAll();
    narrowedRows.SetBufferSize(vectors.RowsCount());
    for (int row = 0; row < vectors.RowsCount(); ++row) {
        Lattix::CFloatVector& narrowed = narrowedRows.Add(Lattix::CFloatVector(vectors.ColsCount()));
        for (int column = 0; column < vectors.ColsCount(); ++column) {
            // The result depends on the rounding mode: 0.1 becomes about 0.100000001 when rounding
            // to nearest, but about 0.099999994 when rounding down.
            narrowed.SetAt(column, static_cast<float>(vectors[row][column]));
        }
    }
    prepareRadialRows();
    // Last, so that rows left half made by a failure are made again.
    narrowingMode = Bsl::NarrowingMode();
}

void CKernelMachine::prepareRadialRows() const
{
    // Emptied first, so that for any other kernel it stays without rows, which sends calcKernelSum
    // to the plain sum.
    radialRows = {};
    // A Gamma that is not above 0 gets no fast layout; the plain sum then reaches Calculate, which
    // raises the error.
    if (const auto* own = dynamic_cast<const CRadialBasisFunction*>(kernel.Ptr()); own != nullptr && own->Gamma() > 0) {
        // Float precision matches CRadialBasisFunction, which takes differences and squares in
        // floats.
        radialRows = CRadialRows(narrowedRows, vectors.ColsCount(), CRadialRows::TPrecision::Float, own->Gamma());
    } else if (const auto* proxy = dynamic_cast<const CKernelFunctionLattixProxy*>(kernel.Ptr());
               proxy != nullptr && proxy->Kernel().Type() == Lattix::CSvmKernel::TKernelType::RBF) {
        radialRows =
            CRadialRows(narrowedRows, vectors.ColsCount(), CRadialRows::TPrecision::Double, proxy->Kernel().Gamma());
    }
}

double CKernelMachine::calcKernelSum(const CObjectFeatures& features) const
{
    requireOwnFeatures(features);
    const std::span<const double> values = ValuesAs<double>(*features.GetFeaturesValues());
    // The loop below runs over the columns, so a shorter object must be stopped here.
    Require(
        std::ssize(values) == vectors.ColsCount(), "{} values meet vectors of {}", values.size(), vectors.ColsCount());
    for (int index = 0; index < object.Size(); ++index) {
        object.SetAt(index, static_cast<float>(values[index]));
    }
    // The rows are narrowed as the caller's mode narrows them, as the object is.
    if (Bsl::NarrowingMode() != narrowingMode) {
        // The new rows outlive this call, so they must not come from a memory manager that the
        // caller has switched to.
        const CMemoryManagerSwitcher defaultAllocation(nullptr);
        narrowRows();
    }
    if (radialRows.RowsCount() == 0 || !radialRows.FollowsTheMode()) {
        return calcPlainKernelSum();
    }
    double sum = 0;
    radialRows.ForEachValue(
        std::span(object.begin(), object.end()), [&](int row, double value) { sum += value * weights[row]; });
    return sum;
}

double CKernelMachine::calcPlainKernelSum() const
{
    // Kernel values 0.5 and 0.25 with weights 2 and -4 add up to 1 - 1 = 0.
    double sum = 0;
    for (int row = 0; row < narrowedRows.Size(); ++row) {
        sum += kernel->Calculate(object, narrowedRows[row]) * weights[row];
    }
    return sum;
}

void CKernelMachine::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(CurrentVersion);
    archive.Serialize(params);
    serializeTargets(archive, version == 0);
    serializeVectors(archive);
}

// The parameters and targets are not in the body. They must be in place before it is loaded, as a
// derived findFault may test the targets.
void CKernelMachine::SerializeBody(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    serializeVectors(archive);
}

void CKernelMachine::serializeVectors(CArchive& archive)
{
    archive.Serialize(kernel, vectors, weights);
    serializeNumbers(archive);
    CheckValid(archive, findFault());
    // Storing changes no vectors, so the prepared rows still hold.
    if (archive.IsLoading()) {
        prepare();
    }
}

void CKernelMachine::DoStore(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    storeTargets(element);
    storeVectors(element);
}

void CKernelMachine::StoreBody(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    storeVectors(element);
}

void CKernelMachine::storeVectors(CXMLElement& element) const
{
    // The XML form always has a kernel element, so even a machine without vectors needs a kernel
    // here.
    Require(kernel != nullptr, "\"{}\" has no kernel to store", params.Name);
    AppendRecord(element, L"KernelFunction", *kernel);
    AppendMatrix(element, rowsName(), vectors);
    AppendVector(element, L"Weights", weights);
    storeNumbers(element);
}

void CKernelMachine::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    loadTargets(element);
    loadVectors(element);
}

void CKernelMachine::LoadBody(const CXMLElement& element)
{
    RequireVersion(element);
    loadVectors(element);
}

void CKernelMachine::loadVectors(const CXMLElement& element)
{
    kernel = IKernelFunction::Load(RequireChild(element, L"KernelFunction"));
    // A machine without vectors is stored as an element without rows.
    if (!RequireChild(element, rowsName()).GetFirstChild().IsNull()) {
        vectors = RequireMatrix(element, rowsName());
    }
    // Without a Value attribute the weights stay as they were; the test below then compares their
    // number with the rows.
    weights = OptionalAttribute(RequireChild(element, L"Weights"), L"Value", weights);
    loadNumbers(element);
    CheckValidXml(findFault());
    prepare();
}

} // namespace Folion
