/*
 * Keeps a tree node's threshold as a double or as one raw byte, and converts it to and from
 * archives and XML. Type decides which of the two fields counts and how the byte's sign is read.
 * It is not stored here, so the owner has to set it before Serialize, Store or Load.
 */
#include "FeatureThreshold.h"

#include <cmath>

namespace Folion {

CFeatureThreshold::CFeatureThreshold(TFeatureType type, double threshold) : Type(type), value(threshold)
{
    RequireKnownType(type);
    if (type != TFeatureType::Double) {
        // Rounds down, not towards zero: 3.7 gives 3, and -1.5 gives -2, kept as the byte 254. The
        // range check comes before the cast, which is undefined for a double outside int32, and it
        // also refuses a value that is not a number.
        const double below = std::floor(threshold);
        Require(below >= INT32_MIN && below <= INT32_MAX, "the threshold {} is no byte", threshold);
        byte = static_cast<std::uint8_t>(static_cast<std::int32_t>(below));
        value = 0;
    }
}

void CFeatureThreshold::RequireKnownType(TFeatureType type)
{
    Require(type >= TFeatureType::Double && type <= TFeatureType::Char, "the feature type {} is unknown",
        static_cast<int>(type));
}

double CFeatureThreshold::ToDouble() const
{
    RequireKnownType(Type);
    if (Type == TFeatureType::Double) {
        return value;
    }
    // The byte 200 is 200 for UChar and -56 for Char.
    return Type == TFeatureType::UChar ? byte : static_cast<signed char>(byte);
}

void CFeatureThreshold::Serialize(CArchive& archive)
{
    RequireKnownType(Type);
    if (Type == TFeatureType::Double) {
        archive.Serialize(value);
    } else {
        archive.Serialize(byte);
    }
}

void CFeatureThreshold::LoadOldByte(CArchive& archive)
{
    byte = static_cast<std::uint8_t>(archive.Read<int>());
}

void CFeatureThreshold::Store(CXMLElement& element) const
{
    RequireKnownType(Type);
    if (Type == TFeatureType::Double) {
        SetAttributeValue(element, L"Threshold", value);
    } else {
        SetAttributeValue(element, L"Threshold", static_cast<int>(ToDouble()));
    }
}

void CFeatureThreshold::Load(const CXMLElement& element)
{
    RequireKnownType(Type);
    if (Type == TFeatureType::Double) {
        value = RequireAttribute<double>(element, L"Threshold");
    } else if (Type == TFeatureType::UChar) {
        byte = RequireAttribute<unsigned char>(element, L"Threshold");
    } else {
        byte = static_cast<std::uint8_t>(RequireAttribute<char>(element, L"Threshold"));
    }
}

} // namespace Folion
