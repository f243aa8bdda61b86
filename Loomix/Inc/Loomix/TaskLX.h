#pragma once

#include <Basalt/Object.h>

#include <cstdint>

namespace Loomix {

struct ITaskHandle;

// A piece of work that a caller gives to a pool. Both operations are called with no lock held, so they may use the
// queue and any handle. A foundation error or std::bad_alloc that leaves them is reported as a warning and counts as
// false; they must throw nothing else.
struct BSL_EXPORT ITask : virtual Bsl::IObject {
    ~ITask() override;

    // Called on a pool thread. True when the task is done, false when it failed or gave up.
    virtual bool Run(ITaskHandle* handle) = 0;
    // Asks a run to stop. Called on any thread, while Run goes on or after it. The result means what the task likes.
    virtual bool Cancel(ITaskHandle* handle) = 0;
};

// Where a handle stands, as GetState tells it. The numbers are fixed.
enum class TTaskHandleState : std::int32_t {
    Queued = 0,
    Running = 1,
    // Runs once more after the current run.
    RunningAndQueued = 2,
    // Taken off the queue, or the last run returned false.
    Cancelled = 3,
    // Not queued yet, or the last run returned true.
    Idle = 4
};

// A task's place in its pool, for any number of threads. It keeps the task alive and stays usable after the pool has
// stopped. The runs of one handle never overlap.
struct BSL_EXPORT ITaskHandle : virtual Bsl::IObject {
    ~ITaskHandle() override;

    virtual TTaskHandleState GetState() const = 0;
    // A queued task is taken off the queue without being asked, and the result is true. In every other state the
    // result is that of ITask::Cancel, and a queuing made during the current run is withdrawn. Does not wait.
    virtual bool Cancel() = 0;
    // Returns when the state is neither Queued nor Running, which includes a running task being queued again.
    virtual void Wait() = 0;
};

// The queue of a thread pool, for any number of threads. Once the pool is stopping, it refuses work with null or false.
// A null task and a handle that is null or of another pool are internal errors.
struct BSL_EXPORT IThreadPoolTaskQueue : virtual Bsl::IObject {
    ~IThreadPoolTaskQueue() override;

    // Tasks start in the order in which they were added.
    virtual Bsl::CPtr<ITaskHandle> AddTask(const Bsl::CPtr<ITask>& task) = 0;
    // At the time, the task goes ahead of all that are waiting for a thread, except those due at the very same time.
    virtual Bsl::CPtr<ITaskHandle> AddTaskAt(const Bsl::CPtr<ITask>& task, std::int64_t time) = 0;
    // An internal error for a handle that is queued already.
    virtual bool RequeueTask(ITaskHandle* handle) = 0;
    // A handle that is queued already moves to the new time. A time below 1 is an internal error.
    virtual bool RequeueTaskAt(ITaskHandle* handle, std::int64_t time) = 0;
    // The clock of those times, in milliseconds.
    virtual std::int64_t GetCurrentTicks() const = 0;
};

} // namespace Loomix
