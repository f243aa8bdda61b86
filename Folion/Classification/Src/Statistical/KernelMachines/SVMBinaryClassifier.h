#pragma once

#include "KernelMachine.h"

namespace Folion {

// A support-vector machine. With d the kernel sum less Rho, m = d x Scale + Shift is the log-odds of the negative
// target: Classify gives the positive target for m < 0, and target 1 has the quality of 1 / (1 + e^m). These signs
// are kept as stored models rely on them. A model without support vectors is valid, but cannot be evaluated. The
// values must be doubles.
class CSVMBinaryClassifier : public CKernelMachine {
public:
    CSVMBinaryClassifier() = default;
    // Shares the kernel, the matrix and the weights. A model that fails the validity test is an internal error.
    CSVMBinaryClassifier(const CClassifierParams& params, const CClassificationTarget& positive,
        const CClassificationTarget& negative, const IKernelFunction* kernel, const CFloatMatrix& supportVectors,
        const CFloatVector& weights, double rho, double scale, double shift);

    double Rho() const { return rho; }
    double Scale() const { return scale; }
    double Shift() const { return shift; }

    int Classify(const CObjectFeatures& features) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override;

private:
    double rho = 0;
    double scale = 0;
    double shift = 0;

    const wchar_t* rowsName() const override { return L"SupportVectors"; }
    CFault findFault() const override;
    // Rho, Scale and Shift.
    void serializeNumbers(CArchive& archive) override;
    void storeNumbers(CXMLElement& element) const override;
    void loadNumbers(const CXMLElement& element) override;

    double calcScore(const CObjectFeatures& features) const;
};

} // namespace Folion
