#pragma once

#include "CnnActivationFunction.h"
#include "CnnConvolutionsCalculator.h"
#include "CnnFreeTerms.h"
#include "CnnLayer.h"

#include <Folion/Core/FloatMatrix.h>

#include <memory>

#include <Validity.h>

namespace Folion::CNN {

// Convolves its input with one kernel per output channel over the valid region, adds the free terms and applies
// the activation. A kernel holds one square matrix per input channel; all kernels have one size and one count.
class CConvolutionalLayer : public ILayer {
public:
    // The weights of one output channel.
    class CKernel {
    public:
        CKernel() = default;
        // An empty kernel, a matrix that is not square and matrices of different sizes are an internal error.
        CKernel(const CArray<CFloatMatrix>& matrixItems, double freeTerm);

        const CArray<CFloatMatrix>& GetMatrixItems() const { return matrixItems; }
        double GetFreeTerm() const { return freeTerm; }
        int Size() const { return matrixItems.First().RowsCount(); }

        CFault FindFault() const;
        void Serialize(CArchive& archive);

    private:
        CArray<CFloatMatrix> matrixItems;
        double freeTerm = 0;
    };

    CConvolutionalLayer();
    explicit CConvolutionalLayer(bool isSseProhibited) : isSseProhibited(isSseProhibited) {}

    TActivationFunctionType GetActivationFunctionType() const { return activationFunctionType; }
    void SetActivationFunctionType(TActivationFunctionType type) { activationFunctionType = type; }
    const CPointerArray<CKernel>& GetKernels() const { return kernels; }
    void AddKernel(const CKernel& kernel) { kernels.Add(std::make_unique<CKernel>(kernel)); }

    CMatrix3 Calculate(const CMatrix3& input) override;
    bool IsValid() const override { return !findFault(); }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    bool isSseProhibited;
    TActivationFunctionType activationFunctionType = TActivationFunctionType::Sigmoid;
    CPointerArray<CKernel> kernels;
    std::unique_ptr<CConvolutionsCalculator> calculator;
    CFreeTerms freeTerms;

    CFault findFault() const;
    CConvolutionsCalculator& getCalculator(const CMatrix3& input);
};

} // namespace Folion::CNN
