#pragma once

#include <Basalt/Module.h>

// The frame of a module. Every module links its own hidden copy, after all its other objects.
namespace Bsl {

enum class TLoadReason { Attach, Detach };

// Runs before the module's static objects are built, and after they are destroyed.
bool RawDllMain(TModuleHandle module, TLoadReason reason);
// Runs after the module's static objects are built, and before they are destroyed. False refuses the load.
bool DllMain(TModuleHandle module, TLoadReason reason);

// This module's handle; the main program's before the module has been attached.
TModuleHandle GetModuleInstance();
TModuleHandle GetModuleInstanceChecked();

// The two things that each module defines for its frame.
void OnModuleRelease();
CModuleResources GetModuleResources();

} // namespace Bsl
