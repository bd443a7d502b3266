// The compass map (HUD part 10, sea scene): a 256 x 256 texture of the sea
// around the own ship, 5 x 5 world cells of 48 x 48 pixels from the
// compass-map block file, with a white mark on every discovered landmark,
// and the list of those landmarks with their texture coordinates. It draws
// nothing itself: the sea compass and the survey display show it. The
// texture is rebuilt only when the ship's window moves to another cell.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "data/mapblocks.h"
#include "hud/parts/operationparts.h"

struct CLandMarkMapPoint;
class CGameCore;

class CKompasMap final : public COperationParts {
public:
    static constexpr int kTextureSide = 256;
    static constexpr int kWindow = 5;
    static constexpr D3DCOLOR kOutsideColour = 0x80000000u;
    static constexpr D3DCOLOR kMarkColour = 0xFFFFFFFFu;
    static constexpr D3DCOLOR kMarkEdgeColour = 0x80FFFFFFu;
    // How a texture format is written: 32-bit, 4444, or 1555 for any other.
    enum EFormatClass { FORMAT_8888 = 0, FORMAT_4444 = 1, FORMAT_1555 = 2 };

    // A marked landmark: the mark's texture coordinates and its record (the
    // game core's landmark map owns it).
    struct SLandMarkStore {
        float u = 0.0f, v = 0.0f;
        const CLandMarkMapPoint* landmark = nullptr;
    };

    // Decoded blocks by number, oldest first. Adding drops the oldest entry
    // first, so the table keeps the block added last (and lives for the
    // process, with the part manager).
    class CCacheTable {
    public:
        // The block's bytes (moved to the newest end), or null.
        const BYTE* Find(int block);
        void Add(int block, const BYTE* data, size_t length);
        void Clear();
        size_t GetCount() const { return m_entries.size(); }

    private:
        struct CCache {
            int block = 0;
            std::vector<BYTE> data;
        };
        std::list<CCache> m_entries;
        std::map<int, std::list<CCache>::iterator> m_index;
    };

    explicit CKompasMap(IOperationScene* scene) : COperationParts(scene) {}
    ~CKompasMap() override;

    void OnOpen() override;
    void OnClose() override;
    void Draw() override {}
    void Update(float elapsed) override;
    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override {}
    BOOL IsMouseEnabled() override { return FALSE; }
    int OnCommand(unsigned, LONG_PTR) override { return 1; }

    // Redraws the window around the own ship when it moved to another cell.
    void Rebuild();
    // Forgets the window drawn last, so the next update draws it again.
    void Refresh() { m_lastCell = POINT{-1, -1}; }

    IDirect3DTexture9* GetTexture() const { return m_pTexture; }
    int GetFormatClass() const { return m_nFormatClass; }
    const std::vector<SLandMarkStore>& GetLandMarks() const { return m_landmarks; }
    POINT GetLastCell() const { return m_lastCell; }
    // How often the texture was redrawn.
    int GetRebuildCount() const { return m_nRebuilds; }

    static int GetFormatClass(D3DFORMAT format);
    // One 0xAARRGGBB pixel in the format class (the low 16 bits for 4444 and
    // 1555).
    static DWORD ConvertPixel(int formatClass, DWORD argb);
    // 48 x 48 pixels into locked bits at (x, y) with the pitch.
    static void CopyBlock(int formatClass, const BYTE* pixels, BYTE* bits, int pitch, int x, int y);
    // The landmark mark at (x, y): the point and its four neighbours, each
    // only inside the texture.
    static void StampMark(int formatClass, BYTE* bits, int pitch, int x, int y);
    // The cache of the current part manager.
    static CCacheTable& Cache();

private:
    void DrawBlocks(CMapBlockFile& file, BYTE* bits, int pitch, const POINT* cells);
    void MarkLandMarks(BYTE* bits, int pitch, const POINT* cells, const CGameCore& core);

    POINT m_lastCell{-1, -1};
    int m_nFormatClass = FORMAT_8888;
    IDirect3DTexture9* m_pTexture = nullptr;
    std::vector<SLandMarkStore> m_landmarks;
    int m_nRebuilds = 0;
};
