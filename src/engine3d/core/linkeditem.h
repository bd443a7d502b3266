// A plain two-way link record. A list is a pair of sentinels (head and tail):
// empty when head.next is the tail; appending inserts before the tail;
// walking starts at head.next and stops at the tail.
#pragma once

class CLinkedListItem {
public:
    CLinkedListItem() = default;
    ~CLinkedListItem() { Unlink(); }
    CLinkedListItem(const CLinkedListItem&) = delete;
    CLinkedListItem& operator=(const CLinkedListItem&) = delete;

    // Links item between this item and its previous one (item leaves the
    // list it was in first).
    void InsertBefore(CLinkedListItem* item);
    // Links item between this item and its next one.
    void InsertAfter(CLinkedListItem* item);
    // Joins the neighbours, clears both links and returns the old next.
    CLinkedListItem* Unlink();

    CLinkedListItem* GetNext() const { return m_pNext; }
    CLinkedListItem* GetPrev() const { return m_pPrev; }
    bool IsLinked() const { return m_pNext != nullptr || m_pPrev != nullptr; }

    // Makes head and tail an empty list.
    static void InitList(CLinkedListItem& head, CLinkedListItem& tail);

private:
    CLinkedListItem* m_pPrev = nullptr;
    CLinkedListItem* m_pNext = nullptr;
};
