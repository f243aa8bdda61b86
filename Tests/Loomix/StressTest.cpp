#include "TaskSupport.h"

#include <Loomix/ThreadPoolLX.h>

#include <random>

namespace Testing {

namespace {

// A task with the books of its queuings. Each queuing ends in a run or is withdrawn by a Cancel.
struct CAccount : ITask {
    IThreadPoolTaskQueue& Queue;
    // Makes a look at the state and the action that depends on it one step, among those who queue.
    std::mutex QueuingMutex;
    CPtr<ITaskHandle> Handle;
    int Queuings = 0;
    int Runs = 0;
    std::atomic<bool> IsRunning = false;
    // Queuings that were withdrawn for certain, and calls of Cancel that may have withdrawn one during a run.
    std::atomic<int> Withdrawn = 0;
    std::atomic<int> Asked = 0;

    explicit CAccount(IThreadPoolTaskQueue& queue) : Queue(queue) {}

    void Requeue(ITaskHandle* handle, bool isTimed)
    {
        const std::lock_guard lock(QueuingMutex);
        if (const TTaskHandleState state = handle->GetState(); state != Queued && state != RunningAndQueued) {
            Queuings += isTimed ? Queue.RequeueTaskAt(handle, Queue.GetCurrentTicks() + Queuings % 2)
                                : Queue.RequeueTask(handle);
        }
    }

    bool Run(ITaskHandle* handle) override
    {
        EXPECT_FALSE(IsRunning.exchange(true)) << "two runs overlap";
        if (++Runs % 3 == 1) {
            Requeue(handle, Runs % 2 == 0);
        }
        IsRunning = false;
        return true;
    }

    bool Cancel(ITaskHandle*) override
    {
        ++Asked;
        return false;
    }
};

struct CStress {
    std::optional<CThreadPool> Holder{std::in_place};
    const CPtr<IThreadPoolTaskQueue> Queue = Holder->Create(
        {.MinThreadsCount = 2, .MaxThreadsCount = 4, .GrowQueueLength = 2, .GrowDelay = 0, .IdleTimeout = 1}, nullptr);
    std::mutex Mutex;
    std::vector<CPtr<CAccount>> Accounts;
    std::atomic<int> Steps = 0;

    // False when the pool takes no more.
    bool Add(bool isTimed)
    {
        const auto account = New<CAccount>(*Queue);
        account->Queuings = 1;
        account->Handle = isTimed ? Queue->AddTaskAt(account, Queue->GetCurrentTicks() + 1) : Queue->AddTask(account);
        const std::lock_guard lock(Mutex);
        if (account->Handle != nullptr) {
            Accounts.push_back(account);
        }
        return account->Handle != nullptr;
    }

    // The clients work on the same few tasks, the newest.
    CPtr<CAccount> Pick(unsigned age)
    {
        const std::lock_guard lock(Mutex);
        return Accounts[Accounts.size() - 1 - age % std::min<std::size_t>(Accounts.size(), 6)];
    }

    void RunClient(unsigned seed, int steps)
    {
        std::mt19937 random(seed);
        for (int step = 0; step < steps && Add(random() % 8 == 0); ++step, ++Steps) {
            for (int i = 0; i < 4; ++i) {
                const CPtr<CAccount> account = Pick(random());
                if (const unsigned choice = random() % 16; choice < 10) {
                    account->Requeue(account->Handle, choice < 2);
                } else if (choice < 15) {
                    account->Withdrawn += account->Handle->Cancel();
                } else {
                    account->Handle->Wait();
                }
            }
        }
    }

    std::vector<std::jthread> StartClients(unsigned seed, int steps)
    {
        std::vector<std::jthread> clients;
        for (unsigned i = 0; i < 4; ++i) {
            clients.emplace_back(&CStress::RunClient, this, seed * 4 + i, steps);
        }
        return clients;
    }

    bool IsQuiet() const
    {
        return std::ranges::all_of(Accounts, [](const CPtr<CAccount>& account) {
            const TTaskHandleState state = account->Handle->GetState();
            return state == Idle || state == Cancelled;
        });
    }

    // The pool's own cancelling withdraws a queuing without the task or a client hearing of it.
    void CloseAccounts(bool wasCutShort)
    {
        EXPECT_TRUE(IsQuiet());
        for (const CPtr<CAccount>& account : Accounts) {
            const int unexplained = account->Queuings - account->Runs - account->Withdrawn;
            EXPECT_GE(unexplained, 0);
            EXPECT_LE(unexplained, account->Asked + (wasCutShort && account->Handle->GetState() == Cancelled));
            account->Handle = nullptr;
        }
        EXPECT_EQ(Queue->RefCount(), 1);
    }
};

} // namespace

TEST(PoolStress, EveryQueuingThatIsNotCancelledRunsOnce)
{
    CStress stress;
    stress.StartClients(0, 500).clear();
    EXPECT_TRUE(Eventually([&] { return stress.IsQuiet(); }));
    stress.Holder.reset();
    EXPECT_EQ(stress.Accounts.size(), 2000u);
    stress.CloseAccounts(false);
}

TEST(PoolStress, DestroyedUnderLoadThePoolLosesNoTaskAndNoWaiter)
{
    for (int round = 0; round < 20; ++round) {
        CStress stress;
        auto clients = stress.StartClients(round, std::numeric_limits<int>::max());
        EXPECT_TRUE(Eventually([&] { return stress.Steps >= 10 * round; }));
        stress.Holder.reset();
        clients.clear();
        stress.CloseAccounts(true);
    }
}

} // namespace Testing
