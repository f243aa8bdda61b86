#pragma once

#include "FloatArrays.h"
#include "MatrixNd.h"

namespace Folion::CNN {

// A layer's free terms as floats, one for each output channel and zeros up to the stride, added to every cell of the
// layer's results. They are made at the first result, in the default allocation, and must fit every later one.
class CFreeTerms {
public:
    // freeTermOf(n) is the free term of channel n, of `count`.
    template<class FreeTermOf>
    void AddTo(CMatrix3& matrix, int count, FreeTermOf freeTermOf, CCheckSite site, bool isSseProhibited)
    {
        if (terms.IsEmpty()) {
            const CMemoryManagerSwitcher defaultAllocation(nullptr);
            terms.SetSize(matrix.Stride());
            for (int channel = 0; channel < count; ++channel) {
                terms[channel] = static_cast<float>(freeTermOf(channel));
            }
        }
        Require(terms.Size() == matrix.Stride(), site, terms.Size(), matrix.Stride());
        float* values = matrix.GetPtrRW();
        for (int cell = 0; cell < matrix.CellsCount(); ++cell) {
            float* at = values + cell * matrix.Stride();
            AddFloatArrays(at, terms.GetPtr(), matrix.Stride(), at, isSseProhibited);
        }
    }

private:
    CFastArray<float, 1> terms;
};

} // namespace Folion::CNN
