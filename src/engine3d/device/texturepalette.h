// The device's pool of texture palettes: palette objects for paletted
// textures, lent the device's palette numbers on demand. When more palettes
// are alive than numbers exist, the least recently selected palette gives
// its number up and is loaded again at its next selection. A device loss
// forgets every number; palettes are loaded again lazily.
#pragma once

#include "d3d9/d3d9.h"
#include "engine3d/device/device.h"
#include "engine3d/core/linkeditem.h"
#include "win32/windef.h"

class CTextureImage;

// One palette: 256 entries and, while it has one, a device palette number.
class CTexturePalette : public CLinkedListItem {
public:
    enum : BYTE { STATE_LOADED = 0, STATE_FILLED = 1, STATE_EMPTY = 2 };
    static constexpr WORD NO_NUMBER = 0xFFFF;

    // Copies the frame's palette of the image (at most 256 entries): 1 and
    // state filled, or 0 and state empty.
    int FillFromImage(const CTextureImage& image, DWORD frame, DWORD index);
    // In state filled: takes the number and loads the entries into the
    // device. Whether the palette is loaded.
    int LoadIntoDevice(IDirect3DDevice9* device, WORD number);

    LONG GetRefCount() const { return m_nRefs; }
    WORD GetNumber() const { return m_wNumber; }
    BYTE GetState() const { return m_state; }
    const PALETTEENTRY* GetEntries() const { return m_entries; }

private:
    friend class CTexturePalettePool;
    LONG m_nRefs = 1;
    WORD m_wNumber = NO_NUMBER;
    BYTE m_listIndex = 0;
    BYTE m_state = STATE_EMPTY;
    PALETTEENTRY m_entries[256] = {};
};

class CTexturePalettePool : public CDXDeviceMemory {
public:
    explicit CTexturePalettePool(DWORD maximum);
    ~CTexturePalettePool() override;

    // A palette with one reference, or null without memory.
    CTexturePalette* Acquire(int listIndex);
    void Release(CTexturePalette* palette);
    // Makes the palette current (loading it first when needed); nonzero on
    // success, 0 for an empty palette or a failed load.
    int Select(IDirect3DDevice9* device, CTexturePalette* palette);

    void OnLostDevice(C3DDevice*) override { ForgetNumbers(); }
    int OnResetDevice(C3DDevice*) override { return 1; }
    void OnDestroyDevice(C3DDevice*) override { ForgetNumbers(); }

    DWORD GetMaximum() const { return m_dwMaximum; }
    DWORD GetCount() const { return m_dwCount; }
    // Objects in each list, for inspection.
    DWORD CountInUse() const { return Count(m_inUseHead, m_inUseTail); }
    DWORD CountWaiting() const { return Count(m_waitingHead, m_waitingTail); }
    DWORD CountNumbered() const { return Count(m_numberedHead, m_numberedTail); }
    DWORD CountReleased() const { return Count(m_releasedHead, m_releasedTail); }

private:
    static DWORD Count(const CLinkedListItem& head, const CLinkedListItem& tail);
    static CTexturePalette* First(CLinkedListItem& head, CLinkedListItem& tail);
    static CTexturePalette* Last(CLinkedListItem& head, CLinkedListItem& tail);
    static void Append(CLinkedListItem& tail, CTexturePalette* palette) { tail.InsertBefore(palette); }
    static void Prepend(CLinkedListItem& head, CTexturePalette* palette) { head.InsertAfter(palette); }
    void Delete(CTexturePalette* palette);
    void ForgetNumbers();
    static void DeleteList(CLinkedListItem& head, CLinkedListItem& tail);

    DWORD m_dwMaximum;
    DWORD m_dwCount = 0;
    CLinkedListItem m_inUseHead, m_inUseTail;
    CLinkedListItem m_waitingHead, m_waitingTail;
    CLinkedListItem m_numberedHead, m_numberedTail;
    CLinkedListItem m_releasedHead, m_releasedTail;
};
