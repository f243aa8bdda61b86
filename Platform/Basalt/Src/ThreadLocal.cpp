/*
 * Gives each thread its own value in a slot and deletes that value on Reset, at the thread's end
 * or with the slot. The value sits in a pthread key, which reaches only the calling thread, so
 * threadValues also lists the values of all threads for the slot's destructor. Whoever moves an
 * entry from unclaimed to claimed runs its deleter, so two threads cannot delete the same value.
 */
#include <Basalt/Errors.h>
#include <Basalt/ThreadLocal.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace Bsl {

namespace {

// The values of all slots in all threads. Whoever claims one deletes it, outside the lock.
class CThreadValues {
public:
    void Add(void* value, const CThreadSlot* slot, CThreadSlot::TDeleter deleter)
    {
        const std::lock_guard lock(mutex);
        unclaimed.emplace(value, COwner{slot, deleter});
    }

    void Delete(void* value)
    {
        std::unique_lock lock(mutex);
        // Nothing is found if someone else has claimed the value, as when a thread ends while the
        // slot is being destroyed.
        if (const auto found = unclaimed.find(value); found != unclaimed.end()) {
            claimAndDelete(found, lock);
        }
    }

    // Also waits for threads that are ending right now: their deleter's code may be about to be unmapped.
    void DeleteAll(const CThreadSlot* slot)
    {
        const auto isOfSlot = [slot](const CValues::value_type& entry) { return entry.second.Slot == slot; };
        std::unique_lock lock(mutex);
        // Searches from the start each time, because other threads may change the map while the
        // deleter runs unlocked.
        for (CValues::iterator found; (found = std::ranges::find_if(unclaimed, isOfSlot)) != unclaimed.end();) {
            claimAndDelete(found, lock);
        }
        deleted.wait(lock, [&] { return std::ranges::none_of(claimed, isOfSlot); });
    }

private:
    struct COwner {
        const CThreadSlot* Slot;
        CThreadSlot::TDeleter Deleter;
    };
    using CValues = std::multimap<void*, COwner>;

    std::mutex mutex;
    std::condition_variable deleted;
    CValues unclaimed;
    // An address can occur twice: once a deleter has freed it, another thread may get it for a new
    // value and claim that before the first entry is erased.
    CValues claimed;

    void claimAndDelete(CValues::iterator entry, std::unique_lock<std::mutex>& lock)
    {
        // Moves the node without allocating. The iterator stays valid while others add or erase
        // entries.
        entry = claimed.insert(unclaimed.extract(entry));
        lock.unlock();
        entry->second.Deleter(entry->first);
        lock.lock();
        claimed.erase(entry);
        deleted.notify_all();
    }
} threadValues;

} // namespace

CThreadSlot::CThreadSlot(TDeleter deleter) : deleter(deleter)
{
    const int error = pthread_key_create(&key, [](void* value) { threadValues.Delete(value); });
    Require(error == 0, "no thread-local slot is left (error {})", error);
}

CThreadSlot::~CThreadSlot()
{
    pthread_setspecific(key, nullptr);
    threadValues.DeleteAll(this);
    pthread_key_delete(key);
}

void CThreadSlot::Reset(void* value)
{
    // Deletes the value if Add throws, for until then nobody else owns it.
    std::unique_ptr<void, TDeleter> owned(value, deleter);
    if (void* old = Get()) {
        pthread_setspecific(key, nullptr);
        threadValues.Delete(old);
    }
    if (value == nullptr) {
        return;
    }
    threadValues.Add(value, this, deleter);
    // The value is listed by now, so ownership passes to threadValues even when the call fails,
    // and Delete below frees it.
    if (pthread_setspecific(key, owned.release()) != 0) {
        threadValues.Delete(value);
        throw std::bad_alloc();
    }
}

} // namespace Bsl
