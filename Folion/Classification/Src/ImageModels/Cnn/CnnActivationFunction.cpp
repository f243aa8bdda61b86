/*
 * Applies one of two activation functions to an array of floats, value by value or four at a time.
 * ApplyActivationFunction picks the function by its kind, and apply runs the loop in the form that
 * isSseProhibited asks for. Each function therefore exists twice, as a scalar and as a vector
 * overload, and a change to one needs the same change in the other.
 */
#include "CnnActivationFunction.h"

#include <cmath>

#include <xmmintrin.h>

namespace Folion::CNN {

namespace {

constexpr CEnumName activationNames[] = {{0, L"Sigmoid"}, {1, L"PositivePart"}};

float sigmoid(float x)
{
    if (x >= 4.f) {
        return 1.f;
    }
    if (x <= -4.f) {
        return 0.f;
    }
    // t falls from 1 at zero to 0 at a distance of 4, and q is half its square. For x = 2, t is
    // 0.5 and q is 0.125, giving 0.875; for x = -2 the result is 0.125. Both halves meet at 0.5.
    const float t = 1.f - std::fabs(x) * 0.25f;
    const float q = t * (t * 0.5f);
    return x >= 0.f ? 1.f - q : q;
}

// Without branches: halving is exact, so (t * t) * 0.5 is the scalar t * (t * 0.5), and clamping |x| at 4 gives t = 0.
__m128 sigmoid(__m128 x)
{
    // -0 has only the sign bit set, so the and-not clears the sign and leaves |x|.
    const __m128 magnitude = _mm_min_ps(_mm_andnot_ps(_mm_set1_ps(-0.f), x), _mm_set1_ps(4.f));
    const __m128 t = _mm_sub_ps(_mm_set1_ps(1.f), _mm_mul_ps(magnitude, _mm_set1_ps(0.25f)));
    const __m128 q = _mm_mul_ps(_mm_mul_ps(t, t), _mm_set1_ps(0.5f));
    // A lane is all ones where 0 <= x, and the mask then picks 1 - q there and q elsewhere.
    const __m128 isNotNegative = _mm_cmple_ps(_mm_setzero_ps(), x);
    return _mm_or_ps(_mm_and_ps(isNotNegative, _mm_sub_ps(_mm_set1_ps(1.f), q)), _mm_andnot_ps(isNotNegative, q));
}

float positivePart(float x)
{
    return x > 0.f ? x : 0.f;
}

// Where 0 > x the lane is 0, otherwise x itself, so -0 and NaN pass unchanged.
__m128 positivePart(__m128 x)
{
    return _mm_andnot_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), x);
}

template<class Scalar, class Vector>
void apply(const float* input, int count, float* output, bool isSseProhibited, Scalar scalar, Vector vector)
{
    if (isSseProhibited) {
        for (int index = 0; index < count; ++index) {
            output[index] = scalar(input[index]);
        }
        return;
    }
    // The last group is always a full one: a count of 6 reads and writes 8 values, so both arrays
    // need room up to the next multiple of four.
    for (int index = 0; index < count; index += 4) {
        _mm_storeu_ps(output + index, vector(_mm_loadu_ps(input + index)));
    }
}

} // namespace

void ApplySigmoid(const float* input, int count, float* output, bool isSseProhibited)
{
    // The lambdas choose the overload, since a bare overloaded name cannot be deduced as a
    // template argument.
    apply(
        input, count, output, isSseProhibited, [](float x) { return sigmoid(x); }, [](__m128 x) { return sigmoid(x); });
}

void ApplyPositivePart(const float* input, int count, float* output, bool isSseProhibited)
{
    apply(
        input, count, output, isSseProhibited, [](float x) { return positivePart(x); },
        [](__m128 x) { return positivePart(x); });
}

void ApplyActivationFunction(
    TActivationFunctionType type, const float* input, int count, float* output, bool isSseProhibited)
{
    switch (type) {
        case TActivationFunctionType::Sigmoid:
            return ApplySigmoid(input, count, output, isSseProhibited);
        case TActivationFunctionType::PositivePart:
            return ApplyPositivePart(input, count, output, isSseProhibited);
    }
    // Reached only by a number outside the enumeration, as both cases return.
    ThrowInternalError({"CNNActivationFunction", 137, "there is no activation function {}"}, {static_cast<int>(type)});
}

CUnicodeString ActivationFunctionText(TActivationFunctionType type)
{
    return EnumToText(activationNames, static_cast<int>(type));
}

bool ActivationFunctionFromText(const CUnicodeString& text, TActivationFunctionType& type)
{
    return TextToEnum(activationNames, text, type);
}

} // namespace Folion::CNN
