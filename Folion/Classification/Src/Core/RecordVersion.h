#pragma once

#include <Folion/Objects/Foundation.h>

namespace Folion {

// The version of a record whose reader takes every version that is not negative: a higher one reads like the current
// one, or the reader judges it. A negative one raises ERR_BAD_ARCHIVE.
inline int SerializeRecordVersion(CArchive& archive, int current)
{
    const int version = archive.SerializeAnyVersion(current);
    archive.Check(version >= 0, "the version {} is negative", version);
    return version;
}

// The version of a record whose reader refuses only a version above the current one: a negative one passes, for the
// reader to take like its oldest.
inline int SerializeVersionUpTo(CArchive& archive, int current)
{
    const int version = archive.SerializeAnyVersion(current);
    archive.Check(version <= current, "the version {} is above {}", version, current);
    return version;
}

} // namespace Folion
