#pragma once

#include <Basalt/Export.h>

#include <memory>

#include <pthread.h>

namespace Bsl {

// The untyped part of CThreadLocal.
class BSL_EXPORT CThreadSlot {
public:
    using TDeleter = void (*)(void*);

    explicit CThreadSlot(TDeleter deleter);
    CThreadSlot(const CThreadSlot&) = delete;
    CThreadSlot& operator=(const CThreadSlot&) = delete;
    ~CThreadSlot();

    void* Get() const noexcept { return pthread_getspecific(key); }
    // Deletes the thread's present value and takes over the new one, also when the call fails.
    void Reset(void* value);

private:
    pthread_key_t key;
    TDeleter deleter;
};

// An owning pointer with a separate value in every thread, null at first. A value is deleted when its thread ends
// or, for threads that are still there, when the CThreadLocal is destroyed.
// Modules use it in place of a thread_local object, whose destructor would keep the module from being unloaded.
template<class T>
class CThreadLocal {
public:
    T* Get() const noexcept { return static_cast<T*>(slot.Get()); }
    void Reset(std::unique_ptr<T> value = nullptr) { slot.Reset(value.release()); }

    T& GetOrCreate()
    {
        if (Get() == nullptr) {
            Reset(std::make_unique<T>());
        }
        return *Get();
    }

private:
    CThreadSlot slot{[](void* value) { delete static_cast<T*>(value); }};
};

} // namespace Bsl
