#pragma once

#include <Basalt/Object.h>
#include <Image/RleStroke.h>

// The storage of a CRLEImage, one block: the sizes, a line end, the entries of all lines in order, a guard word.
// Its creator fills it; once shared it is read-only, and any thread may read it. It has no archive form.
class BSL_EXPORT CRLEImageData final : public Bsl::IObject {
public:
    // The entries are left for the caller to write. A side above MaxImageSide is an internal error.
    static Bsl::CPtr<CRLEImageData> Create(int capacity, int height, int width);
    CRLEImageData(const CRLEImageData&) = delete;
    CRLEImageData& operator=(const CRLEImageData&) = delete;

    // For CPtr::CopyOnWrite.
    Bsl::CPtr<CRLEImageData> Duplicate() const;

    // The number of entries that there is room for.
    int Capacity() const { return capacity; }
    int Height() const { return height; }
    int Width() const { return width; }
    Image::CRleStroke* Entries() { return reinterpret_cast<Image::CRleStroke*>(this + 1) + 1; }
    const Image::CRleStroke* Entries() const { return reinterpret_cast<const Image::CRleStroke*>(this + 1) + 1; }

private:
    int capacity;
    int height;
    int width;

    CRLEImageData(int capacity, int height, int width) : capacity(capacity), height(height), width(width) {}
};

// A bilevel image as run-length lines, one after another without an index. Copies share the storage.
// The empty image has no storage: asking for its size or its lines is an internal error.
class BSL_EXPORT CRLEImage {
public:
    CRLEImage() = default;
    explicit CRLEImage(Bsl::CPtr<CRLEImageData> data) : data(std::move(data)) {}
    // A copy of the entries, which must be exactly `height` well-formed lines within the width.
    CRLEImage(int width, int height, std::span<const Image::CRleStroke> lines);

    bool IsEmpty() const { return data == nullptr; }
    int Width() const { return data->Width(); }
    int Height() const { return data->Height(); }
    Bsl::CSize Size() const { return {Width(), Height()}; }
    const Image::CRleStroke* FirstLine() const { return data->Entries(); }
    // Null for the empty image.
    const CRLEImageData* GetData() const { return data; }
    // Makes the storage this image's own first.
    CRLEImageData* GetDataRW() { return data.CopyOnWrite(); }

    // The part inside the rectangle, which must lie in the image, in the rectangle's own coordinates.
    // A rectangle without width or height gives the empty image.
    CRLEImage CutRect(const Bsl::CRect& rect) const;

private:
    Bsl::CPtr<CRLEImageData> data;
};

// The line routines check nothing: the lines are well formed, no coordinate is negative, and `to` has the room.
// Each returns the position after the last line end that it wrote.

// Copies the pixels of left <= x < right from `count` consecutive lines and adds `shift` to their coordinates.
BSL_EXPORT Image::CRleStroke* CopyRleLinesClipped(
    const Image::CRleStroke* from, int left, int right, Image::CRleStroke* to, int shift, int count);
// Writes the pixels that are black in both lines.
BSL_EXPORT Image::CRleStroke* IntersectRleLines(
    const Image::CRleStroke* a, const Image::CRleStroke* b, Image::CRleStroke* to);
// Writes the pixels that are black in either line.
BSL_EXPORT Image::CRleStroke* UniteRleLines(
    const Image::CRleStroke* a, const Image::CRleStroke* b, Image::CRleStroke* to);
