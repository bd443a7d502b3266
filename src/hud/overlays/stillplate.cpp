/*
 * Keeps cards that each belong to a character and a cached still, and draws them as quads above
 * the heads. Open asks the cache for the still, and HandBack returns it before a card is removed,
 * whether by replacement, overflow, age or shutdown. Update ages and turns the cards; Prepare then
 * picks the visible ones, writes their vertices and fills the draw and texture lists in step for
 * DrawSolid. The draw list points into the cards, so code that removes a card must clear it as
 * well.
 */
#include "hud/overlays/stillplate.h"

#include <cmath>
#include <cstring>

#include "data/gamecore.h"
#include "draw2d/uitables.h"
#include "engine3d/core/math3d.h"
#include "engine3d/device/device.h"
#include "hud/overlays/accessorymanager.h"
#include "world/characters/rycharacter.h"

namespace {

// 30 degrees: the bob and spin run through sin(life x this)^2, once over
// the 6 seconds.
constexpr float kPhase = 0.5235988f;
// 50 degrees, the largest turn of a single update.
constexpr float kMaxSpin = 0.8726646f;
// Cards at sea are this much larger: a half width of 10 becomes 125.
constexpr float kSeaScale = 12.5f;

float Wave(float life)
{
    // Life 6 gives sin(180 degrees), so 0; life 4.5 gives 0.5, life 3 the peak of 1, and life 0 is
    // back at 0.
    const float s = std::sin(life * kPhase);
    return s * s;
}

}  // namespace

CStillPlate::~CStillPlate() { DeleteAll(); }

int CStillPlate::OnCommand(int command, void* parameter)
{
    if (command != 0 || !parameter) return 0;
    const auto* open = static_cast<const SStillPlateCommand*>(parameter);
    Open(open->characterId, open->number);
    return 1;
}

void CStillPlate::HandBack(CStillPlateParam& card)
{
    // The flag makes a second call do nothing, so one request is not released twice.
    if (!card.acquired) return;
    if (CStillCache* cache = GetStillCache(int(card.cache))) cache->ReleaseCachedItem(card.group, card.number);
    card.acquired = 0;
}

void CStillPlate::Open(DWORD characterId, DWORD number)
{
    // One card a character: the older one goes.
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
        if ((*it)->characterId != characterId) continue;
        // This must come before the erase, which destroys the group and number the cache needs.
        HandBack(**it);
        m_cards.erase(it);
        break;
    }
    auto card = std::make_unique<CStillPlateParam>();
    card->characterId = characterId;
    card->life = kLife;
    card->number = number;
    // Without a cache the card still joins the list and ages, but it stays unacquired and Prepare
    // passes over it.
    if (CStillCache* cache = GetStillCache(int(card->cache))) {
        cache->GetCachedItem(card->group, card->number);
        card->acquired = 1;
    }
    // A character without a facing yet would give a card without an
    // orientation: it keeps (0, 0, 1).
    const CRyCharacter* c = FindAccessoryCharacter(characterId);
    if (c && (c->m_vHeading[0] != 0.0f || c->m_vHeading[2] != 0.0f)) std::memcpy(card->facing, c->m_vHeading, 16);
    m_cards.push_back(std::move(card));
    // Checked after the new card is added, so the eighteenth pushes out the front one. New cards
    // go to the back, which makes the front the oldest.
    if (int(m_cards.size()) > kMaxCards) {
        HandBack(*m_cards.front());
        m_cards.pop_front();
    }
    // The list may still point to a card erased above.
    m_drawList.clear();
}

void CStillPlate::DeleteAll()
{
    for (auto& card : m_cards) HandBack(*card);
    m_cards.clear();
    m_drawList.clear();
    m_drawTextures.clear();
}

bool CStillPlate::CreateBuffer(C3DDevice* device)
{
    // An existing buffer is kept, so Attach, Prepare and a device reset can all call this freely.
    if (m_buffer.GetBuffer()) return true;
    return device && m_buffer.Create(device, kBufferBytes, kFvf, kStride) != nullptr;
}

bool CStillPlate::Attach(IAccessoryScene* scene)
{
    if (!scene) return false;
    m_pScene = scene;
    // If the buffer cannot be made, the scene is kept all the same, and Prepare tries again when
    // there are cards.
    return CreateBuffer(GetDevice());
}

void CStillPlate::Detach(IAccessoryScene* scene)
{
    if (scene != m_pScene) return;
    m_pScene = nullptr;
    DeleteAll();
    m_buffer.Drop();
}

void CStillPlate::Update(float elapsed)
{
    m_drawList.clear();
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        CStillPlateParam& card = **it;
        card.life -= elapsed;
        // A card at exactly 0 lives on until the next update.
        if (card.life < 0.0f) {
            HandBack(card);
            it = m_cards.erase(it);
            continue;
        }
        // Once per update, whatever its length.
        D3DXMATRIX turn;
        // The turned facing is stored back, so the turns add up. At life 4.5 the step is 25
        // degrees, at life 3 the full 50.
        D3DXMatrixRotationY(&turn, Wave(card.life) * kMaxSpin);
        const D3DXVECTOR4 f = Times(D3DXVECTOR4(card.facing[0], card.facing[1], card.facing[2], 0.0f), turn);
        card.facing[0] = f.x;
        card.facing[1] = f.y;
        card.facing[2] = f.z;
        card.facing[3] = 0.0f;
        ++it;
    }
}

bool CStillPlate::BuildCard(const CStillPlateParam& card, SVertex out[kCardVertices]) const
{
    const CStillCache* cache = GetStillCache(int(card.cache));
    const CRyCharacter* character = FindAccessoryCharacter(card.characterId);
    SStillCell cell;
    if (!cache || !character || !character->IsDrawable() || !cache->GetCell(card.group, card.number, &cell))
        return false;
    const CGameCore* core = GetAccessoryGameCore();
    const float k = core && core->IsAtSea() ? kSeaScale : 1.0f;
    const float hw = 10.0f * k, hh = hw * 1.1666666f;
    D3DXVECTOR4 at = GetCharacterHeadAnchor(*character);
    // On land the centre starts about 27.7 above the anchor (half height 11.7 plus 16), is 20
    // higher at life 3 and then sinks back. At sea the offsets grow with the card.
    at.y += hh + 16.0f * k + 20.0f * k * Wave(card.life);
    D3DXMATRIX roll, facing;
    D3DXMatrixIdentity(&roll);
    // The bob's constant serves here as a fixed roll of 30 degrees in the card's own plane.
    MatrixRotationXYZ(&roll, 0.0f, 0.0f, kPhase);
    D3DXMatrixIdentity(&facing);
    MatrixFromDirection(&facing, D3DXVECTOR4(card.facing[0], card.facing[1], card.facing[2], 0.0f),
                        D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    facing._41 = at.x;
    facing._42 = at.y;
    facing._43 = at.z;
    // The roll has to come first, about the card's centre; the facing matrix then turns the card
    // and moves it into the world.
    const D3DXMATRIX m = roll * facing;
    const float corners[4][2] = {{-hw, hh}, {hw, hh}, {-hw, -hh}, {hw, -hh}};
    const float uv[4][2] = {
        {cell.uv[0], cell.uv[1]}, {cell.uv[2], cell.uv[1]}, {cell.uv[0], cell.uv[3]}, {cell.uv[2], cell.uv[3]}};
    // The glow is white with four fifths of the blink alpha: 200 becomes 160.
    const D3DCOLOR glow = D3DCOLOR(DWORD(GetBlinkAlpha() * 4 / 5) << 24 | 0xFFFFFFu);
    // Two triangles over the four corners, sharing the diagonal from 1 to 2.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    // Both quads have the same corners; the first is the opaque white base, the second carries the
    // glow.
    for (int q = 0; q < 2; ++q)
        for (int i = 0; i < 6; ++i) {
            const int c = kOrder[i];
            const D3DXVECTOR4 p = Times(D3DXVECTOR4(corners[c][0], corners[c][1], 0.0f, 1.0f), m);
            out[q * 6 + i] = SVertex{p.x, p.y, p.z, q == 0 ? 0xFFFFFFFFu : glow, uv[c][0], uv[c][1]};
        }
    return true;
}

void CStillPlate::Prepare(C3DDevice* device)
{
    m_drawList.clear();
    m_drawTextures.clear();
    if (m_cards.empty() || !CreateBuffer(device ? device : GetDevice())) return;
    CCamera* camera = m_pScene ? m_pScene->GetAccessoryCamera() : nullptr;
    const SIZE screen = GetBackBufferSize(device ? device : GetDevice());
    std::vector<const CStillPlateParam*> chosen;
    for (const auto& card : m_cards) {
        // The list runs from the oldest card, so when more than six are visible the newer ones are
        // left out.
        if (int(chosen.size()) >= kMaxDrawn) break;
        const CRyCharacter* c = FindAccessoryCharacter(card->characterId);
        float depth = 0.0f;
        if (!card->acquired || !c || !camera ||
            !IsInView(camera, UINT(screen.cx), UINT(screen.cy), GetCharacterHeadAnchor(*c), &depth))
            continue;
        chosen.push_back(card.get());
    }
    if (chosen.empty()) return;
    void* data = nullptr;
    if (!m_buffer.Write(UINT(chosen.size()) * kCardVertices * kStride, &data)) return;
    m_nFirstVertex = m_buffer.GetStartVertex();
    auto* vertices = static_cast<SVertex*>(data);
    for (const CStillPlateParam* card : chosen) {
        // Built aside first, so that a card that fails leaves nothing in the buffer.
        SVertex written[kCardVertices];
        SStillCell cell;
        const CStillCache* cache = GetStillCache(int(card->cache));
        // The cache can be used without a check here, since BuildCard has already failed if there
        // is none.
        if (!BuildCard(*card, written) || !cache->GetCell(card->group, card->number, &cell) || !cell.texture) continue;
        // The slot is the number of cards accepted so far, not the loop position. If the second of
        // three fails, the third takes slot 1, where DrawSolid looks for it.
        std::memcpy(vertices + m_drawList.size() * kCardVertices, written, sizeof written);
        m_drawList.push_back(card);
        m_drawTextures.push_back(cell.texture->GetTexture());
    }
    m_buffer.Unlock();
}

void CStillPlate::DrawSolid(C3DDevice* device)
{
    if (!device || IsHudHiddenByEvent(m_pScene) || m_drawList.empty() || !m_buffer.GetBuffer()) return;
    CDXStateStack& stack = device->GetStateStack();
    stack.Push(*device);
    device->SetLighting(FALSE);
    device->SetFogEnable(FALSE);
    device->SetCullMode(D3DCULL_NONE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetAlphaTestEnable(TRUE);
    // 16/255, which cuts the nearly clear edges of the still so that they write no depth.
    device->SetAlphaFunc(D3DCMP_GREATEREQUAL, 0.0627451f);
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetVertexBlendCount(0);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    device->SetColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // BuildCard has already put the vertices in world space.
    device->SetWorldMatrix(identity, 0);
    device->SetFVF(kFvf);
    m_buffer.SetStream(device, 0);
    for (size_t i = 0; i < m_drawList.size(); ++i) {
        device->SetDeviceTexture(0, m_drawTextures[i]);
        const UINT first = m_nFirstVertex + UINT(i) * kCardVertices;
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, first, 2);
        // The second quad, six vertices on, is added over the base to brighten it.
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, first + 6, 2);
    }
    device->SetStreamSource(0, nullptr, 0);
    device->SetDeviceTexture(0, nullptr);
    stack.Pop(*device);
}

void CStillPlate::OnLostDevice(C3DDevice*)
{
    // The cards themselves survive a lost device; Prepare fills the lists again once there is a
    // buffer.
    m_buffer.Drop();
    m_drawList.clear();
    m_drawTextures.clear();
}

bool CStillPlate::OnResetDevice(C3DDevice* device)
{
    m_buffer.Drop();
    return CreateBuffer(device ? device : GetDevice());
}

void ShowStillPlate(DWORD characterId, int stillNumber)
{
    // The number is cut to 16 bits: 65537 would ask for still 1.
    SStillPlateCommand command{characterId, WORD(stillNumber)};
    if (CAccessoryManager* m = CAccessoryManager::Find()) m->SendCommand(ACCESSORY_STILL_PLATE, 0, &command);
}
