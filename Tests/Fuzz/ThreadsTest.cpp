/*
 * Runs eight threads that repeatedly load, evaluate and release the same collection, and expects
 * the answers that a single thread got beforehand. The reference is shared among them to supply
 * the names.
 */
#include "AllKinds.h"

#include <thread>

namespace Testing {

namespace {

// Each thread's manager reads its own copy of the collection; a model is evaluated on its thread alone.
TEST(Threads, EightManagersLoadEvaluateAndReleaseEveryKindAlike)
{
    const std::string bytes = AllKindsBytes();
    CClassifiersCollection reference;
    LoadCollection(bytes, reference);
    const CPatternsFolder patterns;
    WriteFile(patterns / L"AllKinds.clc", bytes);
    const CAnswers expected = ManagerAnswers(L"AllKinds", reference);
    CClassifiersManager::ReleaseObject();
    ASSERT_FALSE(expected.empty());

    constexpr int threadsCount = 8;
    constexpr int rounds = 4;
    // Sized in advance, so threads write to separate elements and nothing is reallocated: thread 2
    // in round 1 writes element 9.
    std::vector<CAnswers> answers(threadsCount * rounds);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadsCount; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < rounds; ++round) {
                answers[thread * rounds + round] = ManagerAnswers(L"AllKinds", reference);
                // Releasing after each round makes the next one start with a new manager.
                CClassifiersManager::ReleaseObject();
            }
        });
    }
    // All threads must be joined before their answers are read.
    std::ranges::for_each(threads, [](std::thread& thread) { thread.join(); });
    for (const CAnswers& threadAnswers : answers) {
        EXPECT_EQ(threadAnswers, expected);
    }
}

} // namespace

} // namespace Testing
