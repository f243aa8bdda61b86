/*
 * Guards the optional event: Create refuses an open one, openEvent a closed one.
 */
#include "ManualEvent.h"

namespace Loomix {

void CManualEvent::Create()
{
    Require(!IsOpen(), "the event has been created already");
    event.emplace();
}

CEvent& CManualEvent::openEvent()
{
    Require(IsOpen(), "the event is closed");
    return *event;
}

} // namespace Loomix
