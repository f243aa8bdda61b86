#pragma once

#include <Basalt/Errors.h>
#include <Basalt/Memory.h>

#include <atomic>
#include <type_traits>
#include <typeinfo>

namespace Bsl {

class CArchive;

// The base of polymorphic objects that are shared through CPtr; interfaces derive from it virtually.
// The count is atomic. An object is made by New or by the object factory and deletes itself with its last pointer.
class BSL_EXPORT IObject : public CAllocatedOnCurrentManager {
public:
    // Writes or reads the object, by the archive's direction. An internal error for a class without an archive form.
    virtual void Serialize(CArchive& archive);
    virtual ~IObject();

    int RefCount() const { return refCount.load(std::memory_order_acquire); }

protected:
    IObject() = default;
    // A copy is a new object that nobody refers to yet.
    IObject(const IObject&) noexcept {}
    IObject& operator=(const IObject&) noexcept { return *this; }

private:
    template<class>
    friend class CPtr;

    mutable std::atomic<int> refCount = 0;

    void addRef() const noexcept { refCount.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept;
};

// The base of the shared bodies of value types. The count is plain: a body and its pointers stay on one thread.
class BSL_EXPORT CFastObject : public CAllocatedOnCurrentManager {
public:
    virtual ~CFastObject();

    int RefCount() const { return refCount; }

protected:
    CFastObject() = default;
    CFastObject(const CFastObject&) noexcept {}
    CFastObject& operator=(const CFastObject&) noexcept { return *this; }

private:
    template<class>
    friend class CPtr;

    mutable int refCount = 0;

    void addRef() const noexcept { ++refCount; }
    void release() const noexcept
    {
        if (--refCount == 0) {
            destroy();
        }
    }
    void destroy() const noexcept;
};

// A counted pointer to an IObject or a CFastObject. The count lives in the object, so a plain pointer converts
// both ways. Following a null pointer is an internal error.
template<class T>
class CPtr {
public:
    CPtr() = default;
    CPtr(T* object) noexcept : object(object)
    {
        if (object != nullptr) {
            object->addRef();
        }
    }
    CPtr(const CPtr& other) noexcept : CPtr(other.object) {}
    CPtr(CPtr&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    template<class Other, class = std::enable_if_t<std::is_convertible_v<Other*, T*>>>
    CPtr(CPtr<Other> other) noexcept : object(std::exchange(other.object, nullptr))
    {}
    ~CPtr()
    {
        if (object != nullptr) {
            object->release();
        }
    }

    CPtr& operator=(CPtr other) noexcept
    {
        std::swap(object, other.object);
        return *this;
    }

    T* Ptr() const noexcept { return object; }
    operator T*() const noexcept { return object; }
    T& operator*() const { return *operator->(); }
    T* operator->() const
    {
        Require(object != nullptr, "the counted pointer is null");
        return object;
    }

    // Makes a shared body private, through its Duplicate, before it is changed.
    T* CopyOnWrite()
    {
        if (operator->()->RefCount() != 1) {
            *this = object->Duplicate();
        }
        return object;
    }

private:
    template<class>
    friend class CPtr;

    T* object = nullptr;
};

template<class T, class... Arguments>
CPtr<T> New(Arguments&&... arguments)
{
    return CPtr<T>(new T(std::forward<Arguments>(arguments)...));
}

// The readable name of a C++ type, for diagnostics.
BSL_EXPORT std::string TypeName(const std::type_info& type);

// The internal error of a failed CheckCast: the type of the object, or null for none, is not the wanted one.
[[noreturn, gnu::cold]] BSL_EXPORT void ThrowFailedCast(const std::type_info* type, const std::type_info& wanted);

// The object as a T. A null pointer or an object of another kind is an internal error.
template<class T, class Object>
T* CheckCast(Object* object)
{
    T* result = nullptr;
    // Nothing derives from a final class: the exact type decides, at less cost than a search of the bases.
    if constexpr (std::is_final_v<T> && requires { static_cast<T*>(object); }) {
        result = object != nullptr && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
    } else {
        result = dynamic_cast<T*>(object);
    }
    // The error's text is made elsewhere, so that a cast that passes is small enough to be inlined.
    if (result == nullptr) [[unlikely]] {
        ThrowFailedCast(object == nullptr ? nullptr : &typeid(*object), typeid(T));
    }
    return result;
}

template<class T, class Object>
CPtr<T> CheckCast(const CPtr<Object>& object)
{
    return CheckCast<T>(object.Ptr());
}

} // namespace Bsl
