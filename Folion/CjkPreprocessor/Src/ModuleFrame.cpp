// What the module gives its frame: it keeps nothing to release and carries no resources.

#include "BasaltStatic.h"

Bsl::CModuleResources Bsl::GetModuleResources()
{
    return {};
}

void Bsl::OnModuleRelease() {}
