#include "world/sea/flatocean.h"

float AdvanceOceanClock(float clock, float elapsed, float period)
{
    clock += elapsed;
    if (period > 0.0f && period < clock) clock -= period;
    return clock;
}

CDXFlatOcean::~CDXFlatOcean()
{
    m_passes.Release();
    ReleaseGrid();
}

bool CDXFlatOcean::Create(C3DDevice* device)
{
    m_fTime = 0.0f;
    return CDXOcean::Create(device);
}

void CDXFlatOcean::Update(float elapsed)
{
    m_fTime = AdvanceOceanClock(m_fTime, elapsed, m_pEnvironment ? m_pEnvironment->GetTimePeriod() : 0.0f);
}

void CDXFlatOcean::ReleaseGrid()
{
    if (m_pGridVertices) m_pGridVertices->Release();
    if (m_pGridIndices) m_pGridIndices->Release();
    m_pGridVertices = nullptr;
    m_pGridIndices = nullptr;
}

bool CDXFlatOcean::CreateDeviceResources(C3DDevice* device)
{
    ReleaseGrid();
    if (!CreateOceanGrid(device, kColumns, FlatOceanGridRows(kRows), &m_pGridVertices, &m_pGridIndices)) return false;
    return CDXOcean::CreateDeviceResources(device);
}

bool CDXFlatOcean::CreateShaders(C3DDevice* device)
{
    m_bPixelShader20 = m_pEnvironment && m_pEnvironment->SupportsPixelShader(device, 2, 0) ? TRUE : FALSE;
    if (!CDXOcean::CreateShaders(device)) return false;
    return m_passes.Build(device, *this, kFlatOceanShaders, m_pGridVertices, m_pGridIndices);
}

void CDXFlatOcean::ReleaseShaders(C3DDevice* device)
{
    m_passes.Release();
    CDXOcean::ReleaseShaders(device);
}

void CDXFlatOcean::OnDestroyDevice(C3DDevice* device)
{
    ReleaseGrid();
    CDXOcean::OnDestroyDevice(device);
}

void CDXFlatOcean::Draw(C3DDevice* device)
{
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!d3d || !camera || !m_pEnvironment || m_passes.IsEmpty() || !m_pGridVertices) return;
    SOceanGridView view;
    BeginOceanGridView(*camera, device->GetViewport(), m_fFarDistance, true, view);
    if (!LimitOceanGridBand(*camera, GetSeaLevel(), m_fMinimumExtent, view)) return;
    const bool software = device->GetCaps().VertexShaderVersion < D3DVS_VERSION(1, 1);
    const DWORD bits = device->GetCache().stateBits;
    if (software) device->SetSoftwareVertexProcessing(TRUE);
    SetOceanGridConstants(device, *this, view, COceanPassList::ShoalKind(*this));
    const D3DXVECTOR4 light = m_pEnvironment->GetLightColor();
    D3DCOLOR factor = 0;
    SetColorFromFloats(factor, std::min(light.x, 1.0f), std::min(light.y, 1.0f), std::min(light.z, 1.0f),
                       std::min(light.w, 1.0f));
    if (m_bPixelShader20) {
        SetOceanPixelConstants(device, view, *m_pEnvironment);
        if (!m_pReflection) d3d->SetPixelShaderConstantF(9, &light.x, 1);
    } else if (!m_pReflection) {
        device->SetTextureFactor(factor);
    }
    // The strip's rows run both ways: both faces are the water's.
    device->SetCullMode(D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZ);
    device->SetStreamSource(0, m_pGridVertices, 3 * sizeof(float));
    d3d->SetIndices(m_pGridIndices);
    device->ResetTextureStages();
    device->SetDeviceTexture(0, nullptr);
    m_passes.Draw(device, *this, m_fTime, kColumns, kRows);
    d3d->SetIndices(nullptr);
    if (software)
        device->SetSoftwareVertexProcessing((bits & CDXRenderState::STATE_SOFTWAREVERTEXPROCESSING) ? TRUE : FALSE);
}
