#include "Harness.h"
#include "TestSupport.h"

#include <filesystem>

namespace Testing {

namespace {

using namespace Folion::Fuzzing;

struct CFuzzer {
    const char* Name;
    void (*Run)(CInputBytes);
};

const CFuzzer fuzzers[] = {{"FuzzCollection", FuzzCollection}, {"FuzzXmlModel", FuzzXmlModel},
    {"FuzzNetwork", FuzzNetwork}, {"FuzzFormula", FuzzFormula}};

// Every seed of a fuzzer runs through it as the fuzzer would run it: whatever it finds is a failure here.
TEST(FuzzSeeds, RunCleanly)
{
    for (const CFuzzer& fuzzer : fuzzers) {
        const std::filesystem::path folder = std::filesystem::path(FOLION_FUZZ_SEEDS_DIR) / fuzzer.Name;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = ReadFile(FromUtf8(entry.path().string()));
            EXPECT_NO_THROW(fuzzer.Run({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
            ++count;
        }
        EXPECT_GT(count, 0) << fuzzer.Name;
    }
}

} // namespace

} // namespace Testing
