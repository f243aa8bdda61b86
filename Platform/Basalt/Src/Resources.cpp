/*
 * Keeps the resource callbacks of each module and finds resources by type and message texts by
 * name. One mutex guards the table and is held while the callbacks run, so a module cannot be
 * removed in the middle of a call, and a callback must not call back into these functions.
 */
#include <Basalt/Module.h>

#include <map>
#include <mutex>

namespace Bsl {

namespace {

constexpr std::pair<std::wstring_view, const wchar_t*> OwnMessages[] = {
    {L"ERR_BAD_ARCHIVE", L"The archive %0 is damaged."},
    {L"ERR_BAD_ARCHIVE_VERSION", L"The archive %0 has an unsupported version."},
    {L"ERR_BAD_XML", L"The file %0 is not a well-formed XML document."},
    {L"ERR_CANNOT_START_THREAD", L"A thread cannot be started (error %0)."},
};

std::mutex resourcesMutex;
std::map<TModuleHandle, CModuleResources> resourceModules;

} // namespace

void AddNotUnloadingResourceModule(TModuleHandle module, const CModuleResources& resources)
{
    const std::lock_guard lock(resourcesMutex);
    // A module added again gets its callbacks replaced.
    resourceModules[module] = resources;
}

void RemoveResourceModule(TModuleHandle module) noexcept
{
    const std::lock_guard lock(resourcesMutex);
    resourceModules.erase(module);
}

std::string FindModuleResource(TModuleHandle module, std::wstring_view type)
{
    const std::lock_guard lock(resourcesMutex);
    const auto found = resourceModules.find(module);
    if (found == resourceModules.end() || found->second.FindResource == nullptr) {
        return {};
    }
    return std::string(found->second.FindResource(type));
}

std::wstring CMessage::Text() const
{
    // The library's own messages are searched first, so no module can replace them; being
    // constant, they need no lock.
    for (const auto& [ownName, text] : OwnMessages) {
        if (ownName == name) {
            return text;
        }
    }
    const std::lock_guard lock(resourcesMutex);
    for (const auto& [module, resources] : resourceModules) {
        // An ID of 0 or a null text means that this module lacks the message, and the search goes
        // on with the next.
        const int id = resources.GetResourceID == nullptr ? 0 : resources.GetResourceID(name);
        if (const wchar_t* text = id == 0 ? nullptr : resources.LoadString(id)) {
            return text;
        }
    }
    return name;
}

} // namespace Bsl
