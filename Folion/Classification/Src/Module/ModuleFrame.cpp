// What the module gives its frame, which runs at load and unload: see BasaltStatic.h.

#include "BasaltStatic.h"
#include "MathEngineRelease.h"
#include "MessageTable.h"

#include <Folion/Core/Messages.h>
#include <Folion/Module/ClassifiersManager.h>

#include <cfenv>

namespace {

// The modules of the platform that a host may load on demand for this one.
constexpr std::string_view DelayLoadProfile = R"(<Profiles>
    <Profile>
        <Module Name="Folion.ObjectsExtraction"/>
        <Module Name="Image.Services.Core"/>
        <Module Name="Image.Services.Converters"/>
        <Module Name="Image.Services.Transforms"/>
    </Profile>
</Profiles>
)";

std::string_view findResource(std::wstring_view type)
{
    return type == L"DELAY_LOAD" ? DelayLoadProfile : std::string_view();
}

} // namespace

Bsl::CModuleResources Bsl::GetModuleResources()
{
    return {GetResourceID, Folion::LoadMessageText, findResource};
}

void Bsl::OnModuleRelease()
{
    // No flags raised, every exception masked, rounding to nearest, denormal numbers kept.
    std::fesetenv(FE_DFL_ENV);
    Folion::CClassifiersManager::ReleaseObject();
    Folion::DestroyGpuMathEngine();
}
