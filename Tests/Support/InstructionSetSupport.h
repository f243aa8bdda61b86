#pragma once

#include "InstructionSets.h"

#include <optional>

#include <gtest/gtest.h>

// For programs that hold the module's objects.
namespace Folion {

inline void PrintTo(TInstructionSet set, std::ostream* stream)
{
    *stream << InstructionSetName(set);
}

} // namespace Folion

namespace Testing {

// A test that runs once for each instruction set that this processor has, the module's vector code held to that set
// while it runs. The set's name ends the test's name: a fault in the code of an older processor shows which set.
class CInstructionSetTest : public testing::TestWithParam<Folion::TInstructionSet> {
protected:
    void SetUp() override { limit.emplace(GetParam()); }
    void TearDown() override { limit.reset(); }

private:
    std::optional<Folion::CInstructionSetLimit> limit;
};

inline std::string InstructionSetTestName(const testing::TestParamInfo<Folion::TInstructionSet>& info)
{
    return Folion::InstructionSetName(info.param);
}

} // namespace Testing
