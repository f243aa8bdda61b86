/*
 * Creates objects by class name and finds the name of an object's class. A CClassRegistration
 * enters its class when constructed and removes it when destroyed, so a static one ties the entry
 * to the life of its module. DoCreateObject goes through findFunction, which first turns a second
 * name into the first one. The maps share one mutex, which is released before the create function
 * runs. DuplicateObject copies an object by storing it in a memory file and loading it again.
 */
#include <Basalt/Archive.h>
#include <Basalt/Module.h>
#include <Basalt/ObjectFactory.h>

#include <map>
#include <mutex>
#include <typeindex>

namespace Bsl {

namespace {

// Names by their lengths first, so that most comparisons of a look-up are one of two numbers; class names share
// their first characters, and some objects are made by name on every call.
struct CByLengthFirst {
    using is_transparent = void;
    // "Zoo" comes before "Apple", because 3 < 5; characters decide only between names of equal
    // length. Do not expect the maps to be in alphabetical order.
    bool operator()(std::wstring_view left, std::wstring_view right) const noexcept
    {
        return left.size() != right.size() ? left.size() < right.size() : left < right;
    }
};

// Standard containers: the registry must not depend on the memory manager of whoever loads a module.
struct CFactory {
    std::mutex Mutex;
    std::map<std::wstring, TCreateObjectFunction, CByLengthFirst> Functions;
    std::map<std::wstring, std::wstring, CByLengthFirst> FirstNames;
    std::map<std::type_index, std::wstring> Names;
} factory;

TCreateObjectFunction findFunction(std::wstring_view name)
{
    const std::lock_guard lock(factory.Mutex);
    const auto first = factory.FirstNames.find(name);
    // A second name is followed for one step only, so it must lead to a first name and not to
    // another second one. It outlives its class in FirstNames: while the class is unregistered the
    // look-up gives null, and once it is registered again the second name works as before.
    const auto found = factory.Functions.find(first == factory.FirstNames.end() ? name : first->second);
    return found == factory.Functions.end() ? nullptr : found->second;
}

} // namespace

void RegisterCreateObjectFunction(TCreateObjectFunction create, const std::type_info& type, std::wstring_view name)
{
    const std::lock_guard lock(factory.Mutex);
    // Both maps are checked before either changes, so a refused class leaves no trace. The check
    // by type also keeps a class from having two first names.
    Require(!factory.Functions.contains(name) && !factory.Names.contains(type),
        "the class \"{}\" is registered already", name);
    factory.Names.emplace(type, name);
    factory.Functions.emplace(name, create);
}

void UnregisterCreateObjectFunction(const std::type_info& type) noexcept
{
    const std::lock_guard lock(factory.Mutex);
    // The extracted node keeps the name alive while Functions is searched for it. For an unknown
    // type the node is empty and nothing happens.
    if (const auto entry = factory.Names.extract(type)) {
        factory.Functions.erase(entry.mapped());
    }
}

void RegisterAdditionalClassName(std::wstring_view name, std::wstring_view secondName)
{
    const std::lock_guard lock(factory.Mutex);
    Require(!factory.Functions.contains(secondName), "the class \"{}\" is registered already", secondName);
    // A second name given again moves to the newer class.
    factory.FirstNames.insert_or_assign(std::wstring(secondName), name);
}

bool IsRegisteredClassName(std::wstring_view name)
{
    return findFunction(name) != nullptr;
}

CUnicodeString GetObjectClassName(const IObject& object)
{
    const std::lock_guard lock(factory.Mutex);
    const auto found = factory.Names.find(typeid(object));
    if (found == factory.Names.end()) {
        ThrowInternalError("{} is not a registered class", {TypeName(typeid(object))});
    }
    return found->second;
}

CPtr<IObject> DoCreateObject(std::wstring_view name)
{
    const TCreateObjectFunction create = findFunction(name);
    Require(create != nullptr, "no class is named \"{}\"", name);
    return create();
}

CPtr<IObject> DuplicateObject(const IObject& object)
{
    CMemoryFile file;
    CArchive storing(file, CArchive::TDirection::Storing);
    storing.WriteObject(&object);
    storing.Close();
    return CArchive(file, CArchive::TDirection::Loading).Read<CPtr<IObject>>();
}

CClassRegistration::CClassRegistration(
    TCreateObjectFunction create, const std::type_info& type, const wchar_t* name, const wchar_t* secondName)
{
    try {
        RegisterCreateObjectFunction(create, type, name);
        // Set only after the registration has succeeded, so that a refused duplicate does not
        // remove the entry of the earlier one in its destructor. If only the second name fails,
        // the class stays usable by its first name and is still removed at the end.
        registeredType = &type;
        if (secondName != nullptr) {
            RegisterAdditionalClassName(name, secondName);
        }
    } catch (const CException& error) {
        // Outside a static part this throws the error on; inside one it sets the flag and warns.
        ReportStaticPartError(error);
    }
}

CClassRegistration::~CClassRegistration()
{
    if (registeredType != nullptr) {
        UnregisterCreateObjectFunction(*registeredType);
    }
}

} // namespace Bsl
