#pragma once

#include "BinaryClassifier.h"

#include <Folion/Statistical/KernelFunction.h>

namespace Folion {

// What the support-vector and relevance-vector machines share: a kernel, the stored vectors one per row, a weight for
// each, and the kernel sum of an object. The rows are narrowed to floats once, when the model is valid.
class CKernelMachine : public CBinaryClassifier {
protected:
    CPtr<const IKernelFunction> kernel;
    CFloatMatrix vectors;
    CFloatVector weights;

    CKernelMachine() = default;
    CKernelMachine(const CClassifierParams& params, const CClassificationTarget& positive,
        const CClassificationTarget& negative, const IKernelFunction* kernel, const CFloatMatrix& vectors,
        const CFloatVector& weights);

    // The one test of the model's structure, after every load and in the full constructor.
    virtual CFault findFault() const = 0;
    // Each raises its way's error for a model that fails the test, and prepares one that passes it.
    void validate(const char* source = __builtin_FILE(), int line = __builtin_LINE());
    void validate(const CArchive& archive);
    void validateXml();

    // A kernel for the rows, when there are rows, and one weight for each of them.
    CFault findVectorsFault(const char* rowsName) const;
    // The sum, in row order, of kernel(object, row) x weight. The values must be doubles, one for each column.
    double calcKernelSum(const CObjectFeatures& features) const;

    // The version, the parameters and the targets, which version 0 holds in the integer form of old classifiers.
    void serializeHead(CArchive& archive, int currentVersion);
    // The kernel as a polymorphic object that may be null, the matrix and the weights.
    void serializeVectors(CArchive& archive);
    void storeVectors(CXMLElement& element, std::wstring_view rowsName) const;
    void loadVectors(const CXMLElement& element, std::wstring_view rowsName);

private:
    CArray<Lattix::CFloatVector> narrowedRows;

    void prepare();
};

// The quality of a target when the odds of target 0 against target 1 are e^score: 1 / (1 + e^score) for target 1.
inline CQuality KernelMachineQuality(double score, int target)
{
    return LogisticQuality(score, 1 - target);
}

} // namespace Folion
