/*
 * Orders a pool's queued handles in three lists. A handle with a time is sorted into the timed
 * list, moves to the due list once that time has come, and is handed out from there ahead of the
 * immediate list. The lists have no lock of their own.
 */
#include "TaskScheduleLX.h"

#include <algorithm>

namespace Loomix {

namespace {

// A null position is the front of the list.
void insertAfter(CTaskList& list, CThreadPoolTaskHandle* position, CThreadPoolTaskHandle* handle)
{
    if (position == nullptr) {
        list.AddFirst(handle);
    } else {
        CTaskList::InsertAfter(position, handle);
    }
}

} // namespace

void CTaskSchedule::AddTimed(CThreadPoolTaskHandle* handle)
{
    CThreadPoolTaskHandle* position = timed.Tail();
    // The search stops at an equal time, so equals keep the order of queuing: in 10, 20, 30 a new
    // 20 goes behind the old one.
    while (position != nullptr && position->DueTime() > handle->DueTime()) {
        position = position->Prev();
    }
    insertAfter(timed, position, handle);
}

void CTaskSchedule::PromoteDueTasks(std::int64_t now)
{
    CThreadPoolTaskHandle* previous = nullptr;
    while (!timed.IsEmpty() && timed.Head()->DueTime() <= now) {
        const CPtr<CThreadPoolTaskHandle> handle = CTaskList::Remove(timed.Head());
        const std::int64_t time = handle->DueTime();
        // A time not yet in the list goes to the front: 10a, 10b and 20 become 20, 10a, 10b.
        insertAfter(due, previous != nullptr && previous->DueTime() == time ? previous : findLastDueAt(time), handle);
        latestDueTime = std::max(latestDueTime, time);
        previous = handle;
    }
}

// Only a task that was queued when its time had come already can have such a predecessor.
CThreadPoolTaskHandle* CTaskSchedule::findLastDueAt(std::int64_t time) const
{
    // The bound is not lowered when tasks leave; it only spares a search.
    if (due.IsEmpty() || time > latestDueTime) {
        return nullptr;
    }
    if (due.Tail()->DueTime() == time) {
        return due.Tail();
    }
    // The tail is ruled out above, so Next is not null here.
    for (CThreadPoolTaskHandle* handle = due.Head(); handle != due.Tail(); handle = handle->Next()) {
        if (handle->DueTime() == time && handle->Next()->DueTime() != time) {
            return handle;
        }
    }
    return nullptr;
}

CPtr<CThreadPoolTaskHandle> CTaskSchedule::TakeNext()
{
    for (const CTaskList* list : {&due, &immediate}) {
        for (CThreadPoolTaskHandle* handle = list->Head(); handle != nullptr; handle = handle->Next()) {
            if (handle->GetState() == TTaskHandleState::Queued) {
                return CTaskList::Remove(handle);
            }
        }
    }
    return nullptr;
}

void CTaskSchedule::MoveAllTo(CTaskList& list)
{
    list.AppendAll(timed);
    list.AppendAll(due);
    list.AppendAll(immediate);
}

} // namespace Loomix
