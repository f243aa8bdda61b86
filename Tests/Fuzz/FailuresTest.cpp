/*
 * Makes loads run out of memory and saves run out of file space, then checks what is left behind.
 * A failed load must free every block, and a failed or killed save must leave the previous file
 * readable and unchanged.
 */
#include "AllKinds.h"

#include <csignal>

#include <sys/resource.h>

namespace Testing {

namespace {

TEST(FailingMemory, AnyAllocationOfALoadMayFailWithoutALeak)
{
    const std::string bytes = AllKindsBytes();
    // Each pass refuses one allocation, a later one each time, until a load gets through. If a
    // load makes 250 allocations, passes 0 to 249 throw and pass 250 ends the loop.
    for (int failing = 0;; ++failing) {
        CFailingManager manager;
        manager.FailingAllocation = failing;
        bool isThrown = false;
        {
            const CMemoryManagerSwitcher switcher(&manager);
            try {
                CClassifiersCollection collection;
                LoadCollection(bytes, collection);
            } catch (const std::bad_alloc&) {
                isThrown = true;
            }
        }
        ASSERT_EQ(manager.BlocksInUse, 0) << "failing at the allocation " << failing;
        if (!isThrown) {
            // The load is done before the refused allocation, which nobody may swallow.
            ASSERT_LE(manager.Allocations, failing);
            // Shows that the refusals really reached the load: had it bypassed the manager, pass 0
            // would have succeeded at once.
            EXPECT_GT(failing, 100);
            break;
        }
    }
}

// The file may grow up to the limit. A write beyond it fails, or, unless the signal is ignored, kills the process.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t size)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered. A process without privileges can't raise a lowered hard
        // limit, so the destructor could not restore it.
        const rlimit limit{size, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }

private:
    rlimit old{};
};

class FailedSaves : public testing::Test {
protected:
    const CTempFolder folder;
    // Initialized from folder, which must therefore be declared first.
    const CUnicodeString path = folder / L"Models.clc";
    CClassifiersCollection collection;
    std::string old;

    void SetUp() override
    {
        LoadCollection(AllKindsBytes(), collection);
        collection.SaveToFile(path);
        old = ReadFile(path);
    }

    void expectOldFile() const
    {
        EXPECT_EQ(ReadFile(path), old);
        CClassifiersCollection reread;
        ASSERT_TRUE(reread.LoadFromFile(path));
        EXPECT_EQ(Fuzzing::EvaluateAll(reread), Fuzzing::EvaluateAll(collection));
    }
};

TEST_F(FailedSaves, OfAnInvalidModelLeaveTheOldFile)
{
    // The invalid model stays in the collection, so the comparison in expectOldFile holds only if
    // it adds no answers.
    collection.Add(new CImageClassifier());
    EXPECT_ERROR(BadArchive, collection.SaveToFile(path));
    expectOldFile();
    EXPECT_EQ(folder.List(), std::vector<std::string>{"Models.clc"});
}

TEST_F(FailedSaves, OnAFullDiskLeaveTheOldFile)
{
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    {
        // Half the old size is too little for the same collection. The inner scope lifts the limit
        // before the signal gets its former handler back.
        const CFileSizeLimit limit(old.size() / 2);
        EXPECT_ERROR("FileError", collection.SaveToFile(path));
    }
    std::signal(SIGXFSZ, handler);
    expectOldFile();
    EXPECT_EQ(folder.List(), std::vector<std::string>{"Models.clc"});
}

// What the killed process leaves beside the file is not read as the file.
TEST_F(FailedSaves, ThatAreKilledLeaveTheOldFile)
{
    // The statement runs in a child process, so neither the limit nor the signal touches the test.
    // Should the save succeed, exit(0) ends the child in a way that doesn't match the expected
    // signal.
    EXPECT_EXIT(
        {
            const CFileSizeLimit limit(old.size() / 2);
            collection.SaveToFile(path);
            std::exit(0);
        },
        testing::KilledBySignal(SIGXFSZ), "");
    expectOldFile();
}

} // namespace

} // namespace Testing
