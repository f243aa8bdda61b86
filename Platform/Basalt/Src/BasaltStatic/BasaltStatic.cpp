#include "BasaltStatic.h"

extern "C" {
// Marks the file as a module of the platform. Nothing reads it.
BSL_EXPORT int __BasaltUsed = 0;
}

namespace Bsl {

namespace {

TModuleHandle moduleInstance = nullptr;

// The loader has no entry hooks, so two static objects call them: this one is built first and destroyed last.
struct CRawHook {
    CRawHook() { RawDllMain(GetModuleOfAddress(&moduleInstance), TLoadReason::Attach); }
    ~CRawHook() { RawDllMain(moduleInstance, TLoadReason::Detach); }
};

struct CResourceModule {
    CResourceModule()
    {
        try {
            AddNotUnloadingResourceModule(GetModuleInstanceChecked(), GetModuleResources());
            Require(GetBasaltVersion() == BasaltVersion, {"BasaltStatic", 225, "Basalt has the version {}, not {}"},
                GetBasaltVersion(), BasaltVersion);
        } catch (const CException& error) {
            ReportStaticPartError(error);
        }
    }
    ~CResourceModule() { RemoveResourceModule(moduleInstance); }
};

// Built last and destroyed first, because this file is linked last.
struct CEntryHook {
    CEntryHook()
    {
        if (!DllMain(moduleInstance, TLoadReason::Attach)) {
            UnregisterModule(moduleInstance);
        }
    }
    ~CEntryHook() { DllMain(moduleInstance, TLoadReason::Detach); }
};

[[gnu::init_priority(101)]] const CRawHook rawHook;
const CResourceModule resourceModule;
const CEntryHook entryHook;

} // namespace

bool RawDllMain(TModuleHandle module, TLoadReason reason)
{
    if (reason == TLoadReason::Detach) {
        EndStaticPart();
        return true;
    }
    Require(moduleInstance == nullptr || moduleInstance == module,
        {"BasaltStatic", 28, "the module is attached under a second handle"});
    moduleInstance = module;
    BeginStaticPart();
    return true;
}

bool DllMain(TModuleHandle module, TLoadReason reason)
{
    if (reason == TLoadReason::Detach) {
        BeginStaticPart();
        UnregisterModule(module);
        return true;
    }
    RegisterModule(
        module, [] {}, OnModuleRelease);
    EndStaticPart();
    return !HasStaticPartError();
}

TModuleHandle GetModuleInstance()
{
    if (moduleInstance == nullptr) {
        moduleInstance = GetMainModule();
    }
    return moduleInstance;
}

TModuleHandle GetModuleInstanceChecked()
{
    const TModuleHandle module = GetModuleInstance();
    Require(module != nullptr, {"BasaltStatic", 49, "the module has no handle"});
    return module;
}

} // namespace Bsl
