#include <Loomix/TaskLX.h>

namespace Loomix {

// These anchor the interfaces' virtual tables in the module, so that it never binds to the copies of a caller's
// library.
ITask::~ITask() = default;
ITaskHandle::~ITaskHandle() = default;
IThreadPoolTaskQueue::~IThreadPoolTaskQueue() = default;

} // namespace Loomix
