#pragma once

#include <Basalt/Object.h>
#include <Basalt/UnicodeString.h>

// The process-wide factory that makes objects by registered class name. Any thread may call it.
namespace Bsl {

using TCreateObjectFunction = CPtr<IObject> (*)();

// A name or a type that is registered already is an internal error.
BSL_EXPORT void RegisterCreateObjectFunction(
    TCreateObjectFunction create, const std::type_info& type, std::wstring_view name);
BSL_EXPORT void UnregisterCreateObjectFunction(const std::type_info& type) noexcept;
// The second name creates whatever the first one creates, for as long as that is registered.
BSL_EXPORT void RegisterAdditionalClassName(std::wstring_view name, std::wstring_view secondName);

BSL_EXPORT bool IsRegisteredClassName(std::wstring_view name);
// The first name of the object's class. An unregistered class or name is an internal error, here and below.
BSL_EXPORT CUnicodeString GetObjectClassName(const IObject& object);
BSL_EXPORT CPtr<IObject> DoCreateObject(std::wstring_view name);
// A deep copy, made through the object's archive form.
BSL_EXPORT CPtr<IObject> DuplicateObject(const IObject& object);

// A new object of the named class, which must be a T.
template<class T>
CPtr<T> CreateObject(std::wstring_view name)
{
    return CheckCast<T>(DoCreateObject(name));
}

// Keeps a class registered for as long as it lives. A failure while a module loads makes the module refuse the load.
class BSL_EXPORT CClassRegistration {
public:
    CClassRegistration(
        TCreateObjectFunction create, const std::type_info& type, const wchar_t* name, const wchar_t* secondName);
    CClassRegistration(const CClassRegistration&) = delete;
    CClassRegistration& operator=(const CClassRegistration&) = delete;
    ~CClassRegistration();

private:
    const std::type_info* registeredType = nullptr;
};

// For a static object in the source file of the class:
//     const auto registration = RegisterClass<CScalingFilter>(L"Folion.ScalingFilter");
template<class T>
[[nodiscard]] CClassRegistration RegisterClass(const wchar_t* name, const wchar_t* secondName = nullptr)
{
    return CClassRegistration([]() -> CPtr<IObject> { return New<T>(); }, typeid(T), name, secondName);
}

} // namespace Bsl
