#pragma once

#include <Image/CoordinatesConverter.h>

namespace Image {

// The target is the source's part from the offset on, with `From` pixels becoming `To`; then x and y may be exchanged.
struct CLinearMap {
    CPoint Offset = {};
    CSize From = {1, 1};
    CSize To = {1, 1};
    bool IsTransposing = false;
};

// Along a side of 0 the coordinates stay as they are.
CLinearMap ScalingMap(CSize source, CSize target);
// Does nothing for a null converter.
void AppendMap(ICompoundCoordinatesConverter* converter, const CLinearMap& map);

} // namespace Image
