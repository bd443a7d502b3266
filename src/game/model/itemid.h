// Helpers of the 12-byte item key (data/itemid.h), and the
// owning pointer list the item and equipment lists are built on.
#pragma once

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "data/itemid.h"
#include "win32/windef.h"

// 1 when any of the three words differ, else 0.
inline BOOL ItemKeyDiffers(const CItemID& a, const CItemID& b) { return a == b ? FALSE : TRUE; }

// a + b with the 32-bit wrap of the quantities and counts the server sends.
inline LONG WrapAdd(LONG a, LONG b) { return static_cast<LONG>(static_cast<DWORD>(a) + static_cast<DWORD>(b)); }

// Sorts a class-library array of records: copies the elements into a block,
// sorts it with the standard library by a three-way comparison and assigns
// them back in order; equal elements keep no defined order.
template <class Array, class Compare>
void SortArrayBlock(Array& array, Compare compare)
{
    using T = std::remove_cvref_t<decltype(array.GetAt(0))>;
    const auto count = array.GetSize();
    if (count < 2) return;
    std::vector<T> block(array.GetData(), array.GetData() + count);
    std::sort(block.begin(), block.end(), [&](const T& a, const T& b) { return compare(a, b) < 0; });
    array.RemoveAll();
    array.SetSize(count);
    for (decltype(array.GetSize()) i = 0; i < count; ++i) array.GetAt(i) = block[static_cast<std::size_t>(i)];
}

// A class-library list that copies: element by element, in order.
template <class List>
class CCopyableList : public List {
public:
    CCopyableList() = default;
    CCopyableList(const CCopyableList& other) : List() { CopyFrom(other); }
    CCopyableList& operator=(const CCopyableList& other)
    {
        if (this != &other) CopyFrom(other);
        return *this;
    }

private:
    void CopyFrom(const List& other)
    {
        this->RemoveAll();
        for (auto pos = other.GetHeadPosition(); pos;) {
            auto element = other.GetNext(pos);
            this->AddTail(element);
        }
    }
};

// An ordered list that owns its entries: a taken entry is deleted with the
// list or by DeleteAll, and an entry leaves the list only by handing its
// ownership back to the caller (Detach), so nothing is freed twice or lost.
template <class T>
class COwningPtrList {
public:
    COwningPtrList() = default;
    COwningPtrList(const COwningPtrList&) = delete;
    COwningPtrList& operator=(const COwningPtrList&) = delete;
    virtual ~COwningPtrList() = default;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    T* GetAt(int index) const { return m_items[static_cast<std::size_t>(index)].get(); }
    // Index of the entry that is exactly this object, -1 when none.
    int IndexOf(const T* item) const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == item) return static_cast<int>(i);
        return -1;
    }
    void DeleteAll() { m_items.clear(); }

    // Finds the entry that is exactly this object; none: 0. Its quantity
    // equals count: the entry leaves the list into removed and 1 is
    // answered; otherwise its quantity is lowered by count and 0 answered.
    int RemoveQuantity(const T* item, LONG count, std::unique_ptr<T>& removed)
    {
        const int index = IndexOf(item);
        if (index < 0) return 0;
        T* held = GetAt(index);
        if (held->GetCount() == count) {
            removed = Detach(index);
            return 1;
        }
        held->SetCount(held->GetCount() - count);
        return 0;
    }

protected:
    void Append(std::unique_ptr<T> item) { m_items.push_back(std::move(item)); }
    std::unique_ptr<T> Detach(int index)
    {
        auto it = m_items.begin() + index;
        std::unique_ptr<T> item = std::move(*it);
        m_items.erase(it);
        return item;
    }
    // Sorts the pointer block with the standard library by a three-way
    // comparison of the entries; equal entries keep no defined order.
    template <class Compare>
    void SortBy(Compare compare)
    {
        if (m_items.size() < 2) return;
        std::sort(m_items.begin(), m_items.end(),
                  [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return compare(*a, *b) < 0; });
    }

    std::vector<std::unique_ptr<T>> m_items;
};
