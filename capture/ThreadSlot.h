// One value per thread without thread_local: a thread_local with a destructor
// makes the loader keep the library mapped (dlclose then unloads nothing), so
// the values live under a key that goes away with the library.
#pragma once

#include <pthread.h>

namespace tarnwick {

template <typename T> class ThreadSlot {
public:
    ThreadSlot() { mValid = pthread_key_create(&mKey, &destroy) == 0; }
    ~ThreadSlot()
    {
        if (!mValid)
            return;
        // The unloading thread's value goes now; threads that still run keep
        // theirs until they end, which the deleted key no longer sees.
        destroy(pthread_getspecific(mKey));
        pthread_key_delete(mKey);
    }
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    // The calling thread's value, made on first use; null only when the key
    // could not be made.
    T* get()
    {
        if (!mValid)
            return nullptr;
        auto* value = static_cast<T*>(pthread_getspecific(mKey));
        if (!value) {
            value = new T();
            pthread_setspecific(mKey, value);
        }
        return value;
    }

private:
    static void destroy(void* value) { delete static_cast<T*>(value); }
    pthread_key_t mKey{};
    bool mValid = false;
};

} // namespace tarnwick
