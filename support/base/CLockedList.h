// A list of owned entries guarded by an unnamed mutex: every append, removal and walk holds
// the lock. Entries are deleted through their virtual destructors when removed or when the
// list is emptied or destroyed.
#pragma once
#include <list>
#include <memory>
#include <vector>

#include "CHandleObject.h"

template <typename T>
class CLockedList {
public:
    CLockedList() = default;
    ~CLockedList() { RemoveAllAndDelete(); }
    CLockedList(const CLockedList&) = delete;
    CLockedList& operator=(const CLockedList&) = delete;

    // Replaces the entries with ones made before they are shared, under one hold of the lock.
    void ReplaceAll(std::vector<std::unique_ptr<T>> entries) {
        CMutexLock lock(m_mutex);
        m_entries.clear();
        for (std::unique_ptr<T>& entry : entries) m_entries.push_back(std::move(entry));
    }
    // The first entry, from the head, for which the predicate holds; null when none.
    template <typename Predicate>
    const T* FindFirst(Predicate predicate) {
        CMutexLock lock(m_mutex);
        for (const std::unique_ptr<T>& entry : m_entries) {
            if (predicate(*entry)) return entry.get();
        }
        return nullptr;
    }
    bool IsEmpty() {
        CMutexLock lock(m_mutex);
        return m_entries.empty();
    }
    void RemoveAllAndDelete() {
        CMutexLock lock(m_mutex);
        m_entries.clear();
    }

private:
    CMutexObject m_mutex;
    std::list<std::unique_ptr<T>> m_entries;
};
