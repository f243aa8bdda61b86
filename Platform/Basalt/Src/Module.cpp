/*
 * Loads shared libraries through the dynamic loader and keeps a registry of the modules that have
 * started. LoadModule opens a library and then checks whether it has entered the registry, which
 * RegisterModule does once the module's own callback has returned. ReleaseModules runs the release
 * callbacks, the latest module first. The static part functions keep a nesting depth for each
 * thread; inside a static part no memory manager is current, and reported errors are noted instead
 * of thrown on.
 */
#include "CurrentManager.h"
#include "NativePath.h"

#include <Basalt/FileSystem.h>
#include <Basalt/Module.h>

#include <filesystem>
#include <mutex>

#include <dlfcn.h>
#include <link.h>

namespace Bsl {

namespace {

struct CRegisteredModule {
    TModuleHandle Handle;
    TModuleCallback OnRelease;
    // Taken at the load: the loader may know only a relative path, and the working folder may change.
    std::wstring Path;
};

std::mutex modulesMutex;
// In the order of registration; guarded by modulesMutex.
std::vector<CRegisteredModule> modules;

struct CStaticPart {
    int Depth;
    bool HasError;
    IMemoryManager* CallersManager;
};

thread_local CStaticPart staticPart{};

// A copy, so that callers run callbacks and search without the lock. A callback that registers or
// removes a module would otherwise block on the mutex its own thread holds.
std::vector<CRegisteredModule> registeredModules()
{
    const std::lock_guard lock(modulesMutex);
    return modules;
}

CUnicodeString pathKnownToLoader(TModuleHandle module)
{
    // In glibc a module handle points to a link_map. Its name is empty for the main program, whose
    // path then comes from /proc/self/exe.
    const std::string_view name = static_cast<const link_map*>(module)->l_name;
    std::error_code ignored;
    return name.empty() ? FromUtf8(std::filesystem::read_symlink("/proc/self/exe", ignored).native())
                        : FileSystem::MakeFullPath(FromUtf8(name));
}

} // namespace

int GetBasaltVersion()
{
    return BasaltVersion;
}

TModuleHandle GetModuleOfAddress(const void* address)
{
    Dl_info info;
    TModuleHandle module = nullptr;
    // The link_map address is the value that dlopen returns, so the result can be compared with
    // registered handles.
    return dladdr1(address, &info, &module, RTLD_DL_LINKMAP) != 0 ? module : nullptr;
}

TModuleHandle GetMainModule()
{
    return dlopen(nullptr, RTLD_LAZY);
}

CUnicodeString FileSystem::GetModuleFileNameW(TModuleHandle module)
{
    Require(module != nullptr, "the module handle is null");
    const std::vector<CRegisteredModule> known = registeredModules();
    const auto found = std::ranges::find(known, module, &CRegisteredModule::Handle);
    return found != known.end() ? CUnicodeString(found->Path) : pathKnownToLoader(module);
}

TModuleHandle LoadModule(std::wstring_view path)
{
    const TModuleHandle module = dlopen(NativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        throw CFileError(path, ELIBACC, Format("load ({})", {dlerror()}));
    }
    // The dynamic loader cannot be told no, so a module refuses by staying out of the registry.
    if (!IsModuleRegistered(module)) {
        FreeModule(module);
        throw CFileError(path, ELIBBAD, "start the module");
    }
    return module;
}

void FreeModule(TModuleHandle module) noexcept
{
    dlclose(module);
}

void RegisterModule(TModuleHandle module, TModuleCallback onRegister, TModuleCallback onRelease)
{
    // The entry is built before the callback and added after it, so an exception from either keeps
    // the module out of the registry. The callback runs without the lock and may query the
    // registry.
    CRegisteredModule entry{module, onRelease, std::wstring(FileSystem::GetModuleFileNameW(module))};
    onRegister();
    const std::lock_guard lock(modulesMutex);
    modules.push_back(std::move(entry));
}

void UnregisterModule(TModuleHandle module) noexcept
{
    const std::lock_guard lock(modulesMutex);
    std::erase_if(modules, [module](const CRegisteredModule& entry) { return entry.Handle == module; });
}

bool IsModuleRegistered(TModuleHandle module)
{
    const std::lock_guard lock(modulesMutex);
    return std::ranges::count(modules, module, &CRegisteredModule::Handle) != 0;
}

void ReleaseModules()
{
    const std::vector<CRegisteredModule> known = registeredModules();
    // Backwards, so that a module goes before those registered ahead of it, which it may use.
    std::for_each(known.rbegin(), known.rend(), [](const CRegisteredModule& module) { module.OnRelease(); });
}

void BeginStaticPart() noexcept
{
    // Static parts nest: for the depths 0, 1, 2, 1, 0 the manager is taken away at the first step
    // and put back at the last. In between, Allocate falls back to the global operator new.
    if (staticPart.Depth++ == 0) {
        staticPart.HasError = false;
        staticPart.CallersManager = ExchangeCurrentManager(nullptr);
    }
}

void EndStaticPart() noexcept
{
    // An end without a beginning changes nothing.
    if (staticPart.Depth > 0 && --staticPart.Depth == 0) {
        ExchangeCurrentManager(staticPart.CallersManager);
    }
}

bool HasStaticPartError() noexcept
{
    // The flag survives EndStaticPart, until the next outermost BeginStaticPart on this thread.
    return staticPart.HasError;
}

void ReportStaticPartError(const std::exception& error)
{
    if (staticPart.Depth == 0) {
        // Throws the exception now being handled once more, so this function must be called from a
        // catch block.
        throw;
    }
    staticPart.HasError = true;
    Warning(error);
}

} // namespace Bsl
