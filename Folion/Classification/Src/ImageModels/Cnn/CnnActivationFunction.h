#pragma once

#include <Folion/Objects/Foundation.h>

// The activations of the module's own network, in a scalar form and a four-lane vector form with the group rule of
// FloatArrays.h. Input and output may be the same array.
namespace Folion::CNN {

// The numbers are stored in archives.
enum class TActivationFunctionType {
    // A piecewise-quadratic S-curve that is exactly 0 from -4 down and exactly 1 from 4 up.
    Sigmoid = 0,
    // max(x, 0).
    PositivePart = 1
};

void ApplySigmoid(const float* input, int count, float* output, bool isSseProhibited);
void ApplyPositivePart(const float* input, int count, float* output, bool isSseProhibited);
// An unknown kind is an internal error.
void ApplyActivationFunction(
    TActivationFunctionType type, const float* input, int count, float* output, bool isSseProhibited);

// The text is compared without regard to case; false, with the type unchanged, for another text.
CUnicodeString ActivationFunctionText(TActivationFunctionType type);
bool ActivationFunctionFromText(const CUnicodeString& text, TActivationFunctionType& type);

} // namespace Folion::CNN
