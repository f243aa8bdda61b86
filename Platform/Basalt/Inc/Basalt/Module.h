#pragma once

#include <Basalt/Errors.h>

#include <string_view>

// The registry of the platform's modules: shared libraries that are linked or opened with dlopen.
namespace Bsl {

inline constexpr int BasaltVersion = 12014;
// The version of the library that is loaded, which a module compares with the one it was built for.
BSL_EXPORT int GetBasaltVersion();

// The dynamic loader's handle, as dlopen returns it.
using TModuleHandle = void*;

// The shared library or program that holds the address; null when there is none.
BSL_EXPORT TModuleHandle GetModuleOfAddress(const void* address);
BSL_EXPORT TModuleHandle GetMainModule();

// Opens a module. One that cannot be opened, or that refuses the load, is closed again and raises a CFileError.
BSL_EXPORT TModuleHandle LoadModule(std::wstring_view path);
BSL_EXPORT void FreeModule(TModuleHandle module) noexcept;

using TModuleCallback = void (*)();

// The first callback runs at once. The second runs at every ReleaseModules.
BSL_EXPORT void RegisterModule(TModuleHandle module, TModuleCallback onRegister, TModuleCallback onRelease);
BSL_EXPORT void UnregisterModule(TModuleHandle module) noexcept;
BSL_EXPORT bool IsModuleRegistered(TModuleHandle module);
// Lets every module free what it keeps for the calling thread and for the process, the last loaded first.
// No other thread may be using or unloading a module meanwhile. The modules stay usable.
BSL_EXPORT void ReleaseModules();

// The static part is the time in which a module builds or destroys its static objects. They come from the default
// allocation, and since no exception can pass the loader, their errors are recorded instead.
BSL_EXPORT void BeginStaticPart() noexcept;
BSL_EXPORT void EndStaticPart() noexcept;
// Whether the calling thread's latest static part met an error.
BSL_EXPORT bool HasStaticPartError() noexcept;
// For a catch block: inside a static part the error is recorded and reported as a warning, outside it is rethrown.
BSL_EXPORT void ReportStaticPartError(const std::exception& error);

// The read-only data that a module carries for the platform.
struct CModuleResources {
    // The id of the message's text; 0 when the module has no such message.
    int (*GetResourceID)(const wchar_t* messageName) = nullptr;
    // Null for an unknown id.
    const wchar_t* (*LoadString)(int id) = nullptr;
    // Empty for an unknown type.
    std::string_view (*FindResource)(std::wstring_view type) = nullptr;
};

// Message texts are looked up in the resource modules. The module stays loaded until it removes itself.
BSL_EXPORT void AddNotUnloadingResourceModule(TModuleHandle module, const CModuleResources& resources);
BSL_EXPORT void RemoveResourceModule(TModuleHandle module) noexcept;
// The module's resource of the named type; empty when it has none.
BSL_EXPORT std::string FindModuleResource(TModuleHandle module, std::wstring_view type);

} // namespace Bsl
