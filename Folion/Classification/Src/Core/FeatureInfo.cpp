/*
 * Registers each feature in a map under its group and short name joined by a delimiter, which is
 * how feature sets find it.
 */
#include <Folion/Core/FeatureInfo.h>

template class Corbel::CSelfRegisterMapItem<Bsl::CUnicodeString, Folion::CFeatureInfo>;

namespace Folion {

// A constant initialised at compile time, so it is ready for features constructed during the
// start-up of other source files.
const wchar_t* const CFeatureInfo::groupFeatureDelimiter = L"_";

CFeatureInfo::CCalculateFunctionBase::~CCalculateFunctionBase() = default;

CFeatureInfo::CFeatureInfo(const CUnicodeString& groupName, const CUnicodeString& shortName,
    const CUnicodeString& longName, TFeatureType featureType,
    std::unique_ptr<const CCalculateFunctionBase> calculateFunction) :
    CSelfRegisterMapItem(groupName + groupFeatureDelimiter + shortName),
    groupName(groupName),
    longName(longName),
    featureType(featureType),
    calculateFunction(std::move(calculateFunction))
{
    // Registration comes last, once all members are set.
    registerItem();
}

// The calculating function has a single owner and passes to the new object, leaving the source
// without one.
CFeatureInfo::CFeatureInfo(CFeatureInfo&& other) :
    CSelfRegisterMapItem(other),
    groupName(other.groupName),
    longName(other.longName),
    featureType(other.featureType),
    calculateFunction(std::move(other.calculateFunction))
{}

CFeatureInfo::~CFeatureInfo() = default;

} // namespace Folion
