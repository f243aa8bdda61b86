#include "InstructionSets.h"

#include <hwy/targets.h>

namespace Testing {

// The kernels choose their set afresh at their next call once the supported sets change.
void CInstructionSetTest::SetUp()
{
    hwy::SetSupportedTargetsForTest(GetParam());
}

void CInstructionSetTest::TearDown()
{
    hwy::SetSupportedTargetsForTest(0);
}

std::vector<std::int64_t> RunnableInstructionSets()
{
    return hwy::SupportedAndGeneratedTargets();
}

std::string InstructionSetTestName(const testing::TestParamInfo<std::int64_t>& info)
{
    return hwy::TargetName(info.param);
}

} // namespace Testing
