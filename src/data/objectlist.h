// A list by object id that owns its objects: an object it drops is told to
// end and then deleted when it allows it (CanDelete). Walks go in ascending
// id order.
#pragma once

#include <map>

#include "win32/windef.h"

template <class T>
class CRyOwningList {
public:
    using Map = std::map<int, T*>;

    CRyOwningList() = default;
    ~CRyOwningList() { RemoveAll(); }
    CRyOwningList(const CRyOwningList&) = delete;
    CRyOwningList& operator=(const CRyOwningList&) = delete;

    T* Lookup(int id) const
    {
        auto it = m_map.find(id);
        return it == m_map.end() ? nullptr : it->second;
    }
    void SetAt(int id, T* object) { m_map[id] = object; }
    // Removes the entry and ends and releases its object; 0 when absent.
    int RemoveAndRelease(int id)
    {
        auto it = m_map.find(id);
        if (it == m_map.end()) return 0;
        T* object = it->second;
        m_map.erase(it);
        Release(object);
        return 1;
    }
    // Ends and releases every object, then empties the list.
    void RemoveAll()
    {
        // Taken out first so that an object's end cannot reach a half-emptied
        // list.
        Map taken;
        taken.swap(m_map);
        for (auto& [id, object] : taken) Release(object);
    }
    int GetCount() const { return static_cast<int>(m_map.size()); }
    BOOL IsEmpty() const { return m_map.empty(); }
    typename Map::const_iterator begin() const { return m_map.begin(); }
    typename Map::const_iterator end() const { return m_map.end(); }

    static void Release(T* object)
    {
        if (!object) return;
        object->OnEnd();
        if (object->CanDelete()) delete object;
    }

private:
    Map m_map;
};
