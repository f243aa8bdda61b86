#include "Harness.h"

namespace Folion::Fuzzing {

void FuzzCollection(CInputBytes bytes)
{
    CClassifiersCollection collection;
    bool isRead = false;
    IgnoringFoundationErrors([&] {
        CMemoryFile file({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, L"input.clc");
        CArchive archive(file, CArchive::TDirection::Loading);
        archive >> collection;
        isRead = true;
    });
    if (isRead) {
        ExerciseCollection(collection);
    }
}

} // namespace Folion::Fuzzing
