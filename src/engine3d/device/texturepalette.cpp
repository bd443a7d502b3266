/*
 * Hands out palette objects and shares the device's limited palette numbers among them. A palette
 * is acquired, filled from an image and then selected, which finds it a number and loads its
 * entries when needed. Four lists record where each object stands: selected, holding a number but
 * not loaded, waiting without a number, or released with its number kept for reuse. The order
 * inside the lists decides who loses or gains a number first.
 */
#include "engine3d/device/texturepalette.h"

#include <new>

#include "engine3d/device/textureimage.h"

// Filling a loaded palette again puts it back to filled but leaves its number, so the next Select
// loads the new entries under the same number.
int CTexturePalette::FillFromImage(const CTextureImage& image, DWORD frame, DWORD index)
{
    if (image.CopyPalette(m_entries, index, frame, 256)) {
        m_state = STATE_FILLED;
        return 1;
    }
    m_state = STATE_EMPTY;
    return 0;
}

// The number is stored before the device call, so after a failure the palette still holds it and
// stays filled for another try. A palette already loaded answers 1 and ignores the number.
int CTexturePalette::LoadIntoDevice(IDirect3DDevice9* device, WORD number)
{
    if (m_state == STATE_FILLED) {
        m_wNumber = number;
        if (device && SUCCEEDED(device->SetPaletteEntries(number, m_entries))) m_state = STATE_LOADED;
    }
    return m_state == STATE_LOADED ? 1 : 0;
}

CTexturePalettePool::CTexturePalettePool(DWORD maximum) : m_dwMaximum(maximum)
{
    CLinkedListItem::InitList(m_inUseHead, m_inUseTail);
    CLinkedListItem::InitList(m_waitingHead, m_waitingTail);
    CLinkedListItem::InitList(m_numberedHead, m_numberedTail);
    CLinkedListItem::InitList(m_releasedHead, m_releasedTail);
}

// Palettes are deleted whatever their reference count, so no holder may use one after the pool is
// gone.
CTexturePalettePool::~CTexturePalettePool()
{
    DeleteList(m_inUseHead, m_inUseTail);
    DeleteList(m_waitingHead, m_waitingTail);
    DeleteList(m_numberedHead, m_numberedTail);
    DeleteList(m_releasedHead, m_releasedTail);
    m_dwCount = 0;
    Unregister();
}

DWORD CTexturePalettePool::Count(const CLinkedListItem& head, const CLinkedListItem& tail)
{
    DWORD n = 0;
    for (const CLinkedListItem* i = head.GetNext(); i && i != &tail; i = i->GetNext()) ++n;
    return n;
}

CTexturePalette* CTexturePalettePool::First(CLinkedListItem& head, CLinkedListItem& tail)
{
    CLinkedListItem* item = head.GetNext();
    return item == &tail ? nullptr : static_cast<CTexturePalette*>(item);
}

CTexturePalette* CTexturePalettePool::Last(CLinkedListItem& head, CLinkedListItem& tail)
{
    CLinkedListItem* item = tail.GetPrev();
    return item == &head ? nullptr : static_cast<CTexturePalette*>(item);
}

void CTexturePalettePool::DeleteList(CLinkedListItem& head, CLinkedListItem& tail)
{
    while (CTexturePalette* p = First(head, tail)) {
        p->Unlink();
        delete p;
    }
}

void CTexturePalettePool::Delete(CTexturePalette* palette)
{
    palette->Unlink();
    delete palette;
    --m_dwCount;
}

CTexturePalette* CTexturePalettePool::Acquire(int listIndex)
{
    const BYTE list = 0;  // one in-use list: every index of 0 or above names it
    (void)listIndex;
    // A released palette still owns a number and is still counted, so reuse only raises its
    // references from 0 to 1.
    if (CTexturePalette* reused = First(m_releasedHead, m_releasedTail)) {
        ++reused->m_nRefs;
        reused->m_listIndex = list;
        Prepend(m_numberedHead, reused);
        return reused;
    }
    auto* palette = new (std::nothrow) CTexturePalette;
    if (!palette) return nullptr;
    palette->m_listIndex = list;
    // Below the maximum the count is also the next unused number: with a maximum of 4 and 2
    // palettes, the new one gets 2.
    if (m_dwCount < m_dwMaximum) {
        palette->m_wNumber = static_cast<WORD>(m_dwCount);
        Prepend(m_numberedHead, palette);
    } else {
        Prepend(m_waitingHead, palette);
    }
    ++m_dwCount;
    return palette;
}

void CTexturePalettePool::Release(CTexturePalette* palette)
{
    if (!palette) return;
    if (--palette->m_nRefs > 0) return;
    palette->m_state = CTexturePalette::STATE_EMPTY;
    palette->Unlink();
    if (palette->m_wNumber == CTexturePalette::NO_NUMBER) {
        delete palette;
        --m_dwCount;
        return;
    }
    // The freed number passes to the tail of the waiting list; that palette still has to be
    // selected before its entries are loaded.
    if (CTexturePalette* waiting = Last(m_waitingHead, m_waitingTail)) {
        waiting->m_wNumber = palette->m_wNumber;
        Append(m_numberedTail, waiting);
        delete palette;
        --m_dwCount;
        return;
    }
    Append(m_releasedTail, palette);
}

int CTexturePalettePool::Select(IDirect3DDevice9* device, CTexturePalette* palette)
{
    if (!palette || !device) return 0;
    if (palette->m_state == CTexturePalette::STATE_LOADED) {
        // Moving to the tail keeps the list in order of last selection, so First finds the least
        // recently selected palette.
        Append(m_inUseTail, palette);
        return SUCCEEDED(device->SetCurrentTexturePalette(palette->m_wNumber)) ? 1 : 0;
    }
    if (palette->m_state != CTexturePalette::STATE_FILLED) return 0;
    palette->Unlink();
    WORD number = palette->m_wNumber;
    if (number == CTexturePalette::NO_NUMBER) {
        // Numbers are taken where they cost least: from a released object, then from a palette not
        // loaded, and only then from the least recently selected one, which goes back to filled so
        // that it is loaded again.
        if (CTexturePalette* released = First(m_releasedHead, m_releasedTail)) {
            number = released->m_wNumber;
            Delete(released);
        } else if (CTexturePalette* numbered = Last(m_numberedHead, m_numberedTail)) {
            number = numbered->m_wNumber;
            numbered->m_wNumber = CTexturePalette::NO_NUMBER;
            Append(m_waitingTail, numbered);
        } else if (CTexturePalette* oldest = First(m_inUseHead, m_inUseTail)) {
            number = oldest->m_wNumber;
            oldest->m_wNumber = CTexturePalette::NO_NUMBER;
            oldest->m_state = CTexturePalette::STATE_FILLED;
            Append(m_waitingTail, oldest);
        } else {
            // No number exists to be had: the palette keeps waiting.
            Append(m_waitingTail, palette);
            return 0;
        }
    }
    if (!palette->LoadIntoDevice(device, number)) {
        Append(m_numberedTail, palette);
        return 0;
    }
    Append(m_inUseTail, palette);
    return SUCCEEDED(device->SetCurrentTexturePalette(number)) ? 1 : 0;
}

void CTexturePalettePool::ForgetNumbers()
{
    while (CTexturePalette* p = First(m_numberedHead, m_numberedTail)) {
        p->m_wNumber = CTexturePalette::NO_NUMBER;
        Append(m_waitingTail, p);
    }
    while (CTexturePalette* p = First(m_inUseHead, m_inUseTail)) {
        p->m_wNumber = CTexturePalette::NO_NUMBER;
        p->m_state = CTexturePalette::STATE_FILLED;
        Append(m_waitingTail, p);
    }
    while (CTexturePalette* p = First(m_releasedHead, m_releasedTail)) Delete(p);
    DWORD number = 0;
    while (number < m_dwMaximum) {
        // Dealing from the tail favours the palettes selected last, which were appended last: with
        // a maximum of 3 and 5 waiting, the last three get 0, 1 and 2.
        CTexturePalette* p = Last(m_waitingHead, m_waitingTail);
        if (!p) break;
        p->m_wNumber = static_cast<WORD>(number++);
        Append(m_numberedTail, p);
    }
}
