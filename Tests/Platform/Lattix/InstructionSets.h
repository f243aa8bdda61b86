#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Testing {

// A test that runs once for each instruction set that the vector kernels are built for and this processor runs, with
// the kernels' choice held to that set while it runs. The set's name ends the test's name: a fault in the kernels of
// an older processor shows which ones.
class CInstructionSetTest : public testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override;
    void TearDown() override;
};

std::vector<std::int64_t> RunnableInstructionSets();
std::string InstructionSetTestName(const testing::TestParamInfo<std::int64_t>& info);

} // namespace Testing
