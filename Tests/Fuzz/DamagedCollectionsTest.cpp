#include "AllKinds.h"

namespace Testing {

namespace {

// Loads the bytes. Only a foundation error may stop the load; what the models of a damaged file do when they run is
// for the fuzzers to see.
void expectLoadsOrFoundationError(const std::string& bytes, const std::string& what)
{
    try {
        CClassifiersCollection collection;
        LoadCollection(bytes, collection);
    } catch (const CException&) {
    } catch (const std::exception& error) {
        ADD_FAILURE() << what << ": " << error.what();
    }
}

TEST(DamagedCollections, EachPrefixAndEachChangedByteLoadsOrRaisesAFoundationError)
{
    const std::string good = AllKindsBytes();
    CClassifiersCollection reference;
    LoadCollection(good, reference);
    const CPatternsFolder patterns;
    WriteFile(patterns / L"Good.clc", good);
    const CAnswers expected = ManagerAnswers(L"Good", reference);
    ASSERT_FALSE(expected.empty());

    for (std::size_t size = 0; size < good.size(); ++size) {
        expectLoadsOrFoundationError(good.substr(0, size), "the prefix of " + std::to_string(size) + " bytes");
    }
    // The top bit turns a count or a size huge or negative, and a number into another.
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string damaged = good;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x80);
        expectLoadsOrFoundationError(damaged, "the byte " + std::to_string(at) + " changed");
    }
}

// After a file fails to load, the manager reads it again at the next request, and serves other collections as
// before.
TEST(DamagedCollections, LeaveTheManagerAsItWas)
{
    const std::string good = AllKindsBytes();
    CClassifiersCollection reference;
    LoadCollection(good, reference);
    const CPatternsFolder patterns;
    WriteFile(patterns / L"Good.clc", good);
    const CAnswers expected = ManagerAnswers(L"Good", reference);

    int failures = 0;
    for (std::size_t size = 0; size < good.size(); size += 97) {
        WriteFile(patterns / L"Damaged.clc", good.substr(0, size) + std::string(size % 3, '\xff'));
        try {
            ManagerAnswers(L"Damaged", reference);
            continue;
        } catch (const CException&) {
            ++failures;
        }
        EXPECT_EQ(ManagerAnswers(L"Good", reference), expected) << size;
        WriteFile(patterns / L"Damaged.clc", good);
        EXPECT_EQ(ManagerAnswers(L"Damaged", reference), expected) << size;
        CClassifiersManager::ReleaseObject();
    }
    EXPECT_GT(failures, 10);
}

} // namespace

} // namespace Testing
