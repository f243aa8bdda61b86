#pragma once

#include <Basalt/Export.h>

#include <algorithm>
#include <cstdint>

namespace Bsl {

// A pixel position, the y axis pointing down.
struct BSL_EXPORT CPoint {
    int X = 0;
    int Y = 0;

    bool operator==(const CPoint&) const = default;
};

// A width and a height in pixels.
struct BSL_EXPORT CSize {
    int Width = 0;
    int Height = 0;

    bool operator==(const CSize&) const = default;
};

// A rectangle of pixels with the y axis pointing down. Right and Bottom are exclusive.
struct BSL_EXPORT CRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {Left, Top}; }
    constexpr bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
    // 0 for an empty rectangle.
    constexpr std::int64_t Area() const
    {
        return IsEmpty() ? 0 : (std::int64_t{Right} - Left) * (std::int64_t{Bottom} - Top);
    }

    constexpr bool Includes(const CRect& other) const
    {
        return Left <= other.Left && Top <= other.Top && other.Right <= Right && other.Bottom <= Bottom;
    }
    // The common part; all zeros when there is none.
    [[nodiscard]] constexpr CRect IntersectRect(const CRect& other) const
    {
        const CRect common{std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
            std::min(Bottom, other.Bottom)};
        return common.IsEmpty() ? CRect{} : common;
    }
    // The smallest rectangle around both; an empty one takes no part.
    [[nodiscard]] constexpr CRect UnionRect(const CRect& other) const
    {
        if (IsEmpty() || other.IsEmpty()) {
            return IsEmpty() ? other : *this;
        }
        return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
            std::max(Bottom, other.Bottom)};
    }
    [[nodiscard]] constexpr CRect Shifted(int dx, int dy) const
    {
        return {Left + dx, Top + dy, Right + dx, Bottom + dy};
    }
    [[nodiscard]] constexpr CRect Transposed() const { return {Top, Left, Bottom, Right}; }

    bool operator==(const CRect&) const = default;
};

} // namespace Bsl
