// The screen flash: one full-screen rectangle of one colour whose opacity
// fades toward a target over time (the sea scene's lightning). The rectangle
// lives in a default-pool vertex buffer that is dropped when the device is
// lost and rebuilt from the stored rectangle when it is reset.
#pragma once

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class CScreenFlash : public CDXDeviceMemory {
public:
    enum { FADE_NONE = 0, FADE_LINEAR = 1, FADE_EXPONENTIAL = 2 };
    static constexpr float kVisibleOpacity = 1.0f / 256.0f;

    CScreenFlash() = default;
    ~CScreenFlash() override;
    CScreenFlash(const CScreenFlash&) = delete;
    CScreenFlash& operator=(const CScreenFlash&) = delete;

    // Makes the buffer and joins the device's list; 0 when the buffer cannot
    // be made (the flash then stays off the list).
    int Create(C3DDevice* device);
    // Makes the buffer when there is none: the stored rectangle, or the
    // whole back buffer when it is empty. 1 on success.
    int CreateBuffer(C3DDevice* device);
    // Stores the rectangle and rewrites the vertices; 0 only when the lock
    // fails.
    int SetRect(int left, int top, int right, int bottom);
    // Red, green, blue and the current opacity.
    void SetColor(const D3DXVECTOR4& rgba);
    // Fades from start to target over duration seconds; duration 0 or less
    // sets the target at once.
    void StartFade(int mode, float duration, float start, float target);
    void Step(float seconds);
    // Draws the rectangle: blend 0 alpha blended, 1 or 2 additive, other
    // values with the blend states as they are.
    void Render(C3DDevice* device, int blend);

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    float GetOpacity() const { return m_fOpacity; }
    float GetTarget() const { return m_fTarget; }
    int GetFadeMode() const { return m_nFadeMode; }
    float GetFadeRate() const { return m_fFadeRate; }
    IDirect3DVertexBuffer9* GetBuffer() const { return m_pBuffer; }

private:
    void ReleaseBuffer();
    int WriteVertices(float left, float top, float right, float bottom);

    IDirect3DVertexBuffer9* m_pBuffer = nullptr;
    int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    int m_nFadeMode = FADE_NONE;
    float m_fFadeRate = 1.0f;
    float m_fTarget = 0.0f;
    float m_fRed = 0.0f, m_fGreen = 0.0f, m_fBlue = 0.0f, m_fOpacity = 0.0f;
};
