// Model objects by object id, as a scene keeps the models of its
// characters, ships and fixed objects. An owning table deletes its objects
// when it ends.
#pragma once

#include "mfc/collections.h"
#include "win32/windef.h"

class CModelObject;

class CModelObjectTableBase : public CMap<int, int, CModelObject*, CModelObject*> {
public:
    enum { HASH_SIZE = 17, BLOCK_SIZE = 10 };

    CModelObjectTableBase();
    ~CModelObjectTableBase() override;
    CModelObjectTableBase(const CModelObjectTableBase&) = delete;
    CModelObjectTableBase& operator=(const CModelObjectTableBase&) = delete;

    void SetOwning(BOOL owning) { m_bOwning = owning; }
    BOOL IsOwning() const { return m_bOwning; }

    // The object of the id, or null.
    CModelObject* Lookup(int id) const;
    // Stores the object under the id; an object stored there before stays
    // alive.
    void Add(int id, CModelObject* object) { SetAt(id, object); }
    // Removes the entry; its object (not deleted), or null when absent.
    CModelObject* Detach(int id);
    // Removes the entry and deletes its object; 1 when the id was present.
    int Remove(int id);
    // Deletes every object and empties the table.
    void DeleteAll();

private:
    BOOL m_bOwning = FALSE;
};

// A table of one model class.
template <class T>
class CModelObjectTable : public CModelObjectTableBase {
public:
    T* Lookup(int id) const { return static_cast<T*>(CModelObjectTableBase::Lookup(id)); }
    T* Detach(int id) { return static_cast<T*>(CModelObjectTableBase::Detach(id)); }
    // Calls f(object) for every object in the table.
    template <class F>
    void ForEach(F&& f) const
    {
        for (POSITION at = GetStartPosition(); at;) {
            int id = 0;
            CModelObject* object = nullptr;
            GetNextAssoc(at, id, object);
            if (object) f(static_cast<T*>(object));
        }
    }
};
