#pragma once

#include "TaskHandleLX.h"

#include <limits>

namespace Loomix {

// The order in which a pool's queued tasks start. Used under the pool lock; a cancelled handle takes itself out.
class CTaskSchedule {
public:
    // The number of tasks that wait only for a thread.
    int ReadyCount() const { return due.Count() + immediate.Count(); }
    // The task whose time comes next; null when there is none.
    const CThreadPoolTaskHandle* TimedHead() const { return timed.Head(); }

    void AddReady(CThreadPoolTaskHandle* handle) { immediate.AddLast(handle); }
    void AddTimed(CThreadPoolTaskHandle* handle);
    // Makes the tasks whose time has come ready.
    void PromoteDueTasks(std::int64_t now);
    // The first ready task, passing over those whose previous run is still going on. Null when there is none.
    CPtr<CThreadPoolTaskHandle> TakeNext();
    // The timed tasks, then the ready ones.
    void MoveAllTo(CTaskList& list);

private:
    // Earliest first; equal times in the order of queuing.
    CTaskList timed;
    // The ready queue in two pieces. In front are the tasks that came from the timed list: the last to fall due is
    // first, but those of one time stand together in the order of queuing.
    CTaskList due;
    CTaskList immediate;
    // No task in the list of due ones has a later time.
    std::int64_t latestDueTime = std::numeric_limits<std::int64_t>::min();

    CThreadPoolTaskHandle* findLastDueAt(std::int64_t time) const;
};

} // namespace Loomix
