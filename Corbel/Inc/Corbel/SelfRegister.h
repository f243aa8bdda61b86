#pragma once

#include <Basalt/Map.h>

// Registries that static objects fill while a module loads and leave when it unloads. They take no lock: in between
// they are only read. A registry that callers reach is instantiated explicitly, so that there is one in the process.
namespace Corbel {

// A T, derived from this, stands in a class-wide map under its key. Keys are unique by the callers' construction.
template<class Key, class T>
class BSL_EXPORT CSelfRegisterMapItem {
public:
    using CItemMap = Bsl::CMap<Key, T*>;

    // An internal error when no item is registered.
    static const CItemMap& GetMap()
    {
        Bsl::Require(map != nullptr, "no item is registered");
        return *map;
    }

    const Key& GetKey() const { return key; }

    CSelfRegisterMapItem& operator=(const CSelfRegisterMapItem&) = delete;

protected:
    explicit CSelfRegisterMapItem(const Key& key) : key(key) {}
    // The copy is not registered, and takes nothing out of the map when it goes.
    CSelfRegisterMapItem(const CSelfRegisterMapItem& other) : key(other.key) {}
    ~CSelfRegisterMapItem()
    {
        if (isRegistered) {
            map->Delete(key);
            if (map->IsEmpty()) {
                delete std::exchange(map, nullptr);
            }
        }
    }

    // For the end of T's constructor, when the item is a complete T.
    void registerItem()
    {
        const Bsl::CMemoryManagerSwitcher defaultAllocation(nullptr);
        if (map == nullptr) {
            map = new CItemMap();
        }
        Bsl::Require(!map->Has(key), "the key is registered already");
        map->Set(key, static_cast<T*>(this));
        isRegistered = true;
    }

private:
    // A plain pointer, so that it is ready before any static initializer runs. The registered items own the map.
    static CItemMap* map;

    Key key;
    bool isRegistered = false;
};

template<class Key, class T>
typename CSelfRegisterMapItem<Key, T>::CItemMap* CSelfRegisterMapItem<Key, T>::map = nullptr;

// A T, derived from this, stands in a class-wide list that runs from the newest object to the oldest.
template<class T>
class BSL_EXPORT CSelfRegisterListNode {
public:
    // Null at the end.
    static T* First() { return static_cast<T*>(first); }
    T* Next() const { return static_cast<T*>(next); }

protected:
    CSelfRegisterListNode() : next(std::exchange(first, this)) {}
    // A copy is a node of its own, and assignment leaves both nodes where they are.
    CSelfRegisterListNode(const CSelfRegisterListNode&) : CSelfRegisterListNode() {}
    CSelfRegisterListNode& operator=(const CSelfRegisterListNode&) { return *this; }
    ~CSelfRegisterListNode()
    {
        CSelfRegisterListNode** link = &first;
        while (*link != this) {
            link = &(*link)->next;
        }
        *link = next;
    }

private:
    static CSelfRegisterListNode* first;

    CSelfRegisterListNode* next;
};

template<class T>
CSelfRegisterListNode<T>* CSelfRegisterListNode<T>::first = nullptr;

} // namespace Corbel
