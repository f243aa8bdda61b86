#pragma once

#include "BinaryClassifier.h"
#include "RadialRows.h"

#include <Folion/Statistical/KernelFunction.h>

namespace Folion {

// What the support-vector and relevance-vector machines share: a kernel, the stored vectors one per row, a weight for
// each, the kernel sum of an object, and the stored forms. The body is the kernel, the vectors, the weights and the
// numbers that a machine adds. The rows are narrowed to floats when the model is found valid, and again when a caller's
// floating-point mode would narrow them to other floats.
class CKernelMachine : public CBinaryClassifier {
public:
    // Version 0 holds the targets in the integer form of old classifiers.
    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

    void SerializeBody(CArchive& archive) override;
    void StoreBody(CXMLElement& element) const override;
    void LoadBody(const CXMLElement& element) override;

protected:
    CPtr<const IKernelFunction> kernel;
    CFloatMatrix vectors;
    CFloatVector weights;

    CKernelMachine() = default;
    CKernelMachine(const CClassifierParams& params, const CClassificationTarget& positive,
        const CClassificationTarget& negative, const IKernelFunction* kernel, const CFloatMatrix& vectors,
        const CFloatVector& weights);

    // The name of the vectors' element.
    virtual const wchar_t* rowsName() const = 0;
    // The one test of the model's structure, after every load and in the full constructor.
    virtual CFault findFault() const = 0;
    // The numbers after the weights.
    virtual void serializeNumbers(CArchive&) {}
    virtual void storeNumbers(CXMLElement&) const {}
    virtual void loadNumbers(const CXMLElement&) {}

    // An internal error for a model that fails the test; prepares one that passes it.
    void validate(const char* source = __builtin_FILE(), int line = __builtin_LINE());
    // A kernel for the rows, when there are rows, and one weight for each of them.
    CFault findVectorsFault() const;
    // The sum, in row order, of kernel(object, row) x weight. The values must be doubles, one for each column.
    double calcKernelSum(const CObjectFeatures& features) const;

private:
    // The rows as floats, narrowed in the mode of narrowingMode; a model is used by one thread at a time.
    mutable CArray<Lattix::CFloatVector> narrowedRows;
    mutable unsigned narrowingMode = 0;
    // For a radial basis kernel of either class, the rows once more, in the layout of the fast sum.
    mutable CRadialRows radialRows;
    // The object narrowed to floats, made once: a model is used by one thread at a time.
    mutable Lattix::CFloatVector object;

    void prepare();
    // The rows narrowed in the calling thread's mode, and their radial layout.
    void narrowRows() const;
    void prepareRadialRows() const;
    // Kernel call by kernel call, for every other kernel.
    double calcPlainKernelSum() const;
    void serializeVectors(CArchive& archive);
    void storeVectors(CXMLElement& element) const;
    void loadVectors(const CXMLElement& element);
};

// The quality of a target when the odds of target 0 against target 1 are e^score: 1 / (1 + e^score) for target 1.
inline CQuality KernelMachineQuality(double score, int target)
{
    return LogisticQuality(score, 1 - target);
}

} // namespace Folion
