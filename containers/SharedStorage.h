#pragma once
#include "Export.h"

namespace QoMathLA {

// What the storage lock needs from the operating system.
namespace platform {

// Nonzero 32-bit identifier of the calling thread.
QOMATH_API unsigned currentThreadId();

// Gives the processor to another ready thread.
QOMATH_API void yieldProcessor();

} // namespace platform

// Failures: allocate and compactCopy throw std::bad_alloc when the block
// cannot be made, leaving the handle as it was; nothing else throws.
//
// The element block behind every container. Handles of one block share its
// heap count word and heap lock word:
//   count > 0   the block owns its elements; |count| handles share it;
//   count < 0   the elements belong to someone else and are never freed;
//   no count    empty or borrowed handle (a caller's array, never freed).
// The lock word is 0 when free, else the id of the thread holding it; it
// guards the count while a handle joins or leaves the block.
template <class T>
class QOMATH_API SharedStorage {
public:
    int size = 0;
    T* data = nullptr;
    int* refCount = nullptr;
    unsigned* lock = nullptr;

    SharedStorage() = default;
    SharedStorage(const SharedStorage&) = delete;
    SharedStorage& operator=(const SharedStorage&) = delete;
    ~SharedStorage() { release(); }

    // On an empty handle: n < 1 leaves it empty; borrow with a source points
    // at the caller's array; otherwise a fresh owned block, filled from
    // source when one is given.
    void allocate(int n, const T* source = nullptr, bool borrow = false)
    {
        if (n < 1) return;
        if (borrow && source) {
            size = n;
            data = const_cast<T*>(source);
            return;
        }
        unsigned* newLock = new unsigned(0);
        int* newCount = nullptr;
        T* newData = nullptr;
        try {
            newCount = new int(1);
            newData = new T[n];
            if (source)
                for (int i = 0; i < n; ++i) newData[i] = source[i];
        } catch (...) {
            delete[] newData;
            delete newCount;
            delete newLock;
            throw;
        }
        lock = newLock;
        refCount = newCount;
        data = newData;
        size = n;
    }

    void acquireLock() const
    {
        if (!lock) return;
        const unsigned id = platform::currentThreadId();
        for (;;) {
            unsigned expected = 0;
            __atomic_compare_exchange_n(lock, &expected, id, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST);
            if (__atomic_load_n(lock, __ATOMIC_SEQ_CST) == id) return;
            platform::yieldProcessor();
        }
    }

    void releaseLock() const
    {
        if (!lock) return;
        __atomic_exchange_n(lock, 0u, __ATOMIC_SEQ_CST);
    }

    // Joins other's block.
    void share(const SharedStorage& other)
    {
        if (this == &other) return;
        release();
        other.acquireLock();
        lock = other.lock;
        size = other.size;
        data = other.data;
        refCount = other.refCount;
        if (size <= 0 || !data) {
            size = 0;
            data = nullptr;
            refCount = nullptr;
            lock = nullptr;
        } else if (refCount) {
            if (*refCount >= 0) ++*refCount;
            else --*refCount;
        }
        other.releaseLock();
    }

    // Drops this handle's share; the last sharer of an owned block frees it.
    void release()
    {
        acquireLock();
        if (!refCount) {
            releaseLock();
            lock = nullptr;
            data = nullptr;
            size = 0;
            return;
        }
        const int c = *refCount;
        if (c > 1 || c < -1) {
            *refCount = c > 0 ? c - 1 : c + 1;
            releaseLock();
        } else {
            if (c >= 0) delete[] data;
            delete refCount;
            releaseLock();
            delete lock;
        }
        data = nullptr;
        refCount = nullptr;
        lock = nullptr;
        size = 0;
    }

    // Replaces this handle by a fresh owned block holding the view's
    // elements in its logical order (an empty view gives an empty handle).
    // The view may look at this handle's own block.
    template <class View>
    void compactCopy(const View& view)
    {
        SharedStorage fresh;
        const int n = view.elementCount();
        if (n >= 1) {
            fresh.allocate(n);
            view.copyElementsTo(fresh.data);
        }
        release();
        takeFrom(fresh);
    }

    // Moves other's share into this empty handle; other becomes empty.
    void takeFrom(SharedStorage& other)
    {
        size = other.size;
        data = other.data;
        refCount = other.refCount;
        lock = other.lock;
        other.size = 0;
        other.data = nullptr;
        other.refCount = nullptr;
        other.lock = nullptr;
    }
};

} // namespace QoMathLA
