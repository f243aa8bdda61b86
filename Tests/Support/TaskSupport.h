#pragma once

#include "ThreadSupport.h"

#include <Basalt/Synchronization.h>
#include <Loomix/TaskLX.h>

namespace Testing {

using namespace Loomix;
using enum TTaskHandleState;

// A task that counts its calls and runs a function.
struct CTask : ITask {
    std::function<bool(ITaskHandle*)> OnRun;
    std::function<bool()> OnCancel = [] { return false; };
    std::atomic<int> Runs = 0;
    std::atomic<int> Cancels = 0;

    explicit CTask(std::function<bool(ITaskHandle*)> onRun = [](ITaskHandle*) { return true; }) :
        OnRun(std::move(onRun))
    {}

    bool Run(ITaskHandle* handle) override
    {
        ++Runs;
        return OnRun(handle);
    }
    bool Cancel(ITaskHandle*) override
    {
        ++Cancels;
        return OnCancel();
    }
};

// A task that holds its thread until it is opened, and then succeeds, or until it is cancelled, and then fails.
struct CGate : CTask {
    CEvent Entered;
    CEvent Open;

    CGate()
    {
        OnRun = [this](ITaskHandle*) {
            Entered.Set();
            Open.Wait();
            return Cancels == 0;
        };
        OnCancel = [this] {
            Open.Set();
            return true;
        };
    }
};

struct CRunningGate {
    CPtr<CGate> Task = New<CGate>();
    CPtr<ITaskHandle> Handle;

    // Returns when the gate holds a thread of the pool.
    explicit CRunningGate(IThreadPoolTaskQueue& queue) : Handle(queue.AddTask(Task)) { Task->Entered.Wait(); }

    void Open() const { Task->Open.Set(); }
};

inline TTaskHandleState StateAfterWait(ITaskHandle* handle)
{
    handle->Wait();
    return handle->GetState();
}

// A time that no test lives to see.
inline constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();

} // namespace Testing
