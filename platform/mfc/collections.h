// The class library's collection templates: CArray, CList and CMap, their
// typed-pointer wrappers and the usual named instantiations.
//
// CList positions stay valid until their own node is removed. CMap keeps the
// library's order: HashKey picks a bucket (key % hash size, default 17),
// new entries go to the head of their bucket's chain, and iteration runs bucket
// by bucket from bucket 0, newest first within a bucket. Integer and pointer
// keys hash as (32-bit value) >> 4, strings as hash = hash * 33 + unit.
// Element access outside an array, and head, tail or position access on an
// empty list, raise CInvalidArgException.
#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "mfc/archive.h"
#include "mfc/exceptions.h"
#include "mfc/object.h"
#include "mfc/string.h"

struct __POSITION {};
using POSITION = __POSITION*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<INT_PTR>(-1)))

// ---- element helpers -------------------------------------------------------

// Default element serialisation: the archive's string format for strings,
// bit-wise for plain data, the archive's operators where the element type has
// them, and the element's own Serialize for objects. Any other element type
// supplies an overload or a specialisation; without one, serialising raises
// CNotSupportedException.
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount)
{
    if (nCount <= 0) return;
    if constexpr (std::is_same_v<TYPE, CString> || std::is_same_v<TYPE, CStringA>) {
        for (INT_PTR i = 0; i < nCount; ++i) {
            if (ar.IsStoring())
                ar << pElements[i];
            else
                ar >> pElements[i];
        }
    } else if constexpr (std::is_trivially_copyable_v<TYPE>) {
        const std::size_t bytes = sizeof(TYPE) * static_cast<std::size_t>(nCount);
        if (ar.IsStoring()) {
            ar.Write(pElements, static_cast<UINT>(bytes));
        } else if (ar.Read(pElements, static_cast<UINT>(bytes)) != bytes) {
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
        }
    } else if constexpr (requires(CArchive & a, TYPE & e) {
                             a << e;
                             a >> e;
                         }) {
        for (INT_PTR i = 0; i < nCount; ++i) {
            if (ar.IsStoring())
                ar << pElements[i];
            else
                ar >> pElements[i];
        }
    } else if constexpr (std::is_base_of_v<CObject, TYPE>) {
        for (INT_PTR i = 0; i < nCount; ++i) pElements[i].Serialize(ar);
    } else {
        AfxThrowNotSupportedException();
    }
}

template <class TYPE, class ARG_TYPE>
BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    return *pElement1 == *pElement2;
}

template <class ARG_KEY>
UINT HashKey(ARG_KEY key)
{
    using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
    if constexpr (std::is_same_v<K, CString> || std::is_same_v<K, CStringA>) {
        return HashKey(key.GetString());
    } else if constexpr (std::is_same_v<K, const char16_t*> || std::is_same_v<K, char16_t*>) {
        UINT nHash = 0;
        if (key)
            while (*key) nHash = (nHash << 5) + nHash + static_cast<UINT>(*key++);
        return nHash;
    } else if constexpr (std::is_same_v<K, const char*> || std::is_same_v<K, char*>) {
        UINT nHash = 0;  // 8-bit units count as signed, as the original compiler's char
        if (key)
            while (*key)
                nHash = (nHash << 5) + nHash + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key++)));
        return nHash;
    } else if constexpr (std::is_pointer_v<K>) {
        return static_cast<UINT>(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(key))) >> 4;
    } else {
        static_assert(std::is_integral_v<K> || std::is_enum_v<K>, "supply HashKey for this key type");
        return static_cast<UINT>(static_cast<DWORD>(key)) >> 4;
    }
}

// ---- CArray ----------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray& other) : CObject(), m_data(other.m_data), m_nGrowBy(other.m_nGrowBy) {}
    CArray& operator=(const CArray& other)
    {
        Copy(other);
        return *this;
    }

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // New elements are value-initialised (zero for plain data). nGrowBy -1
    // keeps the current growth step; 0 lets it follow the size.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0) AfxThrowInvalidArgException();
        if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
        std::size_t n = static_cast<std::size_t>(nNewSize);
        if (n > m_data.capacity()) {
            INT_PTR grow = m_nGrowBy;
            if (grow == 0) {
                grow = GetSize() / 8;
                grow = grow < 4 ? 4 : (grow > 1024 ? 1024 : grow);
            }
            std::size_t want = m_data.capacity() + static_cast<std::size_t>(grow);
            m_data.reserve(n > want || m_data.empty() ? n : want);
        }
        m_data.resize(n);
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const
    {
        Check(nIndex);
        return m_data[static_cast<std::size_t>(nIndex)];
    }
    TYPE& GetAt(INT_PTR nIndex)
    {
        Check(nIndex);
        return m_data[static_cast<std::size_t>(nIndex)];
    }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement)
    {
        Check(nIndex);
        m_data[static_cast<std::size_t>(nIndex)] = newElement;
    }
    const TYPE& ElementAt(INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& ElementAt(INT_PTR nIndex) { return GetAt(nIndex); }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return GetAt(nIndex); }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0) AfxThrowInvalidArgException();
        if (nIndex >= GetSize()) {
            TYPE copy(newElement);  // the argument may live in this array
            SetSize(nIndex + 1);
            m_data[static_cast<std::size_t>(nIndex)] = std::move(copy);
            return;
        }
        m_data[static_cast<std::size_t>(nIndex)] = newElement;
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        INT_PTR nIndex = GetSize();
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }
    INT_PTR Append(const CArray& src)
    {
        INT_PTR nOldSize = GetSize();
        if (&src == this) AfxThrowInvalidArgException();
        SetSize(nOldSize + src.GetSize());
        for (INT_PTR i = 0; i < src.GetSize(); ++i)
            m_data[static_cast<std::size_t>(nOldSize + i)] = src.m_data[static_cast<std::size_t>(i)];
        return nOldSize;
    }
    void Copy(const CArray& src)
    {
        if (&src == this) return;
        SetSize(src.GetSize());
        for (INT_PTR i = 0; i < src.GetSize(); ++i)
            m_data[static_cast<std::size_t>(i)] = src.m_data[static_cast<std::size_t>(i)];
    }

    // Inserting past the end grows the array first.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0) AfxThrowInvalidArgException();
        TYPE copy(newElement);
        if (nIndex >= GetSize()) {
            SetSize(nIndex + nCount);
        } else {
            INT_PTR nOldSize = GetSize();
            SetSize(nOldSize + nCount);
            std::move_backward(m_data.begin() + nIndex, m_data.begin() + nOldSize, m_data.end());
        }
        for (INT_PTR i = 0; i < nCount; ++i) m_data[static_cast<std::size_t>(nIndex + i)] = copy;
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0 || pNewArray == this) AfxThrowInvalidArgException();
        if (pNewArray->GetSize() == 0) return;
        InsertAt(nStartIndex, pNewArray->GetAt(0), pNewArray->GetSize());
        for (INT_PTR i = 0; i < pNewArray->GetSize(); ++i) SetAt(nStartIndex + i, pNewArray->GetAt(i));
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nCount > GetSize() - nIndex) AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
            SerializeElements<TYPE>(ar, GetData(), GetSize());
            return;
        }
        // Grown in steps while reading, so a corrupt count ends at the end of
        // the data rather than in one huge allocation.
        DWORD_PTR nCount = ar.ReadCount();
        RemoveAll();
        constexpr DWORD_PTR kStep = 4096;
        for (DWORD_PTR done = 0; done < nCount;) {
            DWORD_PTR n = nCount - done < kStep ? nCount - done : kStep;
            SetSize(static_cast<INT_PTR>(done + n));
            SerializeElements<TYPE>(ar, m_data.data() + done, static_cast<INT_PTR>(n));
            done += n;
        }
    }

private:
    void Check(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException();
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

// ---- CList -----------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }

    TYPE RemoveHead()
    {
        CNode* p = NonEmpty(m_pNodeHead);
        TYPE value = std::move(p->data);
        Unlink(p);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* p = NonEmpty(m_pNodeTail);
        TYPE value = std::move(p->data);
        Unlink(p);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertNode(nullptr, m_pNodeHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertNode(m_pNodeTail, nullptr, newElement); }
    void AddHead(CList* pNewList)
    {
        if (!pNewList) AfxThrowInvalidArgException();
        for (POSITION pos = pNewList->GetTailPosition(); pos;) AddHead(pNewList->GetPrev(pos));
    }
    void AddTail(CList* pNewList)
    {
        if (!pNewList) AfxThrowInvalidArgException();
        for (POSITION pos = pNewList->GetHeadPosition(); pos;) AddTail(pNewList->GetNext(pos));
    }
    void RemoveAll()
    {
        CNode* p = m_pNodeHead;
        while (p) {
            CNode* next = p->pNext;
            delete p;
            p = next;
        }
        m_pNodeHead = m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return Pos(m_pNodeHead); }
    POSITION GetTailPosition() const { return Pos(m_pNodeTail); }
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* p = Node(rPosition);
        rPosition = Pos(p->pNext);
        return p->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* p = Node(rPosition);
        rPosition = Pos(p->pNext);
        return p->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* p = Node(rPosition);
        rPosition = Pos(p->pPrev);
        return p->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* p = Node(rPosition);
        rPosition = Pos(p->pPrev);
        return p->data;
    }
    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Node(position)); }

    // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (!position) return AddHead(newElement);
        CNode* p = Node(position);
        return InsertNode(p->pPrev, p, newElement);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (!position) return AddTail(newElement);
        CNode* p = Node(position);
        return InsertNode(p, p->pNext, newElement);
    }

    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* p = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
        for (; p; p = p->pNext)
            if (CompareElements<TYPE, std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>>(&p->data, &searchValue))
                return Pos(p);
        return nullptr;
    }
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
        CNode* p = m_pNodeHead;
        while (nIndex--) p = p->pNext;
        return Pos(p);
    }

    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
            for (CNode* p = m_pNodeHead; p; p = p->pNext) SerializeElements<TYPE>(ar, &p->data, 1);
            return;
        }
        DWORD_PTR nNewCount = ar.ReadCount();
        while (nNewCount--) {
            TYPE newData{};
            SerializeElements<TYPE>(ar, &newData, 1);
            AddTail(newData);
        }
    }

private:
    static POSITION Pos(CNode* p) { return reinterpret_cast<POSITION>(p); }
    static CNode* Node(POSITION pos)
    {
        if (!pos || pos == BEFORE_START_POSITION) AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }
    static CNode* NonEmpty(CNode* p)
    {
        if (!p) AfxThrowInvalidArgException();
        return p;
    }
    POSITION InsertNode(CNode* prev, CNode* next, ARG_TYPE value)
    {
        CNode* p = new CNode{next, prev, TYPE(value)};
        if (prev)
            prev->pNext = p;
        else
            m_pNodeHead = p;
        if (next)
            next->pPrev = p;
        else
            m_pNodeTail = p;
        ++m_nCount;
        return Pos(p);
    }
    void Unlink(CNode* p)
    {
        if (p->pPrev)
            p->pPrev->pNext = p->pNext;
        else
            m_pNodeHead = p->pNext;
        if (p->pNext)
            p->pNext->pPrev = p->pPrev;
        else
            m_pNodeTail = p->pPrev;
        delete p;
        --m_nCount;
    }

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
};

// ---- CMap ------------------------------------------------------------------

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
public:
    struct CPair {
        const KEY key;
        VALUE value;

    protected:
        explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
    };

private:
    struct CAssoc : CPair {
        explicit CAssoc(ARG_KEY keyval) : CPair(keyval) {}
        CAssoc* pNext = nullptr;
        UINT nHashValue = 0;  // bucket index
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        UINT nHash;
        CAssoc* p = GetAssocAt(key, nHash);
        if (!p) return FALSE;
        rValue = p->value;
        return TRUE;
    }
    const CPair* PLookup(ARG_KEY key) const
    {
        UINT nHash;
        return GetAssocAt(key, nHash);
    }
    CPair* PLookup(ARG_KEY key)
    {
        UINT nHash;
        return GetAssocAt(key, nHash);
    }

    VALUE& operator[](ARG_KEY key)
    {
        UINT nHash;
        CAssoc* p = GetAssocAt(key, nHash);
        if (p) return p->value;
        if (m_table.empty()) InitHashTable(m_nHashTableSize);
        p = new CAssoc(key);
        p->nHashValue = nHash;
        p->pNext = m_table[nHash];
        m_table[nHash] = p;
        ++m_nCount;
        return p->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_table.empty()) return FALSE;
        UINT nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
        for (CAssoc** pp = &m_table[nHash]; *pp; pp = &(*pp)->pNext) {
            if (CompareElements(&(*pp)->key, &key)) {
                CAssoc* dead = *pp;
                *pp = dead->pNext;
                delete dead;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        for (CAssoc*& head : m_table) {
            while (head) {
                CAssoc* next = head->pNext;
                delete head;
                head = next;
            }
        }
        m_table.clear();
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        CAssoc* p = NextAssoc(rNextPosition);
        rKey = p->key;
        rValue = p->value;
    }
    const CPair* PGetFirstAssoc() const { return FirstAssoc(); }
    CPair* PGetFirstAssoc() { return FirstAssoc(); }
    const CPair* PGetNextAssoc(const CPair* pAssoc) const { return After(static_cast<const CAssoc*>(pAssoc)); }
    CPair* PGetNextAssoc(const CPair* pAssoc) { return After(static_cast<const CAssoc*>(pAssoc)); }

    // A new table size. Entries already in the map are spread over the new
    // table in iteration order.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        (void)bAllocNow;
        if (hashSize == 0) AfxThrowInvalidArgException();
        std::vector<CAssoc*> old;
        old.swap(m_table);
        m_nHashTableSize = hashSize;
        m_table.assign(hashSize, nullptr);
        for (CAssoc* head : old) {
            for (CAssoc* p = head; p;) {
                CAssoc* next = p->pNext;
                UINT nHash = HashKey<ARG_KEY>(p->key) % m_nHashTableSize;
                p->nHashValue = nHash;
                p->pNext = m_table[nHash];
                m_table[nHash] = p;
                p = next;
            }
        }
    }

    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
            for (CAssoc* head : m_table)
                for (CAssoc* p = head; p; p = p->pNext) {
                    SerializeElements<KEY>(ar, const_cast<KEY*>(&p->key), 1);
                    SerializeElements<VALUE>(ar, &p->value, 1);
                }
            return;
        }
        DWORD_PTR nNewCount = ar.ReadCount();
        while (nNewCount--) {
            KEY newKey{};
            VALUE newValue{};
            SerializeElements<KEY>(ar, &newKey, 1);
            SerializeElements<VALUE>(ar, &newValue, 1);
            SetAt(newKey, newValue);
        }
    }

private:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const
    {
        nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
        if (m_table.empty()) return nullptr;
        for (CAssoc* p = m_table[nHash]; p; p = p->pNext)
            if (CompareElements(&p->key, &key)) return p;
        return nullptr;
    }
    CAssoc* FirstAssoc() const
    {
        for (CAssoc* head : m_table)
            if (head) return head;
        return nullptr;
    }
    CAssoc* After(const CAssoc* p) const
    {
        if (!p) AfxThrowInvalidArgException();
        if (p->pNext) return p->pNext;
        for (UINT b = p->nHashValue + 1; b < m_table.size(); ++b)
            if (m_table[b]) return m_table[b];
        return nullptr;
    }
    CAssoc* NextAssoc(POSITION& rNextPosition) const
    {
        if (!rNextPosition) AfxThrowInvalidArgException();
        CAssoc* p = rNextPosition == BEFORE_START_POSITION ? FirstAssoc() : reinterpret_cast<CAssoc*>(rNextPosition);
        if (!p) AfxThrowInvalidArgException();
        rNextPosition = reinterpret_cast<POSITION>(After(p));
        return p;
    }

    std::vector<CAssoc*> m_table;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};

// ---- typed pointer wrappers -----------------------------------------------

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
    POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
    POSITION Find(TYPE searchValue, POSITION startAfter = nullptr) const
    {
        return BASE_CLASS::Find(searchValue, startAfter);
    }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1)
    {
        BASE_CLASS::InsertAt(nIndex, newElement, nCount);
    }
    TYPE* GetData() { return reinterpret_cast<TYPE*>(BASE_CLASS::GetData()); }
    const TYPE* GetData() const { return reinterpret_cast<const TYPE*>(BASE_CLASS::GetData()); }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
public:
    explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    BOOL Lookup(KEY key, VALUE& rValue) const
    {
        typename BASE_CLASS::BaseValue v{};
        BOOL found = BASE_CLASS::Lookup(key, v);
        rValue = static_cast<VALUE>(v);
        return found;
    }
    VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        typename BASE_CLASS::BaseKey k{};
        typename BASE_CLASS::BaseValue v{};
        BASE_CLASS::GetNextAssoc(rPosition, k, v);
        rKey = static_cast<KEY>(k);
        rValue = static_cast<VALUE>(v);
    }
};

// ---- named instantiations --------------------------------------------------

#define RYO_NAMED_COLLECTION(name, ...) \
    class name : public __VA_ARGS__ {   \
        DECLARE_DYNAMIC(name)           \
    public:                             \
        using Base = __VA_ARGS__;       \
        using Base::Base;               \
    };

#define RYO_NAMED_MAP(name, K, AK, V, AV)    \
    class name : public CMap<K, AK, V, AV> { \
        DECLARE_DYNAMIC(name)                \
    public:                                  \
        using BaseKey = K;                   \
        using BaseValue = V;                 \
        using CMap<K, AK, V, AV>::CMap;      \
    };

RYO_NAMED_COLLECTION(CPtrList, CList<void*, void*>)
RYO_NAMED_COLLECTION(CStringList, CList<CString, const CString&>)
RYO_NAMED_COLLECTION(CPtrArray, CArray<void*, void*>)
RYO_NAMED_COLLECTION(CByteArray, CArray<BYTE, BYTE>)
RYO_NAMED_COLLECTION(CWordArray, CArray<WORD, WORD>)
RYO_NAMED_COLLECTION(CDWordArray, CArray<DWORD, DWORD>)
RYO_NAMED_COLLECTION(CUIntArray, CArray<UINT, UINT>)
RYO_NAMED_COLLECTION(CStringArray, CArray<CString, const CString&>)
RYO_NAMED_MAP(CMapPtrToPtr, void*, void*, void*, void*)
RYO_NAMED_MAP(CMapWordToPtr, WORD, WORD, void*, void*)
RYO_NAMED_MAP(CMapStringToPtr, CString, LPCWSTR, void*, void*)
RYO_NAMED_MAP(CMapStringToString, CString, LPCWSTR, CString, LPCWSTR)
RYO_NAMED_MAP(CMapWordToOb, WORD, WORD, CObject*, CObject*)
RYO_NAMED_MAP(CMapStringToOb, CString, LPCWSTR, CObject*, CObject*)

// Lists and arrays of objects store and load the objects themselves.
class CObList : public CList<CObject*, CObject*> {
    DECLARE_SERIAL(CObList)
public:
    using CList<CObject*, CObject*>::CList;
    void Serialize(CArchive& ar) override;
};

class CObArray : public CArray<CObject*, CObject*> {
    DECLARE_SERIAL(CObArray)
public:
    void Serialize(CArchive& ar) override;
};

#undef RYO_NAMED_COLLECTION
#undef RYO_NAMED_MAP
