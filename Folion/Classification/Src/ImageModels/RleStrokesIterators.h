#pragma once

#include <Folion/Objects/Foundation.h>
#include <Image/Image.h>

namespace Folion {

template<class T>
struct IIteratorBase {
    // Must not be called once the walk is over.
    virtual IIteratorBase& Next() = 0;
    // Null when the walk is over.
    virtual T* Current() const = 0;

protected:
    ~IIteratorBase() = default;
};

// Walks a bilevel image entry by entry, the line ends included.
struct IRleStrokesIterator : IIteratorBase<const Image::CRleStroke> {
    virtual int GetLineIndex() const = 0;

protected:
    ~IRleStrokesIterator() = default;
};

// The image must outlive the iterator. For the empty image Current is an internal error.
class CRLEImageRleStrokesIterator final : public IRleStrokesIterator {
public:
    explicit CRLEImageRleStrokesIterator(const CRLEImage& image) :
        image(image), current(image.IsEmpty() ? &Image::RleLineEnd : image.FirstLine())
    {}
    explicit CRLEImageRleStrokesIterator(CRLEImage&&) = delete;

    CRLEImageRleStrokesIterator& Next() override
    {
        lineIndex += current++->IsLineEnd() ? 1 : 0;
        return *this;
    }
    const Image::CRleStroke* Current() const override { return lineIndex == image.Height() ? nullptr : current; }
    int GetLineIndex() const override { return lineIndex; }

private:
    const CRLEImage& image;
    int lineIndex = 0;
    const Image::CRleStroke* current;
};

// Borrows one line of the image at a time. An image that is not bilevel is an internal error.
class CIImageRleStrokesIterator final : public IRleStrokesIterator {
public:
    explicit CIImageRleStrokesIterator(const Image::IImage* image)
    {
        Require(image != nullptr, "the image is null");
        linesCount = image->GetInfo().Height;
        reader = image->GetRleReader();
        borrowLine();
    }

    CIImageRleStrokesIterator& Next() override
    {
        if (current->IsLineEnd()) {
            reader->ReleaseLine(lineIndex++);
            borrowLine();
        } else {
            ++current;
        }
        return *this;
    }
    const Image::CRleStroke* Current() const override { return current; }
    int GetLineIndex() const override { return lineIndex; }

private:
    int linesCount = 0;
    CPtr<const Image::IRLEImageReader> reader;
    int lineIndex = 0;
    const Image::CRleStroke* current = nullptr;

    void borrowLine() { current = lineIndex < linesCount ? reader->GetLine(lineIndex) : nullptr; }
};

} // namespace Folion
