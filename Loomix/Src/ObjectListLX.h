#pragma once

#include "CommonLX.h"

#include <Basalt/List.h>

namespace Loomix {

template<class T>
class CObjectList;

// The links through which a counted object T, derived from them, stands in at most one CObjectList.
template<class T>
class CObjectListNode : private CListNode<T> {
public:
    using CListNode<T>::IsInList;
    using CListNode<T>::Next;
    using CListNode<T>::Prev;

    // Null when the element is in no list.
    const CObjectList<T>* List() const { return owner; }

private:
    friend class CObjectList<T>;
    friend class CListNode<T>;
    friend class CList<T>;

    CObjectList<T>* owner = nullptr;
    CPtr<T> listsReference;
};

// An intrusive list that keeps its elements alive. It allocates nothing and has no lock. Adding an element that is
// null or in a list is an internal error.
template<class T>
class CObjectList {
public:
    CObjectList() = default;
    ~CObjectList() { RemoveAll(); }

    int Count() const { return nodes.Size(); }
    bool IsEmpty() const { return nodes.IsEmpty(); }
    // Null for an empty list.
    T* Head() const { return nodes.First(); }
    T* Tail() const { return nodes.Last(); }

    void AddFirst(T* element) { insertBefore(Head(), element); }
    void AddLast(T* element) { insertBefore(nullptr, element); }
    // Inserts into the list that holds the position.
    static void InsertAfter(T* position, T* element)
    {
        Require(position != nullptr && position->IsInList(), "the position is in no list");
        position->owner->insertBefore(position->Next(), element);
    }
    // Takes the element out of its list, if it is in one, and hands over the list's reference.
    static CPtr<T> Remove(T* element)
    {
        element->Detach();
        element->owner = nullptr;
        return std::move(element->listsReference);
    }

    // Moves the elements of another list to the end of this one.
    void AppendAll(CObjectList& other)
    {
        while (!other.IsEmpty()) {
            AddLast(Remove(other.Head()));
        }
    }
    void RemoveAll()
    {
        while (!IsEmpty()) {
            Remove(Head());
        }
    }

private:
    CList<T> nodes;

    void insertBefore(T* position, T* element)
    {
        Require(element != nullptr, "the element is null");
        nodes.InsertBefore(*element, position);
        element->owner = this;
        element->listsReference = element;
    }
};

} // namespace Loomix
