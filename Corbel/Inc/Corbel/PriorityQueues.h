#pragma once

#include <Basalt/Map.h>

// Binary min-heaps of element pointers. Which of two equal elements comes out first follows from the rules below and
// is part of the contract: the clique-tree construction eliminates its variables in this order.
namespace Corbel {

// Orders two element pointers by an int member, the smaller first.
template<class T, int T::*Member>
struct CAscendingByMember {
    bool operator()(const T* first, const T* second) const { return first->*Member < second->*Member; }
};

// The parent of position i is (i - 1) / 2. An element never rises over an equal parent, and sinking takes the right
// child of two equal ones. The queue does not own its elements. Every move of an element is reported to
// OnPositionChanged, -1 when it leaves. Not for several threads.
template<class T, class Compare>
class CPointerPriorityQueue {
public:
    CPointerPriorityQueue() = default;
    CPointerPriorityQueue(const CPointerPriorityQueue&) = delete;
    CPointerPriorityQueue& operator=(const CPointerPriorityQueue&) = delete;
    virtual ~CPointerPriorityQueue() = default;

    int Size() const { return elements.Size(); }
    bool IsEmpty() const { return elements.IsEmpty(); }
    // The heap as it lies, for inspection.
    T* operator[](int position) const { return elements[position]; }

    void Push(T* element)
    {
        const int position = Size();
        elements.Add(element);
        OnPositionChanged(element, position);
        siftUp(position);
    }
    // The smallest element; an empty queue is an internal error.
    T* Pop()
    {
        Bsl::Require(!IsEmpty(), "the queue is empty");
        return RemoveAt(0);
    }
    T* RemoveAt(int position)
    {
        Bsl::RequireIndex(position, Size());
        T* last = elements.Last();
        elements.DeleteLast();
        if (position == Size()) {
            OnPositionChanged(last, -1);
            return last;
        }
        T* removed = std::exchange(elements[position], last);
        OnPositionChanged(last, position);
        OnPositionChanged(removed, -1);
        if (position > 0 && isLess(position, parentOf(position))) {
            siftUp(position);
        } else {
            siftDown(position);
        }
        return removed;
    }

protected:
    virtual void OnPositionChanged(T* /*element*/, int /*position*/) {}

private:
    Bsl::CArray<T*> elements;
    Compare compare;

    static int parentOf(int position) { return (position - 1) / 2; }
    bool isLess(int first, int second) const { return compare(elements[first], elements[second]); }

    void exchange(int first, int second)
    {
        std::swap(elements[first], elements[second]);
        OnPositionChanged(elements[second], second);
        OnPositionChanged(elements[first], first);
    }
    void siftUp(int position)
    {
        while (position > 0 && isLess(position, parentOf(position))) {
            exchange(position, parentOf(position));
            position = parentOf(position);
        }
    }
    void siftDown(int position)
    {
        for (;;) {
            const int left = 2 * position + 1;
            if (left >= Size()) {
                return;
            }
            const int right = left + 1;
            const int child = right < Size() && !isLess(left, right) ? right : left;
            if (!isLess(child, position)) {
                return;
            }
            exchange(child, position);
            position = child;
        }
    }
};

// Knows where each element stands, and so takes out any element in O(log n).
template<class T, class Compare>
class CDeletionPriorityQueue : public CPointerPriorityQueue<T, Compare> {
public:
    // An element that is not queued is an internal error.
    void Delete(T* element)
    {
        Bsl::Require(element != nullptr, "a null element cannot be queued");
        const int position = positions.Get(element);
        Bsl::Require(this->RemoveAt(position) == element, "the queue has lost the place of an element");
    }

protected:
    void OnPositionChanged(T* element, int position) override
    {
        if (position >= 0) {
            positions.Set(element, position);
        } else {
            positions.Delete(element);
        }
    }

private:
    Bsl::CMap<T*, int> positions;
};

// The deletion queue for elements that can keep their own position, in the int member Position (-1 while not queued):
// the same heap and the same moves, with no map to update on every move. For elements that are many, or cannot be
// changed, CDeletionPriorityQueue is the plain form.
template<class T, class Compare, int T::*Position>
class CIntrusiveDeletionPriorityQueue final : public CPointerPriorityQueue<T, Compare> {
public:
    // An element that is not queued is an internal error.
    void Delete(T* element)
    {
        Bsl::Require(element != nullptr, "a null element cannot be queued");
        Bsl::Require(this->RemoveAt(element->*Position) == element, "the queue has lost the place of an element");
    }

protected:
    void OnPositionChanged(T* element, int position) override { element->*Position = position; }
};

} // namespace Corbel
