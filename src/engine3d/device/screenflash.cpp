/*
 * Draws one flat-coloured rectangle in screen coordinates and moves its opacity over time. Create
 * builds the vertex buffer and links the object to the device's list; the lost and reset callbacks
 * then drop and rebuild that buffer from the stored rectangle. StartFade sets up a fade, Step
 * advances it and Render reads the resulting opacity. Colour and fade state live in the object
 * rather than in the buffer, so they outlast a device reset.
 */
#include "engine3d/device/screenflash.h"

#include <cmath>
#include <cstring>

namespace {

// Four vertices of four floats (x, y, z, rhw), the layout D3DFVF_XYZRHW stands for.
constexpr UINT kFlashBytes = 4 * 16;

}  // namespace

CScreenFlash::~CScreenFlash() { ReleaseBuffer(); }

void CScreenFlash::ReleaseBuffer()
{
    if (m_pBuffer) m_pBuffer->Release();
    // Nulling the pointer lets this run again, as when the destructor follows OnDestroyDevice, and
    // makes CreateBuffer build a new buffer.
    m_pBuffer = nullptr;
}

int CScreenFlash::WriteVertices(float left, float top, float right, float bottom)
{
    void* data = nullptr;
    if (!m_pBuffer || FAILED(m_pBuffer->Lock(0, 0, &data, 0)) || !data) return 0;
    // The zigzag order, left edge then right edge, lets a four-vertex strip cover the rectangle
    // with two triangles. The positions are already in pixels, so no transform applies.
    const float vertices[16] = {left, top, 0, 1, left, bottom, 0, 1, right, top, 0, 1, right, bottom, 0, 1};
    std::memcpy(data, vertices, sizeof(vertices));
    m_pBuffer->Unlock();
    return 1;
}

int CScreenFlash::CreateBuffer(C3DDevice* device)
{
    if (m_pBuffer) return 1;
    if (!device) return 0;
    m_pBuffer = device->CreateVertexBuffer(kFlashBytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW, D3DPOOL_DEFAULT);
    if (!m_pBuffer) return 0;
    // Zero width or zero height alone is enough to count as empty.
    if (m_nLeft != m_nRight && m_nTop != m_nBottom)
        WriteVertices(static_cast<float>(m_nLeft), static_cast<float>(m_nTop), static_cast<float>(m_nRight),
                      static_cast<float>(m_nBottom));
    else
        WriteVertices(0.0f, 0.0f, static_cast<float>(device->GetPresentParameters().BackBufferWidth),
                      static_cast<float>(device->GetPresentParameters().BackBufferHeight));
    return 1;
}

int CScreenFlash::Create(C3DDevice* device)
{
    if (!CreateBuffer(device)) return 0;
    if (!IsLinked()) device->AddDeviceMemory(this);
    return 1;
}

int CScreenFlash::SetRect(int left, int top, int right, int bottom)
{
    m_nLeft = left;
    m_nTop = top;
    m_nRight = right;
    m_nBottom = bottom;
    // Without a buffer, storing is enough: CreateBuffer writes these values later.
    if (!m_pBuffer) return 1;
    return WriteVertices(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                         static_cast<float>(bottom));
}

void CScreenFlash::SetColor(const D3DXVECTOR4& rgba)
{
    m_fRed = rgba.x;
    m_fGreen = rgba.y;
    m_fBlue = rgba.z;
    m_fOpacity = rgba.w;
}

void CScreenFlash::StartFade(int mode, float duration, float start, float target)
{
    m_fTarget = target;
    if (duration > 0.0f) {
        m_nFadeMode = mode;
        m_fOpacity = start;
        // The linear rate is signed opacity per second: 1 to 0 over 0.5 seconds gives -2. The
        // exponential rate is the inverse of duration, which sets the pace rather than a fixed
        // end.
        if (mode == FADE_LINEAR)
            m_fFadeRate = (target - start) / duration;
        else if (mode == FADE_EXPONENTIAL)
            m_fFadeRate = 1.0f / duration;
    } else {
        m_nFadeMode = FADE_NONE;
        m_fOpacity = target;
    }
}

void CScreenFlash::Step(float seconds)
{
    const float diff = m_fTarget - m_fOpacity;
    if (m_nFadeMode == FADE_LINEAR) {
        const float step = seconds * m_fFadeRate;
        // A step longer than the remaining distance lands on the target and ends the fade: with
        // -0.1 left, a step of -0.2 is not added.
        if (std::fabs(step) <= std::fabs(diff)) {
            m_fOpacity += step;
        } else {
            m_fOpacity = m_fTarget;
            m_nFadeMode = FADE_NONE;
        }
    } else if (m_nFadeMode == FADE_EXPONENTIAL) {
        if (std::fabs(diff) < kVisibleOpacity) {
            m_fOpacity = m_fTarget;
            m_nFadeMode = FADE_NONE;
        } else {
            // Dividing the distance by more than 1 closes in without overshoot, however long the
            // step. From 1 to 0 with duration 1, a step of 0.5 seconds leaves 1 / 1.5, about 0.67.
            m_fOpacity = m_fTarget - diff / (seconds * m_fFadeRate + 1.0f);
        }
    }
}

void CScreenFlash::Render(C3DDevice* device, int blend)
{
    // Written as a negated test so that a NaN opacity is skipped too.
    if (!device || !m_pBuffer || !(m_fOpacity > kVisibleOpacity)) return;
    if (blend == 0) {
        device->SetAlphaBlendEnable(TRUE);
        device->SetBlendOp(D3DBLENDOP_ADD);
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    } else if (blend == 1 || blend == 2) {
        device->SetAlphaBlendEnable(TRUE);
        device->SetBlendOp(D3DBLENDOP_ADD);
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    }
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    D3DCOLOR factor = 0;
    SetColorFromFloats(factor, m_fRed, m_fGreen, m_fBlue, m_fOpacity);
    device->SetTextureFactor(factor);
    device->SetFirstStage(1);
    // Colour and alpha both come from the texture factor, so the vertices need neither colours nor
    // texture coordinates.
    device->SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT);
    device->SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT);
    device->SetFVF(D3DFVF_XYZRHW);
    device->SetStreamSource(0, m_pBuffer, 16);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    // Depth test and depth writes are left on, whatever they were before the call.
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
}

// Direct3D 9 cannot reset a device while default-pool resources are still held.
void CScreenFlash::OnLostDevice(C3DDevice*) { ReleaseBuffer(); }

int CScreenFlash::OnResetDevice(C3DDevice* device)
{
    CreateBuffer(device);
    return 1;
}

void CScreenFlash::OnDestroyDevice(C3DDevice*)
{
    ReleaseBuffer();
    Unregister();
}
