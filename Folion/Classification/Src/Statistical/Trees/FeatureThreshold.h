#pragma once

#include "ModelXml.h"

#include <Folion/Core/FeaturesValues.h>

namespace Folion {

// The threshold of a tree's branching node in the element type of the values it reads: a double, or one byte that
// is unsigned or signed. Values of another type, and an index outside them, are internal errors.
class CFeatureThreshold {
public:
    TFeatureType Type = TFeatureType::Double;

    CFeatureThreshold() = default;
    // A byte type keeps the low byte of the integer below the value.
    CFeatureThreshold(TFeatureType type, double value);

    // Whether the value at the index lies below the threshold, or at it too. A double that is not a number does not.
    template<bool orEqual>
    bool IsPassedBy(const CRawFeaturesValues& values, int index) const
    {
        RequireIndex(index, values.Size);
        switch (Type) {
            case TFeatureType::Double:
                return isBelow<orEqual>(ValuesAs<double>(values)[index], value);
            case TFeatureType::UChar:
                return isBelow<orEqual>(ValuesAs<unsigned char>(values)[index], byte);
            case TFeatureType::Char:
                return isBelow<orEqual>(
                    static_cast<signed char>(ValuesAs<char>(values)[index]), static_cast<signed char>(byte));
        }
        RequireKnownType(Type);
        return false;
    }

    // The threshold that IsPassedBy compares with the values of its type: a double, or the byte, unsigned for UChar
    // and signed for Char. Every byte and every element of a byte type is exact as a double.
    double ComparedValue() const
    {
        switch (Type) {
            case TFeatureType::UChar:
                return byte;
            case TFeatureType::Char:
                return static_cast<signed char>(byte);
            default:
                return value;
        }
    }

    // The threshold as a double, a byte widened by its sign.
    double ToDouble() const;

    // 8 bytes for a double, 1 for a byte. An unknown type is an internal error.
    void Serialize(CArchive& archive);
    // The low byte of an int32, as old archives kept a byte threshold.
    void LoadOldByte(CArchive& archive);
    // The attribute "Threshold".
    void Store(CXMLElement& element) const;
    void Load(const CXMLElement& element);

    static void RequireKnownType(TFeatureType type);

private:
    double value = 0;
    std::uint8_t byte = 0;

    template<bool orEqual, class T>
    static bool isBelow(T element, T threshold)
    {
        return orEqual ? element <= threshold : threshold > element;
    }
};

} // namespace Folion
