/*
 * Reads one optimization switch from the setup through a cached, constant-initialized object.
 */
#include "SetupSwitches.h"

#include <Basalt/Setup.h>

namespace Folion {

namespace {

constinit const Bsl::CCacheSetup<bool> isSseProhibited(
    L"Folion.Classification\\Optimization", L"Final.IsSseProhibited");

} // namespace

bool IsSseProhibited()
{
    return isSseProhibited.Get();
}

} // namespace Folion
