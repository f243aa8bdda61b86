#pragma once

#include <Basalt/Errors.h>

#include <iterator>

namespace Bsl {

template<class T>
class CList;

// The link through which a T, derived from it, stands in at most one CList. It leaves the list when it is destroyed.
template<class T>
class CListNode {
public:
    CListNode(const CListNode&) = delete;
    CListNode& operator=(const CListNode&) = delete;

    bool IsInList() const { return list != nullptr; }
    // Null at the ends of the list.
    T* Next() const { return static_cast<T*>(next); }
    T* Prev() const { return static_cast<T*>(prev); }

    // Takes the node out of its list, if it is in one.
    void Detach() noexcept
    {
        if (list != nullptr) {
            (prev != nullptr ? prev->next : list->first) = next;
            (next != nullptr ? next->prev : list->last) = prev;
            --list->size;
            list = nullptr;
            prev = next = nullptr;
        }
    }

protected:
    CListNode() = default;
    ~CListNode() { Detach(); }

private:
    friend class CList<T>;

    CList<T>* list = nullptr;
    CListNode* prev = nullptr;
    CListNode* next = nullptr;
};

// An intrusive doubly linked list. It allocates nothing and does not own its nodes.
template<class T>
class CList {
public:
    struct CIterator {
        T* Node;

        T& operator*() const { return *Node; }
        void operator++() { Node = Node->CListNode<T>::Next(); }
        bool operator==(std::default_sentinel_t) const { return Node == nullptr; }
    };

    CList() = default;
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList()
    {
        while (first != nullptr) {
            first->Detach();
        }
    }

    int Size() const { return size; }
    bool IsEmpty() const { return size == 0; }
    // Null for an empty list.
    T* First() const { return static_cast<T*>(first); }
    T* Last() const { return static_cast<T*>(last); }
    CIterator begin() const { return {First()}; }
    std::default_sentinel_t end() const { return {}; }

    void AddFirst(CListNode<T>& node) { InsertBefore(node, first); }
    void AddLast(CListNode<T>& node) { InsertBefore(node, nullptr); }
    // A null position is the end of the list.
    void InsertBefore(CListNode<T>& node, CListNode<T>* position)
    {
        Require(!node.IsInList(), "the node is in a list already");
        Require(position == nullptr || position->list == this, "the position is not in this list");
        node.list = this;
        node.next = position;
        node.prev = std::exchange(position != nullptr ? position->prev : last, &node);
        (node.prev != nullptr ? node.prev->next : first) = &node;
        ++size;
    }

private:
    friend class CListNode<T>;

    CListNode<T>* first = nullptr;
    CListNode<T>* last = nullptr;
    int size = 0;
};

} // namespace Bsl
