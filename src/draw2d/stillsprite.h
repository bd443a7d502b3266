// A still of the still image cache shown in a draw list: item icons in
// grids and slots, faces and portraits. The sprite holds one use of its
// still while it shows it, so the still keeps its cell.
#pragma once

#include "draw2d/sprite.h"
#include "draw2d/stillcache.h"

class CStillSprite : public CSprite {
public:
    ~CStillSprite() override { ReleaseStill(); }

    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Release() override { CSprite::Release(); }
    void Update(C3DDevice* device, BOOL force) override;

    void SetStill(CStillCache* cache, DWORD group, DWORD number, int x, int y, const D3DCOLOR colours[4]);
    void SetStill(CStillCache* cache, DWORD group, DWORD number, int x, int y, D3DCOLOR colour);
    void SetStill(CStillCache* cache, DWORD group, DWORD number, POINT at, D3DCOLOR colour)
    {
        SetStill(cache, group, number, at.x, at.y, colour);
    }
    void SetStillInRect(CStillCache* cache, DWORD group, DWORD number, const RECT& rect, const D3DCOLOR colours[4]);
    void SetStillInRect(CStillCache* cache, DWORD group, DWORD number, const RECT& rect, D3DCOLOR colour);
    void SetStillInRect(CStillCache* cache, DWORD group, DWORD number, int x, int y, int width, int height,
                        D3DCOLOR colour);
    void ReleaseStill();

    CStillCache* GetCache() const { return m_pCache; }
    DWORD GetGroup() const { return m_dwGroup; }
    DWORD GetNumber() const { return m_dwNumber; }

private:
    void TakeStill(CStillCache* cache, DWORD group, DWORD number, const D3DCOLOR colours[4]);

    CStillCache* m_pCache = nullptr;
    DWORD m_dwGroup = 0;
    DWORD m_dwNumber = 0;
};
