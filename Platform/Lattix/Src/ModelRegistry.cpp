#include <Lattix/ModelRegistry.h>

#include <map>
#include <mutex>
#include <typeindex>

namespace Lattix {

using namespace Bsl;

namespace {

struct CRegistry {
    std::mutex Lock;
    std::map<std::string, TCreateModelFunction, std::less<>> CreateByName;
    std::map<std::type_index, std::string> NameByType;
};

// Built at the first registration, which may come from any module's static objects.
CRegistry& registry()
{
    static CRegistry instance;
    return instance;
}

} // namespace

CModelRegistration::CModelRegistration(const char* name, const std::type_info& type, TCreateModelFunction create) :
    type(type)
{
    CRegistry& models = registry();
    const std::scoped_lock lock(models.Lock);
    Require(!models.CreateByName.contains(name), "a model is registered as \"{}\" already", name);
    Require(!models.NameByType.contains(type), "the model class {} is registered already", TypeName(type));
    models.CreateByName.emplace(name, create);
    models.NameByType.emplace(type, name);
}

CModelRegistration::~CModelRegistration()
{
    CRegistry& models = registry();
    const std::scoped_lock lock(models.Lock);
    if (const auto found = models.NameByType.find(type); found != models.NameByType.end()) {
        models.CreateByName.erase(found->second);
        models.NameByType.erase(found);
    }
}

CPtr<IModel> CreateModel(std::string_view name)
{
    CRegistry& models = registry();
    TCreateModelFunction create = nullptr;
    {
        const std::scoped_lock lock(models.Lock);
        const auto found = models.CreateByName.find(name);
        create = found == models.CreateByName.end() ? nullptr : found->second;
    }
    return create == nullptr ? nullptr : create();
}

std::string GetModelName(const IModel* model)
{
    if (model == nullptr) {
        return {};
    }
    CRegistry& models = registry();
    const std::scoped_lock lock(models.Lock);
    const auto found = models.NameByType.find(typeid(*model));
    return found == models.NameByType.end() ? std::string() : found->second;
}

} // namespace Lattix
