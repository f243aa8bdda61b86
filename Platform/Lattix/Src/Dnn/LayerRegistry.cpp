/*
 * Keeps the process-wide table that turns a layer class name into a function creating the layer,
 * and a layer's type back into its name. Registration objects fill the table when they are
 * constructed and take their entries out when they are destroyed, while layers are created and
 * named through it in between. Both maps sit behind one mutex and change together under it, so a
 * type has a name exactly as long as it can be created by that name.
 */
#include <Basalt/Module.h>
#include <Lattix/Dnn.h>

#include <map>
#include <mutex>
#include <typeindex>

namespace Lattix {

using namespace Bsl;

namespace {

struct CRegistry {
    std::mutex Mutex;
    // The transparent comparator lets a plain C string be looked up without building a
    // std::string.
    std::map<std::string, std::pair<std::type_index, TCreateLayerFunction>, std::less<>> ByName;
    std::map<std::type_index, std::string> NameOfType;
};

// Built on first use: layer classes register from the static objects of several modules, and each registration
// goes before the registry does.
CRegistry& registry()
{
    static CRegistry instance;
    return instance;
}

} // namespace

void RegisterLayerClass(
    const char* name, const char* secondName, const std::type_info& type, TCreateLayerFunction create)
{
    CRegistry& all = registry();
    const std::lock_guard lock(all.Mutex);
    // All three checks come before the first insertion, so a clash on either name or on the type
    // leaves both maps as they were.
    Require(!all.ByName.contains(name), "the layer class \"{}\" is registered already", name);
    Require(secondName == nullptr || !all.ByName.contains(secondName), "the layer class \"{}\" is registered already",
        secondName);
    Require(!all.NameOfType.contains(type), "the layer type {} is registered already", TypeName(type));
    all.ByName.emplace(name, std::pair(std::type_index(type), create));
    if (secondName != nullptr) {
        all.ByName.emplace(secondName, std::pair(std::type_index(type), create));
    }
    // Only the first name is stored here, so a layer created under its second name still reports
    // the first.
    all.NameOfType.emplace(type, name);
}

void UnregisterLayerClass(const std::type_info& type) noexcept
{
    CRegistry& all = registry();
    const std::lock_guard lock(all.Mutex);
    // Erasing by type rather than by name removes the second name along with the first.
    std::erase_if(all.ByName, [&](const auto& entry) { return entry.second.first == type; });
    all.NameOfType.erase(type);
}

bool IsRegisteredLayerClass(const char* name)
{
    CRegistry& all = registry();
    const std::lock_guard lock(all.Mutex);
    return all.ByName.contains(name);
}

CPtr<CBaseLayer> CreateLayer(const char* name, IMathEngine& engine)
{
    // The function is copied out and called after the lock is released: the mutex is not
    // recursive, so a layer constructor that used the registry would otherwise deadlock.
    TCreateLayerFunction create = nullptr;
    {
        CRegistry& all = registry();
        const std::lock_guard lock(all.Mutex);
        const auto found = all.ByName.find(name);
        Require(found != all.ByName.end(), "no layer class is named \"{}\"", name);
        create = found->second.second;
    }
    return create(engine);
}

std::string GetLayerClass(const CBaseLayer& layer)
{
    CRegistry& all = registry();
    const std::lock_guard lock(all.Mutex);
    // The typeid of a reference to a polymorphic object gives its dynamic type, so the most
    // derived class must itself be registered.
    const auto found = all.NameOfType.find(typeid(layer));
    Require(found != all.NameOfType.end(), "the layer type {} is not registered", TypeName(typeid(layer)));
    return found->second;
}

CLayerClassRegistration::CLayerClassRegistration(
    const char* name, const char* secondName, const std::type_info& type, TCreateLayerFunction create)
{
    // No exception may leave a static object: the module that meets a clash refuses to load instead.
    try {
        RegisterLayerClass(name, secondName, type, create);
        // Reached only if registration succeeded. A refused object thus does not unregister, by
        // type, the entries that an earlier registration made.
        registeredType = &type;
    } catch (const CException& error) {
        ReportStaticPartError(error);
    }
}

CLayerClassRegistration::~CLayerClassRegistration()
{
    if (registeredType != nullptr) {
        UnregisterLayerClass(*registeredType);
    }
}

} // namespace Lattix
