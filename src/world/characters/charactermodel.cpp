#include "world/characters/charactermodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/hostregistration.h"
#include "data/charaparts.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/math3d.h"
#include "engine3d/device/device.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/motiondata.h"
#include "user/mfc_winapp.h"
#include "game/model/battlestate.h"
#include "world/characters/charactermodelcontroller.h"
#include "world/characters/rycharacter.h"

IMPLEMENT_TYPEID_BASE(CRyCharacterModel, CModelObject)
IMPLEMENT_TYPEID_BASE(CRyCharacterPartModel, CChildModelObject)
IMPLEMENT_TYPEID(CRyGroundAttachment)

ICharacterModelHost* GetCharacterModelHost() { return FindRegisteredHost<ICharacterModelHost>(); }

namespace {

WORD Half(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// The placement's translation as a point.
D3DXVECTOR4 Origin(const D3DXMATRIX& m) { return D3DXVECTOR4(m._41, m._42, m._43, 1.0f); }

float FloatAt(const BYTE* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

const CCharaPartTables* Tables() { return FindCharaPartTables(); }

// The item slots 6, 7 and 8 share the lookup of slot 6. A negative id or missing tables give an
// empty record, which tests as false.
SCharaAppearanceRecord LookupAppearance(int slot, int id)
{
    const CCharaPartTables* tables = Tables();
    if (!tables || id < 0) return {};
    return SCharaAppearanceRecord{tables->LookupCharaPartById(slot >= 6 ? 6 : slot, id)};
}

SCharaPartRecord FindPartRecord(int bodyType, int slot, int variant)
{
    const CCharaPartTables* tables = Tables();
    if (!tables) return {};
    return SCharaPartRecord{tables->FindCharaPartRecord(bodyType, slot, variant)};
}

// The low byte goes to x, so 0x0000FF becomes (1, 0, 0, 1).
D3DXVECTOR4 ColourOf(DWORD bgr)
{
    return D3DXVECTOR4(static_cast<float>(bgr & 0xFF) / 255.0f, static_cast<float>((bgr >> 8) & 0xFF) / 255.0f,
                       static_cast<float>((bgr >> 16) & 0xFF) / 255.0f, 1.0f);
}

// Colour slots of the parts' colour parameters: (first, count) by part.
constexpr int kPartColourFirst[CHARA_PART_SLOTS] = {0, 1, 4, 2, 9, 10, 0, 0, 0};
constexpr int kPartColourCount[CHARA_PART_SLOTS] = {0, 0, 3, 2, 1, 1, 0, 0, 0};
constexpr int kBodyColourParams[4] = {0, 1, 7, 8};

void SetParamColours(CModelData* data, int param, const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    if (!data || param < 0 || static_cast<DWORD>(param) >= data->GetColourParamCount()) return;
    SColourParam p = data->GetColourParam(static_cast<DWORD>(param));
    p.SetColourA(a.x, a.y, a.z, a.w);
    p.SetColourB(b.x, b.y, b.z, b.w);
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

SHORT SCharaAppearanceRecord::Variant(int i) const
{
    // The signed value lets 0xFFFF come out as -1, which callers take as no variant.
    return static_cast<SHORT>(Half(bytes + 2 * static_cast<std::ptrdiff_t>(i)));
}
WORD SCharaAppearanceRecord::Flags() const { return Half(bytes + 8); }
int SCharaAppearanceRecord::ColourCount() const { return std::min(Flags() & 0xF, 5); }
int SCharaAppearanceRecord::ColourSlot(int i) const { return bytes[10 + i]; }

void SCharaAppearanceRecord::Colours(int i, D3DXVECTOR4* a, D3DXVECTOR4* b) const
{
    // Pair i takes eight bytes: pair 2 starts at byte 32, with its first colour in bytes 32 to 34
    // and its second in 36 to 38. The fourth byte of each colour is skipped and alpha is 1.
    const BYTE* e = bytes + 16 + 8 * static_cast<std::ptrdiff_t>(i);
    *a = D3DXVECTOR4(e[0] / 255.0f, e[1] / 255.0f, e[2] / 255.0f, 1.0f);
    *b = D3DXVECTOR4(e[4] / 255.0f, e[5] / 255.0f, e[6] / 255.0f, 1.0f);
}

WORD SCharaPartRecord::Model() const { return Half(bytes); }
WORD SCharaPartRecord::Texture() const { return Half(bytes + 2); }
// A 12-byte record holds at most three cloth numbers.
int SCharaPartRecord::ClothCount() const { return std::min<int>(Half(bytes + 4), 3); }
WORD SCharaPartRecord::Cloth(int i) const { return Half(bytes + 6 + 2 * static_cast<std::ptrdiff_t>(i)); }

// ---------------------------------------------------------------------------
// Part models and requests

int CRyCharacterPartModel::GetMaterialOverride(D3DMATERIAL9* out)
{
    if (!m_pOwner || !(m_pOwner->GetOpacity() < 1.0f)) return 0;
    const float alpha = m_pOwner->GetOpacity();
    *out = D3DMATERIAL9{};
    out->Diffuse = {1.0f, 1.0f, 1.0f, alpha};
    out->Ambient = {1.0f, 1.0f, 1.0f, alpha};
    return 1;
}

void CRyCharacterPartModel::Empty()
{
    AttachModelData(nullptr);
    SetTextureData(nullptr, 0);
}

// Handles one resource at a time: a new key cancels the pending one, the same key is left to run
// on, and kNoRequest or a missing manager reports failure and completion at once, so that whatever
// follows on OnDone still goes ahead.
void CRyCharaRequest::Request(DWORD key)
{
    if (key == m_dwId) return;
    Cancel();
    CResourceManager* manager = FindResourceManager();
    if (key == kNoRequest || !manager) {
        OnFailed(key, 5);
        OnDone(key);
        return;
    }
    // The key is noted before the call, because a cached resource can answer inside
    // RequestResource, and its completion has to find the request already marked as pending.
    m_dwId = key;
    manager->RequestResource(m_dwType, key, this);
}

void CRyCharaRequest::Cancel()
{
    if (m_dwId == kNoRequest) return;
    m_dwId = kNoRequest;
    if (CResourceManager* manager = FindResourceManager()) manager->CancelRequestAll(this);
}

void CRyCharaPartModelRequest::OnLoaded(C3DResource* resource)
{
    auto* data = resource ? static_cast<CModelData*>(resource->QueryType(CModelData::GetClassTypeID())) : nullptr;
    if (m_pPart) m_pPart->AttachModelData(data);
    ReleaseResource(resource);
}

void CRyCharaPartModelRequest::OnFailed(DWORD, int)
{
    if (m_pPart) m_pPart->AttachModelData(nullptr);
}

void CRyCharaPartTextureRequest::OnLoaded(C3DResource* resource)
{
    if (m_pPart) m_pPart->SetTextureData(resource, 0);
    ReleaseResource(resource);
}

void CRyCharaPartTextureRequest::OnFailed(DWORD, int)
{
    if (m_pPart) m_pPart->SetTextureData(nullptr, 0);
}

CRyModelDataRequest::~CRyModelDataRequest() { Drop(); }

// Keeps the loaded reference in the slot instead of giving it up, and releases what the slot held
// before. A resource of another type is released and leaves the slot as it was.
void CRyModelDataRequest::OnLoaded(C3DResource* resource)
{
    auto* data = resource ? static_cast<CModelData*>(resource->QueryType(CModelData::GetClassTypeID())) : nullptr;
    if (!m_ppSlot || !data) {
        ReleaseResource(resource);
        return;
    }
    if (*m_ppSlot) static_cast<C3DResource*>(*m_ppSlot)->Release();
    *m_ppSlot = data;
}

void CRyModelDataRequest::OnFailed(DWORD, int)
{
    if (m_ppSlot && *m_ppSlot) {
        static_cast<C3DResource*>(*m_ppSlot)->Release();
        *m_ppSlot = nullptr;
    }
}

void CRyModelDataRequest::Drop()
{
    // Cancelling first keeps a late answer from filling the slot after it was emptied; OnFailed is
    // used here for its release of the slot.
    Cancel();
    OnFailed(kNoRequest, 0);
}

CRyCharacterClothRequest::~CRyCharacterClothRequest() { Stop(); }

void CRyCharacterClothRequest::Stop()
{
    m_nLeft = 0;
    m_record = {};
    Cancel();
    ReleaseResource(m_pTexture);
    m_pTexture = nullptr;
}

// Loads the record's texture first and then its cloth pieces one after another from the last to
// the first: with two pieces m_nLeft goes 2, 1, 0, and Cloth(1) is asked for before Cloth(0).
void CRyCharacterClothRequest::Start(SCharaPartRecord record)
{
    Stop();
    m_record = record;
    if (!record || record.ClothCount() == 0) return;
    m_nLeft = record.ClothCount();
    m_dwType = CHARA_RESOURCE_TEXTURE_REQUEST;
    Request(kCharaTextureKey | record.Texture());
}

void CRyCharacterClothRequest::OnLoaded(C3DResource* resource)
{
    // RequestNext counts down before it asks, so an unchanged count means that this answer is the
    // texture. Its reference is held until the chain is done.
    if (m_record && m_nLeft == m_record.ClothCount()) {
        ReleaseResource(m_pTexture);
        m_pTexture = resource;
        return;
    }
    if (m_pModel && resource) m_pModel->AddClothPiece(resource, m_pTexture, m_nSlot, TRUE);
    ReleaseResource(resource);
}

// Nothing to undo: a piece that fails is left out and OnDone carries the chain on; without the
// texture the pieces are made with a null one.
void CRyCharacterClothRequest::OnFailed(DWORD, int) {}

void CRyCharacterClothRequest::OnDone(DWORD id)
{
    CRyCharaRequest::OnDone(id);
    // The chain goes on from here (the same call stack for cached blocks).
    if (m_bChaining) return;
    // Cached pieces complete inside RequestNext and come back here; the flag makes those inner
    // calls return, and the loop asks for the next piece instead of going deeper with each one.
    m_bChaining = true;
    while (m_dwId == kNoRequest && m_nLeft > 0) RequestNext();
    m_bChaining = false;
    if (m_dwId == kNoRequest && m_nLeft == 0) {
        ReleaseResource(m_pTexture);
        m_pTexture = nullptr;
    }
}

void CRyCharacterClothRequest::RequestNext()
{
    --m_nLeft;
    const WORD number = m_record.Cloth(m_nLeft);
    m_dwType = CHARA_RESOURCE_CLOTH;
    // No request is made for an empty number, so m_dwId stays at kNoRequest and the loop in OnDone
    // goes on to the next.
    if (number == 0xFFFF) {
        OnFailed(kNoRequest, 5);
        return;
    }
    Request(kCharaClothKey | number);
}

// ---------------------------------------------------------------------------
// Ground attachment and connectors

D3DXMATRIX* CRyGroundAttachment::GetMatrix(D3DXMATRIX* out, int)
{
    const D3DXMATRIX& world = m_pModel->GetWorldMatrix();
    SetMatrixIdentity(out);
    ICharacterModelHost* host = GetCharacterModelHost();
    if (m_pModel->GetOwner() && host && host->HasGround()) {
        const D3DXVECTOR4 n = m_pModel->GetGroundNormal();
        D3DXVECTOR4 x(world._11, world._12, world._13, 0.0f), z, xAxis;
        // Builds axes with the ground normal as y and the model's x turned onto the ground. On
        // level ground, x (1, 0, 0) and n (0, 1, 0) give z (0, 0, 1), and n with z gives x back.
        CrossVector(&z, x, n);
        Normalize3(&z, z);
        z.w = 0.0f;
        CrossVector(&xAxis, n, z);
        xAxis.w = 0.0f;
        const D3DXVECTOR4 rows[3] = {xAxis, D3DXVECTOR4(n.x, n.y, n.z, 0.0f), z};
        for (int r = 0; r < 3; ++r) {
            out->m[r][0] = rows[r].x;
            out->m[r][1] = rows[r].y;
            out->m[r][2] = rows[r].z;
            out->m[r][3] = 0.0f;
        }
    }
    out->_41 = world._41;
    out->_42 = world._42;
    out->_43 = world._43;
    return out;
}

void CRyAttachmentConnector::GetBoneMatrix(DWORD index, D3DXMATRIX* out) const
{
    m_pAttachment->GetMatrix(out, static_cast<int>(index));
}

void CRyAttachmentConnector::GetRestMatrix(DWORD, D3DXMATRIX* out) const { SetMatrixIdentity(out); }

// ---------------------------------------------------------------------------
// The model

CRyCharacterModel::CRyCharacterModel(BOOL ground)
    : m_bGround(ground), m_pController(std::make_unique<CRyCharacterModelController>())
{
    for (int i = 0; i < CHARA_PART_SLOTS; ++i) {
        m_nPartIds[i] = -1;
        m_parts[i].SetOwner(this);
        m_parts[i].LinkToParent(this, 0);
        m_partRequests[i].SetTarget(&m_parts[i]);
        m_textureRequests[i].SetTarget(&m_parts[i]);
        m_clothRequests[i].SetTarget(this, i);
    }
    for (auto& slot : m_colours) slot[0] = slot[1] = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    m_faceRequests[0].SetTarget(&m_pFarFace);
    m_faceRequests[1].SetTarget(&m_pNearFace);
    for (int i = 0; i < 3; ++i) m_handRequests[i].SetTarget(&m_pHands[i]);
    m_wholeBodyRequest.SetTarget(&m_pWholeBody);
    SetController(m_pController.get());
}

CRyCharacterModel::~CRyCharacterModel()
{
    // The character forgets the model first, while it still answers.
    if (ICharacterModelOwner* owner = GetOwner()) owner->OnModelDetached();
    // From here on the effects and the controller have no owner to ask. The requests are cancelled
    // next, since they hold pointers to parts and slots of this model that are about to go.
    SetOwner(nullptr);
    m_effects.Clear();
    for (int i = 0; i < CHARA_PART_SLOTS; ++i) {
        m_partRequests[i].Cancel();
        m_textureRequests[i].Cancel();
        m_clothRequests[i].Stop();
    }
    for (auto& r : m_faceRequests) r.Drop();
    for (auto& r : m_handRequests) r.Drop();
    m_wholeBodyRequest.Drop();
    ICharacterModelHost* host = GetCharacterModelHost();
    // Effects of others that followed the figure or its right hand let go.
    if (CEffectManager* effects = host ? host->GetCharacterEffectManager() : nullptr) {
        effects->DetachConnector(static_cast<IAttachment*>(this), 0);
        effects->DetachConnector(static_cast<IAttachment*>(&m_parts[6]), 0);
    }
    m_cloth.DeleteAll();
    SetController(nullptr);
    for (auto& part : m_parts) part.Empty();
}

ICharacterModelOwner* CRyCharacterModel::GetOwner() const { return m_pController->GetOwner(); }

void CRyCharacterModel::SetOwner(ICharacterModelOwner* owner) { m_pController->SetOwner(owner); }

CModelData* CRyCharacterModel::LoadModelNow(WORD number)
{
    C3DResource* r = LoadResourceNow(CHARA_RESOURCE_MODEL, kCharaModelKey | number);
    auto* data = r ? static_cast<CModelData*>(r->QueryType(CModelData::GetClassTypeID())) : nullptr;
    if (r && !data) r->Release();
    return data;
}

C3DResource* CRyCharacterModel::LoadTextureNow(WORD number)
{
    return LoadResourceNow(CHARA_RESOURCE_TEXTURE, kCharaTextureKey | number);
}

// Loads the new body before anything is changed, so a missing record or model leaves the figure as
// it was. A negative type takes off body and parts. On success the remembered appearances are
// loaded again, because part records depend on the body type.
void CRyCharacterModel::SetBodyType(int type)
{
    if (type == m_nBodyType) return;
    if (type < 0) {
        AttachModelData(nullptr);
        m_nBodyType = type;
        m_wholeBodyRequest.Drop();
        for (int i = 0; i < CHARA_PART_SLOTS; ++i) SetPart(i, -1);
        m_pController->RestartMotion(this);
        return;
    }
    const CCharaPartTables* tables = Tables();
    const BYTE* body = tables ? tables->FindCharaPartTable(type) : nullptr;
    // A body type without a record changes nothing.
    if (!body) return;
    WORD model = Half(body);
    // With the top bit set the record borrows a base body, and the lowest bit of the type picks
    // it: type 5 becomes 1, type 4 becomes 0, and the part lookups below use that type too. The
    // whole-body number still comes from the record of the type asked for.
    if (model & 0x8000) {
        type &= 1;
        model = tables->GetBaseBodyModel(type);
        if (model == 0xFFFF) return;
    }
    CModelData* data = LoadModelNow(model);
    if (!data) return;
    SetModelData(data);
    static_cast<C3DResource*>(data)->Release();
    m_nBodyType = type;
    const SHORT whole = static_cast<SHORT>(Half(body + 2));
    if (whole > 0)
        m_wholeBodyRequest.Request(kCharaModelKey | static_cast<DWORD>(whole));
    else
        m_wholeBodyRequest.Drop();
    for (auto& part : m_parts) part.LinkToParent(this, 0);
    SetSheathedItem(0, FALSE);
    for (int i = 0; i < CHARA_PART_SLOTS; ++i) {
        if (!m_appearance[i]) continue;
        if (!LoadPart(i, m_appearance[i])) SetPart(i, -1);
    }
    m_pController->RestartMotion(this);
}

void CRyCharacterModel::SetPart(int slot, int id)
{
    if (slot < 0 || slot >= CHARA_PART_SLOTS || id == m_nPartIds[slot]) return;
    const SCharaAppearanceRecord record = LookupAppearance(slot, id);
    // Read before the clothing change, which empties slot 8; the sheath is put back from this id
    // at the end.
    const int sheathId = m_nPartIds[8];
    if (slot == 2 && sheathId > 0) SetSheathedItem(0, FALSE);
    const SCharaAppearanceRecord old = m_appearance[slot];
    // A refused part leaves id and record as they were, so the same id can be tried again.
    if (!LoadPart(slot, record)) return;
    m_nPartIds[slot] = id;
    m_appearance[slot] = record;
    // Slot 3 decides through its hair mode which variant of slot 1 is loaded, or whether any is,
    // so a changed mode loads slot 1 again. LoadPart reads the mode from m_appearance[3], which
    // therefore has to be stored by now.
    if (slot == 3) {
        const int oldMode = old ? old.HairMode() : 0;
        const int newMode = record ? record.HairMode() : 0;
        if (oldMode != newMode && m_appearance[1]) LoadPart(1, m_appearance[1]);
    }
    if (slot == 2) {
        // Bits 6 to 11 of the clothing's flags matter to slot 4 and the cloth motion: a change
        // from 0x0040 to 0x0080 refreshes both, a change in the lower bits does not.
        const WORD mask = 0x0FC0;
        const bool same = old && record && (old.Flags() & mask) == (record.Flags() & mask);
        if (!same && (old || record)) {
            LoadPart(4, m_appearance[4]);
            m_pController->RefreshClothMotion(this);
        }
        if (sheathId > 0) SetSheathedItem(sheathId, TRUE);
    }
    ApplyColours(record);
}

void CRyCharacterModel::ApplyColours(SCharaAppearanceRecord record)
{
    if (!record) return;
    for (int i = 0; i < record.ColourCount(); ++i) {
        const int slot = record.ColourSlot(i);
        if (slot < 0 || slot >= CHARA_COLOUR_SLOTS) continue;
        record.Colours(i, &m_colours[slot][0], &m_colours[slot][1]);
    }
}

void CRyCharacterModel::UnloadPart(int slot)
{
    m_partRequests[slot].Cancel();
    m_textureRequests[slot].Cancel();
    m_clothRequests[slot].Stop();
    m_parts[slot].Empty();
    m_cloth.RemoveById(static_cast<WORD>(slot));
    if (slot == 0) {
        for (auto& r : m_faceRequests) r.Drop();
    } else if (slot == 5) {
        for (auto& r : m_handRequests) r.Drop();
    }
}

// Picks the variant that the other worn parts allow and asks for its model, texture and cloth.
// Taking a part off also counts as success; false means that the body type has no model for it,
// and then nothing has been touched.
bool CRyCharacterModel::LoadPart(int slot, SCharaAppearanceRecord record)
{
    int variant = record ? record.Variant(0) : -1;
    bool noCloth = false;
    // Hair mode 2 takes slot 1 away altogether, mode 1 chooses variant 1 without cloth pieces, and
    // another mode keeps variant 0.
    if (slot == 1 && m_appearance[3]) {
        const int mode = m_appearance[3].HairMode();
        if (mode == 2) record = {};
        if (mode == 1 && record) {
            variant = record.Variant(1);
            noCloth = true;
        }
    } else if (slot == 4) {
        // Clothing set 1 drops slot 4; otherwise the clothing names the variant, and without
        // clothing it is 1.
        if (m_appearance[2] && m_appearance[2].ClothingSet() == 1)
            record = {};
        else if (record)
            variant = record.Variant(m_appearance[2] ? m_appearance[2].ClothingVariant() : 1);
    }
    if (!record || variant < 0 || m_nBodyType < 0) {
        UnloadPart(slot);
        return true;
    }
    const SCharaPartRecord part = FindPartRecord(m_nBodyType, slot, variant);
    if (!part.HasModel()) return false;
    // The clothing is loaded at once and not by request, because SetPart hangs the sheath from one
    // of its frames straight afterwards.
    if (slot == 2) {
        m_partRequests[2].Cancel();
        CModelData* data = LoadModelNow(part.Model());
        m_parts[2].AttachModelData(data);
        m_parts[2].LinkToParent(this, 0);
        if (data) static_cast<C3DResource*>(data)->Release();
    } else {
        m_partRequests[slot].Request(kCharaModelKey | part.Model());
    }
    if (slot == 0) {
        m_pController->DropExpressionMotion();
        // Both face models are fetched: variant 0 ends up as the far face, variant 1 as the near
        // one.
        for (int v = 0; v < 2; ++v) {
            const SCharaPartRecord face = FindPartRecord(m_nBodyType, 0, record.Variant(v));
            if (record.Variant(v) >= 0 && face.HasModel())
                m_faceRequests[v].Request(kCharaModelKey | face.Model());
            else
                m_faceRequests[v].Drop();
        }
    } else if (slot == 5) {
        for (int v = 0; v < 3; ++v) {
            // Emptied before the request, so that UseRestHands cannot pick a hand of the former
            // part while the new one loads or when there is none.
            m_handRequests[v].Drop();
            const SCharaPartRecord hand = FindPartRecord(m_nBodyType, 5, record.Variant(v));
            if (record.Variant(v) >= 0 && hand.HasModel()) m_handRequests[v].Request(kCharaModelKey | hand.Model());
        }
    }
    m_textureRequests[slot].Request(kCharaTextureKey | part.Texture());
    m_cloth.RemoveById(static_cast<WORD>(slot));
    if (noCloth)
        m_clothRequests[slot].Stop();
    else
        m_clothRequests[slot].Start(part);
    // If the resources were cached already, Update(0) finds no request pending and finishes the
    // loading here, with bounds and hands; otherwise it returns and a later frame does so.
    m_bLoading = TRUE;
    Update(0.0f);
    return true;
}

void CRyCharacterModel::AddClothPiece(C3DResource* data, C3DResource* texture, int slot, BOOL colliders)
{
    CClothSimObject* piece = m_cloth.CreateObject(data, &m_modelConnector);
    if (!piece) return;
    piece->SetTextureSet(texture);
    piece->SetUserValue(static_cast<WORD>(slot));
    if (colliders) {
        piece->AddColliders(&m_clothingConnector, 0);
        piece->AddColliders(&m_groundConnector, 1);
    }
    piece->RequestReset();
}

void CRyCharacterModel::ReplaceClothBlocks(int slot, SCharaPartRecord record, C3DResource* texture)
{
    m_cloth.RemoveById(static_cast<WORD>(slot));
    for (int i = 0; i < record.ClothCount(); ++i) {
        if (record.Cloth(i) == 0xFFFF) continue;
        C3DResource* data = LoadResourceNow(CHARA_RESOURCE_CLOTH, kCharaClothKey | record.Cloth(i));
        if (!data) continue;
        AddClothPiece(data, texture, slot, FALSE);
        data->Release();
    }
}

void CRyCharacterModel::SetFace(int id, DWORD colourA, DWORD colourB)
{
    // The part comes first: its record may write colours into the slots, which the colours given
    // here then replace.
    SetPart(0, id);
    SetPartColour(0, colourA, colourB);
}

void CRyCharacterModel::SetHair(int id, DWORD colourA, DWORD colourB)
{
    SetPart(1, id);
    SetPartColour(1, colourA, colourB);
}

void CRyCharacterModel::SetPartColour(int slot, DWORD colourA, DWORD colourB)
{
    if (slot < 0 || slot >= CHARA_COLOUR_SLOTS) return;
    m_colours[slot][0] = ColourOf(colourA);
    m_colours[slot][1] = ColourOf(colourB);
}

// Loads an item's model and texture on the spot. Held and sheathed items alike use the records of
// slot 6; the slot itself decides the parent, the clothing for 8 and the body otherwise. False
// leaves the part as it was.
bool CRyCharacterModel::LoadItemPart(int slot, int id, int parentFrame, CRyCharacterPartModel& part,
                                     SCharaAppearanceRecord record)
{
    (void)id;
    const SCharaPartRecord item = FindPartRecord(m_nBodyType, 6, record.Variant(0));
    if (!item.HasModel()) return false;
    CModelData* data = LoadModelNow(item.Model());
    if (!data) return false;
    part.AttachModelData(data);
    static_cast<C3DResource*>(data)->Release();
    part.LinkToParent(slot == 8 ? static_cast<CChildModelObject*>(&m_parts[2]) : this, parentFrame);
    C3DResource* texture = LoadTextureNow(item.Texture());
    part.SetTextureData(texture, 0);
    ReplaceClothBlocks(slot, item, texture);
    ReleaseResource(texture);
    return true;
}

// Hand 0 fills slot 6 at frame 19, hand 1 slot 7 at frame 14, and another hand slot 7 at frame 0.
// An item that cannot be loaded leaves the former one in place.
void CRyCharacterModel::SetHeldItem(int itemId, int hand)
{
    int slot = 7, frame = 0;
    if (hand == 0) {
        slot = 6;
        frame = 19;
        ICharacterModelHost* host = GetCharacterModelHost();
        int kind = 0, display = 0;
        // The display id replaces the item id before the comparison, so two weapons that share one
        // do not cause a reload.
        if (itemId >= 1 && host && host->FindEquipWeapon(itemId, &kind, &display)) itemId = display;
    } else if (hand == 1) {
        frame = 14;
    }
    if (itemId == m_nPartIds[slot]) return;
    const SCharaAppearanceRecord record = LookupAppearance(6, itemId);
    if (!record || record.Variant(0) < 0) {
        m_parts[slot].Empty();
        m_cloth.RemoveById(static_cast<WORD>(slot));
    } else if (!LoadItemPart(slot, itemId, frame, m_parts[slot], record)) {
        return;
    }
    m_nPartIds[slot] = itemId;
    m_appearance[slot] = record;
    ApplyColours(record);
    // UseRestHands looks at the record of slot 6, so the hands are chosen after it is stored.
    if (m_pController->GetHandTrack().motion)
        UseMotionHands();
    else
        UseRestHands();
}

// Works out the clothing frame from the weapon's kind: kind 0 hangs from frame 1, kind 1 from
// frame 0, and another kind from the frame of its own number. Item 0 keeps frame -1 and so empties
// the slot.
void CRyCharacterModel::SetSheathedItem(int itemId, BOOL reattach)
{
    BOOL visible = TRUE;
    int frame = -1;
    if (itemId > 0) {
        ICharacterModelHost* host = GetCharacterModelHost();
        int kind = 0, display = 0;
        if (!host || !host->FindEquipWeapon(itemId, &kind, &display)) {
            visible = FALSE;
        } else if (kind == 0 || kind == 1) {
            const CCharaPartTables* tables = Tables();
            visible = !tables || tables->IsSheathShown(m_nPartIds[2], kind);
            frame = kind == 0 ? 1 : 0;
        } else {
            frame = kind;
        }
    }
    BOOL loaded = m_bSheathLoaded;
    if (itemId != m_nPartIds[8] || visible != m_bSheathVisible) {
        m_bSheathVisible = visible;
        const SCharaAppearanceRecord record = LookupAppearance(8, itemId);
        loaded = FALSE;
        if (record && record.Variant(0) >= 0 && itemId > 0 && frame >= 0 && visible) {
            if (m_parts[2].GetFrameCount() <= static_cast<DWORD>(frame)) return;
            if (!LoadItemPart(8, itemId, frame, m_parts[8], record)) return;
            loaded = TRUE;
        } else {
            m_parts[8].Empty();
            m_cloth.RemoveById(8);
        }
        m_nPartIds[8] = itemId;
        m_appearance[8] = record;
        m_bSheathLoaded = loaded;
        m_nSheathFrame = frame;
        ApplyColours(record);
        reattach = loaded;
    }
    if (reattach && m_bSheathVisible && m_bSheathLoaded && itemId > 0 && m_parts[2].GetModelData()) {
        m_parts[8].LinkToParent(&m_parts[2], m_nSheathFrame);
        if (SModelFrame* f = m_parts[8].GetFrames(); f && m_parts[8].GetFrameCount() > 1) {
            // Frame 1 hangs from the clothing's chosen frame with no offset.
            f[1].parent = m_parts[2].GetFrame(static_cast<DWORD>(m_nSheathFrame));
            f[1].scale = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
            f[1].rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
            f[1].translation = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
            f[1].flags = SModelFrame::SCALE | SModelFrame::QUATERNION | SModelFrame::TRANSLATION;
        }
    }
}

// More than a question: once no part, texture or cloth request is pending it clears m_bLoading.
// Face, hand and whole-body requests are not waited for, so those models may still be null
// afterwards.
BOOL CRyCharacterModel::IsLoading()
{
    for (int i = 0; i < CHARA_PART_SLOTS; ++i)
        if (m_partRequests[i].IsPending() || m_textureRequests[i].IsPending() || m_clothRequests[i].IsPending())
            return TRUE;
    m_bLoading = FALSE;
    return FALSE;
}

BOOL CRyCharacterModel::ShowInPart(int part, CModelData* data)
{
    if (!data) return FALSE;
    if (m_parts[part].GetModelData() != data) {
        m_parts[part].AttachModelData(data);
        m_parts[part].LinkToParent(this, 0);
    }
    return TRUE;
}

BOOL CRyCharacterModel::UseMotionHands() { return ShowInPart(5, m_pHands[1]); }

BOOL CRyCharacterModel::UseRestHands()
{
    int variant = 0;
    // Variant 2 is the hand for an item in slot 6, if it has arrived, and also for motion 2 on
    // body types with an even number.
    if ((m_appearance[6] && m_pHands[2]) ||
        (m_pController->GetMotionId() == 2 && m_nBodyType >= 0 && !(m_nBodyType & 1)))
        variant = 2;
    return ShowInPart(5, m_pHands[variant]);
}

BOOL CRyCharacterModel::UseFarFace() { return ShowInPart(0, m_pFarFace); }

BOOL CRyCharacterModel::IsFacingCamera(const CCamera* camera)
{
    const SModelFrame* head = GetFrame(9);
    if (!camera || !head || GetFrameCount() <= 9) return FALSE;
    D3DXVECTOR4 forward(head->world._11, head->world._12, head->world._13, 0.0f), view;
    D3DXVec4Transform(&view, &forward, &camera->GetView());
    // This is frame 9's x axis in view space. For an unscaled frame z is 1 towards the camera and
    // -1 away from it, so a head turned less than 120 degrees from the camera still passes.
    return view.z > -0.5f;
}

// TRUE means that the near face is in place. Beyond a depth of 1000 or turned away the far face is
// shown instead; hidden or without a camera the current face stays.
BOOL CRyCharacterModel::UseNearFace()
{
    ICharacterModelHost* host = GetCharacterModelHost();
    const CCamera* camera = host ? host->GetCurrentCamera() : nullptr;
    if (!m_bShown || !camera) return FALSE;
    D3DXVECTOR4 origin = Origin(GetWorldMatrix()), view;
    D3DXVec4Transform(&view, &origin, &camera->GetView());
    if (std::fabs(view.z) <= 1000.0f && IsFacingCamera(camera)) {
        return ShowInPart(0, m_pNearFace);
    }
    UseFarFace();
    return FALSE;
}

// Starts from the body's box, which holds if no part has one; the first part with a box of real
// size replaces it, and later ones widen it. Heights 0 to 12 and 10 to 17 give 0 to 17.
void CRyCharacterModel::ComputeBounds()
{
    if (CModelData* body = GetModelData()) body->GetBoundingBox(&m_boundsMin, &m_boundsMax);
    bool first = true;
    for (int i = 0; i < CHARA_PART_SLOTS; ++i) {
        CRyCharacterPartModel& part = m_parts[i];
        if (i <= 5)
            part.LinkToParent(this, 0);
        else if (i <= 7)
            part.LinkToParent(this, part.GetParentFrame() < 0 ? 0 : part.GetParentFrame());
        CModelData* data = part.GetModelData();
        if (!data) continue;
        D3DXVECTOR4 lo, hi;
        data->GetBoundingBox(&lo, &hi);
        if (first) {
            if (hi.x - lo.x < 1e-6f && hi.y - lo.y < 1e-6f && hi.z - lo.z < 1e-6f) continue;
            m_boundsMin = lo;
            m_boundsMax = hi;
            first = false;
            continue;
        }
        m_boundsMin = D3DXVECTOR4(std::min(m_boundsMin.x, lo.x), std::min(m_boundsMin.y, lo.y),
                                  std::min(m_boundsMin.z, lo.z), 1.0f);
        m_boundsMax = D3DXVECTOR4(std::max(m_boundsMax.x, hi.x), std::max(m_boundsMax.y, hi.y),
                                  std::max(m_boundsMax.z, hi.z), 1.0f);
    }
}

void CRyCharacterModel::GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum)
{
    *minimum = m_boundsMin;
    *maximum = m_boundsMax;
}

// Bytes 4, 8 and 12 of the body record hold the floats for scale, eye height and width, read here
// and in the two methods below. Without a record they are 0.
float CRyCharacterModel::GetScale() const
{
    const CCharaPartTables* tables = Tables();
    const BYTE* body = tables ? tables->FindCharaPartTable(m_nBodyType) : nullptr;
    return body ? FloatAt(body + 4) : 0.0f;
}

float CRyCharacterModel::GetEyeHeight() const
{
    const CCharaPartTables* tables = Tables();
    const BYTE* body = tables ? tables->FindCharaPartTable(m_nBodyType) : nullptr;
    return body ? FloatAt(body + 8) : 0.0f;
}

float CRyCharacterModel::GetWidth() const
{
    const CCharaPartTables* tables = Tables();
    const BYTE* body = tables ? tables->FindCharaPartTable(m_nBodyType) : nullptr;
    return body ? FloatAt(body + 12) : 0.0f;
}

void CRyCharacterModel::RefreshGroundInfo()
{
    const D3DXMATRIX& world = GetWorldMatrix();
    // The answer is kept for the exact x and z, so a model that stands still, or changes in height
    // alone, asks nothing.
    if (world._41 == m_groundInfo.x && world._43 == m_groundInfo.z) return;
    ICharacterModelHost* host = GetCharacterModelHost();
    if (!host) return;
    SCharaGroundInfo info = m_groundInfo;
    info.x = world._41;
    info.z = world._43;
    m_bGroundKnown = host->QueryGroundAt(world._41, world._43, &info);
    // A failed query keeps the former height, normal and kind, but the place is noted below either
    // way, so it is not asked again until the model moves.
    if (m_bGroundKnown) m_groundInfo = info;
    m_groundInfo.x = world._41;
    m_groundInfo.z = world._43;
}

float CRyCharacterModel::GetGroundHeight()
{
    RefreshGroundInfo();
    return m_groundInfo.height;
}

const D3DXVECTOR4& CRyCharacterModel::GetGroundNormal()
{
    RefreshGroundInfo();
    return m_groundInfo.normal;
}

int CRyCharacterModel::GetGroundKind()
{
    RefreshGroundInfo();
    return m_groundInfo.kind;
}

BOOL CRyCharacterModel::IsGroundFlat()
{
    RefreshGroundInfo();
    return m_groundInfo.slope > 0.7f;
}

int CRyCharacterModel::GetGroundAttribute()
{
    RefreshGroundInfo();
    return m_groundInfo.attribute;
}

void CRyCharacterModel::FollowSkeleton()
{
    // Slot order matters: the clothing in slot 2 is placed before the sheath in slot 8 that hangs
    // from it.
    for (auto& part : m_parts) part.UpdateLinkedFrameMatrices();
}

void CRyCharacterModel::ResetController()
{
    m_effects.ClearEvents();
    m_pController->Reset();
}

int CRyCharacterModel::StartShotEffect(int id)
{
    if (!m_bShown) return 0;
    m_effects.StartShotEffect(id, -1);
    return 1;
}

void CRyCharacterModel::Update(float seconds)
{
    if (m_bLoading) {
        if (IsLoading()) return;
        ComputeBounds();
        if (m_bGround) m_fLightWeight = IsGroundFlat() ? 1.0f : 0.0f;
        if (m_pController->GetHandTrack().motion)
            UseMotionHands();
        else
            UseRestHands();
    }
    // The skeleton comes first, the parts follow it, and the cloth then hangs from the placed
    // parts. Its step is held to 0.2 seconds, so a pause of 1.5 seconds simulates 0.2.
    CModelObject::Update(seconds);
    FollowSkeleton();
    if (m_bShown && !m_bWholeBody) m_cloth.UpdateAll(std::min(seconds, 0.2f));
    StepOpacity(seconds);
}

void CRyCharacterModel::StepOpacity(float seconds)
{
    float cap = 1.0f;
    // A see-through state sets the opacity outright at each step and also limits a running fade,
    // so a fade in ends at 0.6 or 0.4. IsSeeThrough is asked first and wins when both hold.
    if (ICharacterModelOwner* owner = GetOwner()) {
        if (owner->IsSeeThrough())
            m_fOpacity = cap = 0.6f;
        else if (owner->IsSeeThroughCharacter())
            m_fOpacity = cap = 0.4f;
    }
    // The fade changes opacity by rate times time: FadeIn(0.5) has rate 2, so a step of 0.1 adds
    // 0.2. A model still loading at opacity 0 waits, or it would use up its fade unseen.
    if (m_nFadeMode != 0 && !(m_bLoading && m_fOpacity == 0.0f)) {
        m_fOpacity += seconds * m_fFadeRate;
        if (m_fOpacity < 0.0f) {
            m_fOpacity = 0.0f;
            m_nFadeMode = 0;
        } else if (m_fOpacity > cap) {
            m_fOpacity = cap;
            m_nFadeMode = 0;
        }
    }
    if (m_bGround) {
        const float target = IsGroundFlat() ? 1.0f : 0.0f;
        const float step = 2.0f * seconds;
        if (m_fLightWeight < target)
            m_fLightWeight = std::min(target, m_fLightWeight + step);
        else
            m_fLightWeight = std::max(target, m_fLightWeight - step);
    }
}

void CRyCharacterModel::FadeOut(float seconds)
{
    // Mode 1 or 2 just says that a fade runs; the sign of the rate gives its direction. The time
    // must not be 0, as it is divided by.
    m_nFadeMode = 1;
    m_fFadeRate = -1.0f / seconds;
}

void CRyCharacterModel::FadeIn(float seconds)
{
    m_nFadeMode = 2;
    m_fFadeRate = 1.0f / seconds;
}

void CRyCharacterModel::SetShown(BOOL shown)
{
    const BOOL was = m_bShown;
    m_bShown = shown ? TRUE : FALSE;
    // The cloth stood still while the model was hidden. Pose, skeleton and parts are brought up to
    // date first, with no time passing, so that the anchors are taken from the present place.
    if (m_bShown && !was) {
        m_pController->Update(this, 0.0f);
        UpdateFrameMatrices(GetWorldMatrix());
        FollowSkeleton();
        m_cloth.UpdateAnchors();
    }
}

void CRyCharacterModel::SetWholeBody(BOOL wholeBody)
{
    ICharacterModelOwner* owner = GetOwner();
    if (owner && owner->IsOwnCharacter()) wholeBody = FALSE;
    const BOOL was = m_bWholeBody;
    m_bWholeBody = wholeBody ? TRUE : FALSE;
    // Cloth is not updated in whole-body mode, so its anchors are caught up on return.
    if (was && !m_bWholeBody && m_bShown) m_cloth.UpdateAnchors();
}

BOOL CRyCharacterModel::ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4])
{
    if (m_bLoading) return FALSE;
    return ProjectBoxMiddle(camera, width, height, m_boundsMin, m_boundsMax, GetWorldMatrix(), screen);
}

// Besides answering whether to draw, this steers the figure: it can hide it, swap the near face
// for the far one, and start fades when the camera comes close. It gives 0 while loading, outside
// the frustum or too near, and 1 otherwise; depth is left unwritten while loading or outside the
// frustum.
int CRyCharacterModel::IsVisible(C3DDevice* device, float* depth)
{
    if (m_bLoading || !device) return 0;
    if (!device->GetViewFrustum().IsBoxVisible(GetWorldMatrix(), m_boundsMin, m_boundsMax)) {
        SetShown(FALSE);
        return 0;
    }
    const CCamera* camera = device->GetCamera();
    const D3DXVECTOR4 origin = Origin(GetWorldMatrix());
    float z = origin.z;
    if (camera) {
        D3DXVECTOR4 view;
        D3DXVec4Transform(&view, &origin, &camera->GetView());
        z = view.z;
    }
    if (depth) *depth = z;
    if (m_pFarFace && m_parts[0].GetModelData() != m_pFarFace &&
        (std::fabs(z) > 1000.0f || !IsFacingCamera(device->GetCamera())))
        UseFarFace();
    if (!camera) return 1;
    ICharacterModelOwner* owner = GetOwner();
    const bool own = owner && owner->IsOwnCharacter();
    // The _23 element is how much of the world's up goes into view z, and it falls below 0 as the
    // camera tilts up. Ten degrees give about -0.17, past the limit of about -0.087, so the own
    // figure fades out of the way.
    const bool looksUp = own && camera->GetView()._23 < std::sin(-5.0f * 3.14159265f / 180.0f);
    const float h = GetScale() / 2.0f;
    const float w = GetWidth();
    const float nearDistance = camera->GetNear();
    // View z is negative ahead of the camera. With h 8 and a near distance of 1 the limit is -21:
    // a figure at -30 is too far off to need the ellipsoid test below.
    if (z <= -nearDistance - 2.5f * h) {
        if (looksUp)
            FadeOut(0.5f);
        else if (m_bShown)
            FadeIn(0.5f);
        else {
            m_fOpacity = 1.0f;
            m_nFadeMode = 0;
        }
        return 1;
    }
    // The near plane's rectangle against the ellipsoid around the figure.
    const D3DVIEWPORT9& vp = device->GetViewport();
    const float halfHeight = nearDistance * camera->GetProjectionScale() / 2.0f;
    const float halfWidth = halfHeight *
                            (vp.Height ? static_cast<float>(vp.Width) / static_cast<float>(vp.Height) : 1.0f) *
                            camera->GetAspect();
    D3DXVECTOR4 centreModel(0.0f, h, 0.0f, 1.0f), centreWorld, centreView;
    D3DXVec4Transform(&centreWorld, &centreModel, &GetWorldMatrix());
    D3DXVec4Transform(&centreView, &centreWorld, &camera->GetView());
    // The point of the near rectangle closest to the figure's middle, found by limiting the middle
    // to the rectangle's edges.
    const D3DXVECTOR4 closestView(std::clamp(centreView.x, -halfWidth, halfWidth),
                                  std::clamp(centreView.y, -halfHeight, halfHeight), -nearDistance, 1.0f);
    D3DXMATRIX toModel, viewInverse, worldInverse;
    D3DXMatrixInverse(&viewInverse, nullptr, &camera->GetView());
    D3DXMatrixInverse(&worldInverse, nullptr, &GetWorldMatrix());
    D3DXMatrixMultiply(&toModel, &viewInverse, &worldInverse);
    D3DXVECTOR4 closest;
    D3DXVec4Transform(&closest, &closestView, &toModel);
    // The radii are three widths sideways and 1.5 times h upward, around a centre at height h. The
    // small minimum avoids dividing by 0 when the body has no record.
    const float rx = std::max(3.0f * w, 1e-6f), ry = std::max(1.5f * h, 1e-6f);
    const float dx = closest.x / rx, dy = (closest.y - h) / ry, dz = closest.z / rx;
    // A result of 1 is the ellipsoid's surface. With w 1 and h 8 a point at (0, 8, 2.5) gives 0.83
    // and fades the figure out, and one at (0, 8, 1.5) gives 0.5, under two thirds, and hides it
    // at once.
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d <= 1.0f) {
        if (d <= 2.0f / 3.0f) {
            m_fOpacity = 0.0f;
            m_nFadeMode = 0;
            SetShown(FALSE);
            return 0;
        }
        FadeOut(0.5f);
        return 1;
    }
    if (looksUp) {
        FadeOut(0.5f);
    } else {
        // A figure that was hidden begins at 0 so that it fades in; restarting the fade on each
        // call sets mode and rate but keeps the opacity reached so far.
        if (!m_bShown) m_fOpacity = 0.0f;
        FadeIn(0.5f);
    }
    return 1;
}

// The colours live in the model data, which is found by resource key and not by character, so they
// are written again before a coloured pass.
void CRyCharacterModel::ApplyColourParams()
{
    CModelData* body = GetModelData();
    for (int slot : kBodyColourParams) SetParamColours(body, slot, m_colours[slot][0], m_colours[slot][1]);
    for (int i = 0; i < CHARA_PART_SLOTS; ++i) {
        CModelData* data = m_parts[i].GetModelData();
        for (int p = 0; p < kPartColourCount[i]; ++p) {
            const int slot = kPartColourFirst[i] + p;
            SetParamColours(data, p, m_colours[slot][0], m_colours[slot][1]);
        }
    }
}

void CRyCharacterModel::BeginCharacterPass(C3DDevice* device)
{
    device->SetLighting(TRUE);
    if (!m_bGround) return;
    if (ICharacterModelHost* host = GetCharacterModelHost())
        host->SetCharacterLight(device, Origin(GetWorldMatrix()), m_fLightWeight);
}

void CRyCharacterModel::DrawWholeBody(C3DDevice* device)
{
    // A temporary object borrows the whole-body model and follows this skeleton. It is emptied
    // again at the end, while the slot keeps its own reference.
    CChildModelObject whole;
    whole.AttachModelData(m_pWholeBody);
    whole.LinkToParent(this, 0);
    whole.UpdateLinkedFrameMatrices();
    whole.DrawOpaque(device);
    whole.AttachModelData(nullptr);
}

void CRyCharacterModel::DrawPart(int part, C3DDevice* device, bool translucent)
{
    if (translucent)
        m_parts[part].DrawTranslucent(device);
    else
        m_parts[part].DrawOpaque(device);
}

void CRyCharacterModel::DrawClothingPart(C3DDevice* device, bool translucent)
{
    const bool alphaTest = HasClothingSet();
    if (alphaTest) device->SetAlphaTestEnable(TRUE);
    DrawPart(2, device, translucent);
    if (alphaTest) device->SetAlphaTestEnable(FALSE);
}

void CRyCharacterModel::DrawInOrder(C3DDevice* device, std::initializer_list<int> order, bool translucent)
{
    for (int part : order) {
        if (part == kClothPieces) {
            if (translucent)
                m_cloth.DrawSecondPassAll(device);
            else
                m_cloth.DrawAll(device);
        } else if (part == 2) {
            DrawClothingPart(device, translucent);
        } else {
            DrawPart(part, device, translucent);
        }
    }
}

void CRyCharacterModel::DrawOpaque(C3DDevice* device)
{
    // A figure with opacity below 1 is left to DrawTranslucent, which then draws its opaque
    // surfaces too.
    if (!device || m_fOpacity < 1.0f || m_bLoading) return;
    BeginCharacterPass(device);
    if (m_bWholeBody && m_pWholeBody) {
        D3DMATERIAL9 material{};
        material.Diffuse = {0.25f, 0.25f, 0.25f, 1.0f};
        material.Ambient = {0.25f, 0.25f, 0.25f, 1.0f};
        device->SetMaterial(material);
        device->SetDeviceTexture(0, nullptr);
        DrawWholeBody(device);
        return;
    }
    ApplyColourParams();
    DrawInOrder(device, {kClothPieces, 3, 1, 2, 4, 5, 0, 6, 7, 8}, false);
}

void CRyCharacterModel::DrawTranslucent(C3DDevice* device)
{
    if (!device || m_fOpacity < 1.0f / 255.0f || m_bLoading) return;
    BeginCharacterPass(device);
    if (m_bWholeBody && m_pWholeBody) return;
    ApplyColourParams();
    // The opaque surfaces are the work of DrawOpaque at full opacity, so just the translucent ones
    // follow.
    if (!(m_fOpacity < 1.0f)) {
        DrawInOrder(device, {5, 4, 2, 0, 1, 3, kClothPieces, 6, 8, 7}, true);
        return;
    }
    // With bit 0x80 the depth is laid down first, so that parts lying behind others do not show
    // through the faded figure. Otherwise culling alone has to help, and it is set to none at the
    // end.
    const bool prepass = (device->GetPassFlags() & 0x80) != 0;
    if (prepass) {
        // Depth only: the alpha-tested cut-outs of the hair, the clothing
        // and the cloth, then every part whole.
        device->SetColorWrite(FALSE, FALSE);
        D3DMATERIAL9 ones{};
        ones.Diffuse = ones.Ambient = ones.Specular = ones.Emissive = {1.0f, 1.0f, 1.0f, 1.0f};
        ones.Power = 1.0f;
        device->SetMaterial(ones);
        // With this limit just the nearly solid texels of the cut-outs leave depth; soft edges do
        // not block what lies behind them.
        device->SetAlphaFunc(D3DCMP_GREATER, 0.95f);
        device->SetAlphaTestEnable(TRUE);
        m_parts[1].DrawTranslucent(device);
        m_parts[2].DrawTranslucent(device);
        m_cloth.DrawSecondPassTexturedAll(device);
        device->SetAlphaTestEnable(FALSE);
        for (int part : {1, 2, 0, 3, 4, 5, 6, 7, 8}) m_parts[part].DrawOpaque(device);
        m_cloth.DrawGeometryAll(device);
        device->SetColorWrite(TRUE, TRUE);
    } else {
        device->SetCullMode(D3DCULL_CW);
    }
    DrawInOrder(device, {5, 4, 1, 2, 0, 3, kClothPieces, 6, 8, 7}, false);
    DrawInOrder(device, {5, 4}, true);
    const float value = device->GetPassValue();
    device->SetPassValue(0.0f);
    DrawInOrder(device, {2, 0, 1}, true);
    device->SetPassValue(value);
    DrawInOrder(device, {3, kClothPieces, 6, 8, 7}, true);
    if (!prepass) device->SetCullMode(D3DCULL_NONE);
}

void CRyCharacterModel::DrawOpaqueEx(C3DDevice* device)
{
    // Unlike DrawOpaque this sets no light or colours and does not look at the opacity, so a faded
    // figure is drawn as well.
    if (!device || m_bLoading) return;
    if (m_bWholeBody && m_pWholeBody) {
        DrawWholeBody(device);
        return;
    }
    m_cloth.DrawGeometryAll(device);
    for (int part : {3, 1, 2, 4, 5, 0, 6, 8, 7}) m_parts[part].DrawOpaque(device);
}

void CRyCharacterModel::DrawTranslucentEx(C3DDevice* device)
{
    if (!device || m_bLoading || (m_bWholeBody && m_pWholeBody)) return;
    for (int part : {0, 5, 4, 2, 1, 3}) m_parts[part].DrawTranslucent(device);
    m_cloth.DrawSecondPassTexturedAll(device);
    for (int part : {6, 8, 7}) m_parts[part].DrawTranslucent(device);
}

// ---------------------------------------------------------------------------
// Motion preloading

namespace {

constexpr int kCommonMotions[11] = {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13};

// Calls fn with the resource key of each motion that has a number: six variants per motion, then
// eight expression sets if the body type has a record for face variant 1. The default list gives
// at most 11 x 6 + 8 = 74 keys.
template <class Fn>
void ForEachPreloadMotion(int bodyType, int count, const int* motions, Fn fn)
{
    if (!motions) {
        motions = kCommonMotions;
        count = 11;
    }
    for (int i = 0; i < count; ++i)
        for (int v = 0; v < 6; ++v) {
            const int number = GetBodyMotionNumber(bodyType, motions[i], v);
            if (number >= 0) fn(0xC90000u | static_cast<DWORD>(number));
        }
    if (FindPartRecord(bodyType, 0, 1))
        for (int set = 0; set < 8; ++set) {
            const int number = GetExpressionMotionNumber(bodyType, set);
            if (number >= 0) fn(0xCA0000u | static_cast<DWORD>(number));
        }
}

}  // namespace

void CRyCharacterModel::PreloadCharacterMotions(int bodyType, int count, const int* motions)
{
    // The returned references are not released, which keeps the motions loaded until
    // ReleaseCharacterMotions.
    ForEachPreloadMotion(bodyType, count, motions, [](DWORD key) { LoadResourceNow(CHARA_RESOURCE_MOTION, key); });
}

void CRyCharacterModel::ReleaseCharacterMotions(int bodyType, int count, const int* motions)
{
    ForEachPreloadMotion(bodyType, count, motions, [](DWORD key) {
        if (C3DResource* motion = LoadResourceNow(CHARA_RESOURCE_MOTION, key)) {
            // One release answers the load just above, the other the one held by the preload. So
            // the two calls must come in pairs with the same body type and list; an extra one
            // would give up a reference held elsewhere.
            motion->Release();
            motion->Release();
        }
    });
}

// ---------------------------------------------------------------------------
// The world's character

void CRyCharacterModel::SetCharacter(CRyCharacter* character)
{
    // The link gets its character before it becomes the owner, so that owner questions are
    // answered from the start.
    m_link.SetCharacter(character);
    SetOwner(character ? &m_link : nullptr);
}

int CRyCharacterModel::GetPlayingMotion() { return m_pController->GetMotionId(); }

float CRyCharacterModel::GetMotionLength(int motion)
{
    const int number = GetBodyMotionNumber(m_nBodyType, motion, 0);
    C3DResource* r = number >= 0 ? LoadResourceNow(CHARA_RESOURCE_MOTION, 0xC90000u | number) : nullptr;
    if (!r) return 0.0f;
    const auto* data = static_cast<const CMotionData*>(r->QueryType(CMotionData::GetClassTypeID()));
    const float length = data ? data->GetLength() : 0.0f;
    r->Release();
    return length;
}

void CRyCharacterModel::PlayMotion(int motion, BOOL blend, BOOL restart)
{
    m_pController->PlayMotion(this, motion, blend, restart);
}

void CRyCharacterModel::PlayOverlayMotion(int motion, float blend)
{
    m_pController->PlayOverlayMotion(this, motion, blend > 0.0f);
}

float CRyCharacterModel::GetOverlayLength() { return m_pController->GetOverlayLength(); }

void CRyCharacterModel::ShowExpression(int kind, float seconds) { m_pController->SetExpression(this, kind, seconds); }

// The body colour takes colour slot 0, after the face's own.
void CRyCharacterModel::SetBody(int number, DWORD colour)
{
    SetBodyType(number);
    SetSingleColour(0, colour);
}

void CRyCharacterModel::SetPart(int slot, int id, DWORD colour)
{
    if (slot == 0)
        SetFace(id, colour);
    else if (slot == 1)
        SetHair(id, colour);
    else
        SetPart(slot, id);
}

BOOL CRyCharacterModel::GetPartByte9(int slot, BYTE* value)
{
    // Byte 9 is the upper half of the flags word.
    if (slot < 0 || slot >= CHARA_PART_SLOTS || !m_appearance[slot]) return FALSE;
    *value = m_appearance[slot].bytes[9];
    return TRUE;
}

BOOL CRyCharacterModel::GetGroundAttachmentHeight(float* height)
{
    RefreshGroundInfo();
    // Unlike GetGroundHeight, this refuses a height kept from an earlier place after a failed
    // query.
    if (!m_bGroundKnown) return FALSE;
    *height = m_groundInfo.height;
    return TRUE;
}

BOOL CRyCharacterModel::GetRadius(float* radius)
{
    const float width = GetWidth();
    // A width of 0 stands for a missing body record.
    if (!(width > 0.0f)) return FALSE;
    *radius = width;
    return TRUE;
}

BOOL CRyCharacterModel::GetEyeHeight(float* height)
{
    const float eye = GetEyeHeight();
    if (!(eye > 0.0f)) return FALSE;
    *height = eye;
    return TRUE;
}

BOOL CRyCharacterModel::GetFramePosition(int frame, float position[4], float yAxis[4])
{
    if (m_bLoading || frame < 0 || static_cast<DWORD>(frame) >= GetFrameCount()) return FALSE;
    const D3DXMATRIX& m = GetFrames()[frame].world;
    const float p[4] = {m._41, m._42, m._43, 1.0f}, y[4] = {m._21, m._22, m._23, 0.0f};
    for (int i = 0; i < 4; ++i) {
        position[i] = p[i];
        if (yAxis) yAxis[i] = y[i];
    }
    return TRUE;
}

BOOL CRyCharacterModelLink::GetLookTarget(D3DXVECTOR4* target)
{
    float point[4];
    if (!m_pCharacter || !m_pCharacter->GetLookTarget(point)) return FALSE;
    *target = D3DXVECTOR4(point[0], point[1], point[2], 1.0f);
    return TRUE;
}

void CRyCharacterModelLink::GetRenderPlacement(D3DXVECTOR4* position, D3DXVECTOR4* facing)
{
    // Without a character the model stands at the origin and faces along z.
    float p[4] = {0, 0, 0, 1}, f[4] = {0, 0, 1, 0};
    if (m_pCharacter) m_pCharacter->GetRenderPlacement(p, f);
    *position = D3DXVECTOR4(p[0], p[1], p[2], 1.0f);
    *facing = D3DXVECTOR4(f[0], f[1], f[2], 0.0f);
}

void CRyCharacterModelLink::OnModelMotionEnded(int motionId)
{
    if (m_pCharacter) m_pCharacter->OnModelMotionEnded(motionId);
}

void CRyCharacterModelLink::OnOverlayMotionEnded(int overlayId)
{
    if (m_pCharacter) m_pCharacter->OnOverlayMotionEnded(overlayId);
}

void CRyCharacterModelLink::OnModelDetached()
{
    CRyCharacter* character = m_pCharacter;
    // The character may have taken another model by now, which must not be detached; the link
    // forgets the character in either case.
    if (character && character->GetCharacterModel() == static_cast<ICharaLandModel*>(m_pModel))
        character->DetachLandModel();
    m_pCharacter = nullptr;
}

BOOL CRyCharacterModelLink::IsOwnCharacter() { return m_pCharacter && m_pCharacter->IsOwnCharacter(); }

BOOL CRyCharacterModelLink::IsSeeThrough() { return m_pCharacter && m_pCharacter->IsSeeThrough(); }

BOOL CRyCharacterModelLink::IsSeeThroughCharacter()
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core && core->CanTargetCharacter(m_pCharacter);
}

int CRyCharacterModelLink::GetBodyNumber() { return m_pCharacter ? m_pCharacter->m_values.body[0].wNumber : -1; }

BOOL CRyCharacterModelLink::IsVisible() { return m_pCharacter && m_pCharacter->IsVisible(); }

BOOL CRyCharacterModelLink::IsModelActionReady() { return m_pCharacter && m_pCharacter->IsModelActionReady(); }

float CRyCharacterModelLink::GetMotionTimeOffset() { return m_pCharacter ? m_pCharacter->m_fMotionTime : 0.0f; }

int CRyCharacterModelLink::GetLandBattleState() { return m_pCharacter ? m_pCharacter->GetLandBattleState() : 0; }

// A member of the running land battle whose member state is set.
BOOL CRyCharacterModelLink::IsLandBattleMemberFlagged()
{
    return m_pCharacter && GetCharaWorld() && GetLandBattleMembers().IsActive() &&
           m_pCharacter->GetLandBattleState() != 0;
}

// A pose of -1 lies outside the poses 6 to 9 that the state effects look for.
int CRyCharacterModelLink::GetPose() { return m_pCharacter ? m_pCharacter->m_nPose : -1; }
