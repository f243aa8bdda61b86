#pragma once

#include "TaskSupport.h"
#include "ThreadPoolImplLX.h"

namespace Testing {

// A pool whose clock the test may take over.
struct CTestPool : CThreadPoolImpl {
    // 0 stands for the real clock.
    std::atomic<std::int64_t> Now = 0;
    mutable std::atomic<int> ClockReadings = 0;

    using CThreadPoolImpl::CThreadPoolImpl;

    std::int64_t GetCurrentTicks() const override
    {
        ++ClockReadings;
        return Now != 0 ? Now.load() : CThreadPoolImpl::GetCurrentTicks();
    }
};

class CPoolFixture : public testing::Test {
protected:
    CPtr<CTestPool> pool;
    // The letters of the tasks that have run; for pools of one thread.
    std::string order;

    void start(const CThreadPoolParams& params = {}, std::int64_t now = 0, IThreadPoolListener* listener = nullptr)
    {
        pool = New<CTestPool>(params, listener);
        pool->Now = now;
        pool->Start();
    }

    CPtr<ITask> writing(char letter)
    {
        return New<CTask>([this, letter](ITaskHandle*) {
            order += letter;
            return true;
        });
    }

    void drain()
    {
        pool->RequestStop();
        EXPECT_TRUE(pool->WaitForStop());
    }

    void TearDown() override
    {
        if (pool != nullptr) {
            pool->CancelAll();
            EXPECT_TRUE(pool->WaitForStop());
            EXPECT_EQ(pool->RefCount(), 1) << "a thread or a handle has outlived the test";
        }
    }
};

} // namespace Testing
