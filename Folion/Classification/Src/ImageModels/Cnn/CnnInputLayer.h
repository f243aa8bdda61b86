#pragma once

#include "CnnActivationFunction.h"
#include "CnnFreeTerms.h"
#include "CnnRleImageConvolutionsCalculator.h"

#include <Folion/Core/FloatMatrix.h>

#include <memory>

#include <Validity.h>

namespace Folion::CNN {

// The first layer of the module's own network: it convolves a bilevel image, through its strokes, with one square
// kernel per output channel, adds the free terms and applies the activation. All kernels have one size. The
// calculator is made at the first computation, for the image size asked then.
class CInputLayer {
public:
    struct CKernel {
        CFloatMatrix Matrix;
        double FreeTerm = 0;

        void Serialize(CArchive& archive);
    };

    CInputLayer();
    explicit CInputLayer(bool isSseProhibited) : isSseProhibited(isSseProhibited) {}
    // Without the caches.
    CInputLayer(const CInputLayer& other);
    CInputLayer& operator=(const CInputLayer&) = delete;
    ~CInputLayer();

    const CArray<CKernel>& GetKernels() const { return kernels; }
    void AddKernel(const CKernel& kernel) { kernels.Add(kernel); }
    TActivationFunctionType GetActivationFunctionType() const { return activationFunctionType; }
    void SetActivationFunctionType(TActivationFunctionType type) { activationFunctionType = type; }

    // Every kernel square and of the size of the first; an empty layer is at fault only when that is asked.
    CFault FindFault(bool needsKernels) const;

    // Gives the calculator that the layer keeps, whatever the size.
    CRleImageConvolutionsCalculator& GetCalculator(CSize imageSize);
    // Adds the free terms to every cell and applies the activation, in place.
    void Finish(CMatrix3& convolutions);

    void Serialize(CArchive& archive);
    void Store(CXMLElement& element) const;
    static std::unique_ptr<CInputLayer> Load(const CXMLElement& element);

private:
    bool isSseProhibited;
    CArray<CKernel> kernels;
    TActivationFunctionType activationFunctionType = TActivationFunctionType::Sigmoid;
    std::unique_ptr<CRleImageConvolutionsCalculator> calculator;
    CFreeTerms freeTerms;
};

} // namespace Folion::CNN
