#pragma once

#include <Corbel/SelfRegister.h>
#include <Folion/Core/Enumerations.h>

namespace Folion {

// The C++ types that feature values have.
template<class T>
concept FeatureValue = std::same_as<T, double> || std::same_as<T, unsigned char> || std::same_as<T, char>;

template<FeatureValue T>
inline constexpr TFeatureType FeatureTypeOf = std::same_as<T, double>
    ? TFeatureType::Double
    : (std::same_as<T, char> ? TFeatureType::Char : TFeatureType::UChar);

// One entry of the catalogue of computable features, registered for as long as it lives under the key
// <group name>_<short name>. The module's entries are static; any thread may read the catalogue.
class BSL_EXPORT CFeatureInfo : public Corbel::CSelfRegisterMapItem<CUnicodeString, CFeatureInfo> {
public:
    struct CCalculateFunctionBase {
        virtual ~CCalculateFunctionBase();
    };

    // Computes the feature from its group's calculator.
    template<class T, class Calculator>
    struct CCalculateFunction final : CCalculateFunctionBase {
        explicit CCalculateFunction(T (*calculate)(const Calculator&)) : Calculate(calculate) {}

        T (*const Calculate)(const Calculator&);
    };

    static const wchar_t* const groupFeatureDelimiter;

    template<FeatureValue T, class Calculator>
    CFeatureInfo(const CUnicodeString& groupName, const CUnicodeString& shortName, const CUnicodeString& longName,
        T (*calculate)(const Calculator&)) :
        CFeatureInfo(groupName, shortName, longName, FeatureTypeOf<T>,
            std::make_unique<CCalculateFunction<T, Calculator>>(calculate))
    {}
    // The new entry takes the function and is not registered.
    CFeatureInfo(CFeatureInfo&& other);
    ~CFeatureInfo();

    const CUnicodeString& GetGroupName() const { return groupName; }
    const CUnicodeString& GetLongName() const { return longName; }
    TFeatureType GetFeatureType() const { return featureType; }
    // An entry of another group or value type is an internal error.
    template<class T, class Calculator>
    const CCalculateFunction<T, Calculator>& GetCalculateFunction() const
    {
        return *CheckCast<const CCalculateFunction<T, Calculator>>(calculateFunction.get());
    }

    static bool IsRegisteredFeatureName(const CUnicodeString& key) { return GetMap().Has(key); }
    // An unregistered key is an internal error.
    static const CUnicodeString& GetGroupName(const CUnicodeString& key) { return GetMap().Get(key)->groupName; }
    static TFeatureType GetFeatureType(const CUnicodeString& key) { return GetMap().Get(key)->featureType; }
    static CUnicodeString GetGroupFeatureDelimiter() { return groupFeatureDelimiter; }

private:
    CUnicodeString groupName;
    CUnicodeString longName;
    TFeatureType featureType;
    std::unique_ptr<const CCalculateFunctionBase> calculateFunction;

    CFeatureInfo(const CUnicodeString& groupName, const CUnicodeString& shortName, const CUnicodeString& longName,
        TFeatureType featureType, std::unique_ptr<const CCalculateFunctionBase> calculateFunction);
};

} // namespace Folion

extern template class Corbel::CSelfRegisterMapItem<Bsl::CUnicodeString, Folion::CFeatureInfo>;
