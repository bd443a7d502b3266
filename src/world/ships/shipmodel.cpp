/*
 * Shows one ship as a hull with rig, sails, flags and water line, and loads these parts as its
 * appearance changes. The setters look up resource ids in the ship table and put them into request
 * slots; Submit starts the loads, and once the last one is answered Deliver hands the batch to the
 * handlers, which swap a part in and relink or rebuild what hangs from it. The same handlers,
 * given null, take a part away. UpdateParts poses rig, sails and flags from the owning character
 * and the wind, and the draw methods set colours, texture frames and muzzle lights just before
 * drawing. Host, table and character may be missing, so the code checks for them before use.
 */
#include "world/ships/shipmodel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "common/hostregistration.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/picking.h"
#include "engine3d/core/math3d.h"
#include "engine3d/device/device.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/resources/textureset.h"
#include "net/tern/tern_log.h"
#include "world/characters/rycharacter.h"

// Null when no host is registered, so callers test the result before using it.
IShipModelHost* GetShipModelHost() { return FindRegisteredHost<IShipModelHost>(); }

namespace {

constexpr DWORD kTextureType = 0;
constexpr DWORD kModelType = 1;
constexpr DWORD kMotionType = 2;

CModelData* AsModelData(C3DResource* resource)
{
    // A null resource gives null, so the handlers can pass their argument straight through when a
    // part is being removed.
    return resource ? static_cast<CModelData*>(resource->QueryType(CModelData::GetClassTypeID())) : nullptr;
}

CTextureSet* AsTextureSet(C3DResource* resource)
{
    return resource ? static_cast<CTextureSet*>(resource->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
}

const CShipModelTable* Table()
{
    IShipModelHost* host = GetShipModelHost();
    return host ? host->GetShipModelTable() : nullptr;
}

// Replaces a held reference: the new one is referenced, the old released.
template <class T>
void Hold(T*& held, T* resource)
{
    // Holding the same resource again changes no count. Otherwise the new reference is taken
    // before the old one is released, so a new resource that lives only through the old one
    // survives the swap. Passing null just lets go, which is how the destructor uses it.
    if (held == resource) return;
    if (resource) static_cast<C3DResource*>(resource)->AddRef();
    if (held) static_cast<C3DResource*>(held)->Release();
    held = resource;
}

bool HasPrefix(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

// The two digits at name[at] as a number; -1 when the name is too short or
// they are not digits.
int TwoDigits(const char* name, size_t at)
{
    // For "SAIL07" with at = 4 the result is 7, while "SAIL7" has only one character left there
    // and gives -1.
    if (std::strlen(name) < at + 2) return -1;
    // The casts matter because isdigit is undefined for negative values, which a plain char above
    // 127 can be.
    const unsigned char a = static_cast<unsigned char>(name[at]), b = static_cast<unsigned char>(name[at + 1]);
    if (!std::isdigit(a) || !std::isdigit(b)) return -1;
    return 10 * (a - '0') + (b - '0');
}

void SetMaterialColours(CModelData* data, DWORD material, DWORD colour1, DWORD colour2)
{
    SColourParam param = data->GetColourParam(material);
    // A model without this material has no record, and the colours are then dropped without
    // touching anything.
    if (!param.record) return;
    float a[3], b[3];
    UnpackShipColour(colour1, a);
    UnpackShipColour(colour2, b);
    param.SetColourA(a[0], a[1], a[2], 1.0f);
    param.SetColourB(b[0], b[1], b[2], 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------
// Muzzle lights, the requests and the translucent sail renderer

CShipMuzzleLight::CShipMuzzleLight()
{
    range = 10000.0f;
    // With Direct3D's attenuation, 1 / (a0 + a1 d + a2 d²), only the linear term counts here: full
    // strength at distance 100, half at 200, a quarter at 400. The light is cut off beyond the
    // range of 10000.
    attenuation[0] = 0.0f;
    attenuation[1] = 0.01f;
    attenuation[2] = 0.0f;
    position = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
}

template <int N>
CRyShipRequestSlots<N>::~CRyShipRequestSlots()
{
    Cancel();
}

template <int N>
void CRyShipRequestSlots<N>::Submit()
{
    // Starts the slots whose key is set and not already under way. Submitting again while loads
    // are running adds to the same batch, so nothing is delivered until the old and new loads have
    // all been answered. With three new slots the count goes to 4, the closing OnDone makes it 3,
    // and the third answer delivers.
    IShipModelHost* host = GetShipModelHost();
    // The request's own count keeps an answer given at once from delivering
    // before every slot is started.
    ++m_nPending;
    for (int i = 0; i < N; ++i) {
        // Key -1 means the slot wants nothing. A key equal to the started one is already being
        // loaded and must not be counted twice.
        if (m_keys[i] == -1 || m_started[i] == m_keys[i]) continue;
        m_started[i] = m_keys[i];
        if (!host) {
            // Without a host nobody would ever answer, so the slot is forgotten and a later
            // request for the same key can start afresh.
            m_keys[i] = m_started[i] = -1;
            continue;
        }
        // The host that took the requests is remembered, because Cancel has to reach that one.
        m_pLoader = host;
        ++m_nPending;
        host->RequestShipResource(DWORD(m_types[i]), DWORD(m_keys[i]), this);
    }
    // Gives back the request's own count. If the loads were answered at once, or none was started,
    // this call reaches zero and delivers.
    OnDone(0xFFFFFFFFu);
}

template <int N>
void CRyShipRequestSlots<N>::Cancel()
{
    // The loader ends the waits it drops; nothing is delivered from here.
    m_nPending = 0;
    // The count is already zero here, so an OnDone called by the loader while it drops the waits
    // stops at its guard. The pointer is cleared before the call, so a nested Cancel doesn't call
    // the loader again.
    if (IShipModelHost* loader = m_pLoader) {
        m_pLoader = nullptr;
        loader->CancelShipRequests(this);
    }
    m_nPending = 0;
    for (int i = 0; i < N; ++i) {
        // Resources that arrived but were never handed out still carry a reference owned by the
        // slot, which is released here.
        ReleaseResource(m_delivered[i]);
        m_delivered[i] = nullptr;
        m_keys[i] = m_started[i] = -1;
    }
}

template <int N>
void CRyShipRequestSlots<N>::OnDone(DWORD)
{
    // Answers after a Cancel find the count at zero and are ignored. Otherwise only the answer
    // that brings it to zero goes on, so the parts of a batch change together and not one by one.
    if (m_nPending <= 0 || --m_nPending > 0) return;
    m_pLoader = nullptr;
    Deliver();
    // What was started and not delivered (failed, or no longer wanted) is
    // forgotten too.
    for (int i = 0; i < N; ++i)
        if (m_started[i] == m_keys[i]) m_keys[i] = m_started[i] = -1;
}

template <int N>
void CRyShipRequestSlots<N>::OnLoaded(C3DResource* resource)
{
    // The call passes one reference to the request, which must end up in a slot or be released.
    // Slots are matched by id alone, so one resource can serve several, as when two sail slots ask
    // for the same texture.
    if (!resource) return;
    bool taken = false;
    for (int i = 0; i < N; ++i) {
        if (m_keys[i] == -1 || DWORD(m_keys[i]) != resource->GetId()) continue;
        // The first slot keeps the reference that came with the call, and further slots need one
        // each, since they are released separately.
        if (taken) resource->AddRef();
        // A resource still waiting in the slot is replaced by the newer one, and its reference
        // must not be lost.
        ReleaseResource(m_delivered[i]);
        m_delivered[i] = resource;
        taken = true;
    }
    // A resource no slot wants any more goes back.
    if (!taken) resource->Release();
}

template <int N>
void CRyShipRequestSlots<N>::OnFailed(DWORD id, int)
{
    // Only the keys are cleared. The pending count is left to OnDone, so a failed load has to be
    // reported there too or the batch would never be delivered.
    for (int i = 0; i < N; ++i)
        if (m_keys[i] != -1 && DWORD(m_keys[i]) == id) m_keys[i] = m_started[i] = -1;
}

template <int N>
int CRyShipRequestSlots<N>::IsObsolete(DWORD id)
{
    // Answers 0 while some slot still wants the id, and 1 once it was replaced or withdrawn.
    for (int i = 0; i < N; ++i)
        if (m_keys[i] != -1 && DWORD(m_keys[i]) == id) return 0;
    return 1;
}

template <int N>
C3DResource* CRyShipRequestSlots<N>::TakeDelivered(int slot)
{
    // The slot's reference passes to the caller, which has to release it. The keys are reset as
    // well, so the same id can be requested again later.
    C3DResource* resource = m_delivered[slot];
    m_delivered[slot] = nullptr;
    if (resource) m_keys[slot] = m_started[slot] = -1;
    return resource;
}

// The template's bodies are defined here and not in a header, so the sizes in use have to be
// instantiated here. A request with another number of slots needs its own line.
template class CRyShipRequestSlots<7>;
template class CRyShipRequestSlots<3>;

namespace {
// Indexed by slot number, so the order must follow the slot enum of the request. 0 and 1 are the
// texture and model types defined above.
constexpr int kModelSlotTypes[7] = {1, 1, 1, 1, 0, 0, 5};
constexpr int kSailSlotTypes[3] = {0, 0, 0};
}  // namespace

CRyShipModelRequest::CRyShipModelRequest(CRyShipModel* owner) : CRyShipRequestSlots<7>(owner, kModelSlotTypes) {}

void CRyShipModelRequest::Deliver()
{
    // The hull, its textures, the water line, the simple rig, the rig, the
    // effect positions.
    for (int slot : {HULL, HULL_TEXTURE, SECOND_HULL_TEXTURE, WATER_LINE, SIMPLE_RIG, RIG, EFFECT_POSITIONS}) {
        C3DResource* resource = TakeDelivered(slot);
        // A slot that failed or wasn't asked for is skipped, so the part shown so far stays.
        if (!resource) continue;
        CRyShipModel& owner = *m_pOwner;
        switch (slot) {
        case HULL: owner.OnHullModel(resource); break;
        case HULL_TEXTURE: owner.OnHullTexture(resource); break;
        case SECOND_HULL_TEXTURE: owner.OnSecondHullTexture(resource); break;
        case WATER_LINE: owner.OnWaterLineModel(resource); break;
        case SIMPLE_RIG: owner.OnSimpleRigModel(resource); break;
        case RIG: owner.OnRigModel(resource); break;
        default: owner.OnEffectPositions(resource); break;
        }
        // The handlers take their own reference to what they keep, so the one from TakeDelivered
        // ends here.
        resource->Release();
    }
}

CRySailTextureRequest::CRySailTextureRequest(CRyShipModel* owner) : CRyShipRequestSlots<3>(owner, kSailSlotTypes) {}

void CRySailTextureRequest::Deliver()
{
    // The slot number is passed on as the entry of the composed sail texture set, so the slots
    // must keep the numbers 0 to 2.
    for (int slot : {SAIL_A, EMBLEM, SAIL_B}) {
        if (C3DResource* resource = TakeDelivered(slot)) {
            m_pOwner->OnSailTexture(slot, resource);
            resource->Release();
        }
    }
}

void CAlphaSailRenderer::Render()
{
    // The list holds plain pointers to sails and flags of the ship, so it is emptied after drawing
    // and doesn't outlive the pass.
    for (auto& entry : m_sorted) entry.object->DrawTranslucent(m_pDevice);
    m_sorted.clear();
}

// ---------------------------------------------------------------------------
// The ship model

IMPLEMENT_TYPEID_BASE(CRyShipModel, CModelObject)

CRyShipModel::CRyShipModel(int characterId) : m_nCharacterId(characterId)
{
    SetController(&m_controller);
    // Red at 0 marks a muzzle light as unlit, and SetMuzzleLights passes over it.
    for (CShipMuzzleLight& light : m_muzzleLights) light.colour = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
}

CRyShipModel::~CRyShipModel()
{
    // The character must not keep pointing at a ship that is gone.
    CRyCharacter* owner = GetCharacter();
    if (owner && owner->GetShipModel() == this) owner->DetachShipModel();
    // The requests call back into this ship, so they are cancelled before the parts their handlers
    // would touch are released.
    m_modelRequest.Cancel();
    m_sailRequest.Cancel();
    StopEffects();
    // The controller is a member of this object, so it is detached before the members are
    // destroyed.
    SetController(nullptr);
    Hold(m_pWaterLine, static_cast<CModelData*>(nullptr));
    SetTextureData(nullptr, 0);
    m_simpleRig.SetTextureData(nullptr, 0);
    for (CRySailModel& sail : m_sails) sail.Clear();
    for (CRyShipFlagModel& flag : m_flags) flag.Clear();
    Hold(m_pHullTextures, static_cast<CTextureSet*>(nullptr));
    Hold(m_pHullTexture, static_cast<C3DResource*>(nullptr));
    Hold(m_pSecondHullTexture, static_cast<C3DResource*>(nullptr));
    Hold(m_pSailTextures, static_cast<CTextureSet*>(nullptr));
    Hold(m_pSailTextureA, static_cast<C3DResource*>(nullptr));
    Hold(m_pEmblemTexture, static_cast<C3DResource*>(nullptr));
    Hold(m_pSailTextureB, static_cast<C3DResource*>(nullptr));
    Hold(m_pBaseSailTextures, static_cast<C3DResource*>(nullptr));
    Hold(m_pEffectPositions, static_cast<C3DResource*>(nullptr));
    // This is a typed pointer into the resource released just above and owns no reference.
    m_pPositions = nullptr;
}

const SShipModelRecord* CRyShipModel::FindRecord() const
{
    const CShipModelTable* table = Table();
    // Type 0 means that no ship is shown, so it has no record even if the table had an entry for
    // it.
    return table && m_dwShipType ? table->FindModelRecord(m_dwShipType) : nullptr;
}

void CRyShipModel::SetCharacter(CRyCharacter* character) { m_controller.SetOwner(character); }

// ---- Setting up -------------------------------------------------------------------

void CRyShipModel::ApplyShipAppearance(BYTE b4, BYTE b5, LONG value, BYTE b6, BYTE identityByte, DWORD colour)
{
    // The colour word carries three bytes: the lowest is the ship type, the next the paint and the
    // third the rig. 0x020305 gives type 5, paint 3 and rig 2; the top byte is ignored. The sail
    // textures are set first but load through their own request, independent of the model's.
    SetSailTextureA(b4, b5);
    SetEmblem(value, b6);
    SetSailTextureB(identityByte);
    SetShipType(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void CRyShipModel::SetSailTextureA(DWORD choice, DWORD value)
{
    // Stored even when the choice is unchanged: the value only selects a frame when drawing, so it
    // needs no load.
    m_dwSailValueA = value;
    if (choice == m_dwSailChoiceA) return;
    m_dwSailChoiceA = choice;
    const CShipModelTable* table = Table();
    const WORD id = table ? table->GetSailTextureA(choice) : WORD(0xFFFF);
    if (IsShipResourceIdNone(id)) {
        RemoveSailTexture(CRySailTextureRequest::SAIL_A);
        return;
    }
    m_sailRequest.Request(CRySailTextureRequest::SAIL_A, LONG(SHIP_TEXTURE_KEY + id));
    m_sailRequest.Submit();
}

void CRyShipModel::SetEmblem(LONG emblemItemId, DWORD value)
{
    // Only the low 16 bits tell whether the emblem changed, but the table index comes from the
    // whole id, counted from kFirstEmblemId. Negative ids count as 0, which means no emblem.
    if (emblemItemId < 0) emblemItemId = 0;
    const DWORD low = DWORD(emblemItemId) & 0xFFFF;
    if (low != m_dwEmblem) {
        // Set before the texture is removed or requested, because BuildSailsAndFlags reads it when
        // it decides which sails carry the emblem.
        m_dwEmblem = low;
        const LONG index = emblemItemId ? emblemItemId - CShipModelTable::kFirstEmblemId : 0;
        const CShipModelTable* table = Table();
        // Index 0 and anything outside the list show no emblem.
        const WORD id = table ? table->GetEmblemTexture(index) : WORD(0xFFFF);
        if (IsShipResourceIdNone(id)) {
            RemoveSailTexture(CRySailTextureRequest::EMBLEM);
        } else {
            m_sailRequest.Request(CRySailTextureRequest::EMBLEM, LONG(SHIP_TEXTURE_KEY + id));
            m_sailRequest.Submit();
        }
    }
    m_dwEmblemValue = value;
}

void CRyShipModel::SetSailTextureB(DWORD choice)
{
    if (choice == m_dwSailChoiceB) return;
    m_dwSailChoiceB = choice;
    const CShipModelTable* table = Table();
    const WORD id = table ? table->GetSailTextureB(choice) : WORD(0xFFFF);
    if (IsShipResourceIdNone(id)) {
        RemoveSailTexture(CRySailTextureRequest::SAIL_B);
        return;
    }
    m_sailRequest.Request(CRySailTextureRequest::SAIL_B, LONG(SHIP_TEXTURE_KEY + id));
    m_sailRequest.Submit();
}

void CRyShipModel::SetShipType(DWORD type, DWORD paint, DWORD rig)
{
    // A new type requests the hull and what belongs to it; an unchanged type goes straight on to
    // paint and rig. A type without a record or a hull id takes the whole ship down.
    const CShipModelTable* table = Table();
    const SShipModelRecord* record = table ? table->FindModelRecord(type) : nullptr;
    const bool same = type == m_dwShipType;
    if (!same && (!record || IsShipResourceIdNone(record->Word(SShipModelRecord::HULL)))) {
        // No ship to show.
        StopEffects();
        // From here on FindRecord finds nothing, and the paint and rig steps at the end are
        // skipped.
        m_dwShipType = 0;
        OnHullModel(nullptr);
        OnHullTexture(nullptr);
        OnRigModel(nullptr);
        OnSimpleRigModel(nullptr);
        // Rig and paint are noted after the handlers have run, because OnHullTexture copies the
        // pending paint over the applied one and would undo the value set here.
        m_dwRig = rig;
        m_dwAppliedPaint = paint;
        OnWaterLineModel(nullptr);
        OnEffectPositions(nullptr);
    } else if (!same) {
        m_modelRequest.Request(CRyShipModelRequest::HULL, LONG(SHIP_MODEL_KEY + record->Word(SShipModelRecord::HULL)));
        m_dwShipType = type;
        const WORD waterLine = record->Word(SShipModelRecord::WATER_LINE);
        if (IsShipResourceIdNone(waterLine))
            OnWaterLineModel(nullptr);
        else
            m_modelRequest.Request(CRyShipModelRequest::WATER_LINE, LONG(SHIP_MODEL_KEY + waterLine));
        const WORD positions = record->Word(SShipModelRecord::EFFECT_POSITIONS);
        if (IsShipResourceIdNone(positions))
            OnEffectPositions(nullptr);
        else
            m_modelRequest.Request(CRyShipModelRequest::EFFECT_POSITIONS, LONG(SHIP_EFFECT_POSITION_KEY + positions));
        // The word is read as signed, so 0xFFFF becomes -1 and means no second texture, as does
        // any id from 0x8000 up.
        const LONG second = SHORT(record->Word(SShipModelRecord::SECOND_HULL_TEXTURE));
        // A second texture that is already applied or on its way isn't requested again. A model
        // without one withdraws the request and removes the texture it had.
        if (second >= 0 && second != m_nAppliedSecond && second != m_nPendingSecond) {
            m_nPendingSecond = second;
            m_modelRequest.Request(CRyShipModelRequest::SECOND_HULL_TEXTURE, LONG(SHIP_TEXTURE_KEY) + second);
        } else if (second < 0) {
            m_nPendingSecond = -1;
            m_modelRequest.Request(CRyShipModelRequest::SECOND_HULL_TEXTURE, -1);
            if (m_nAppliedSecond != -1) RemoveSecondHullTexture();
        }
        m_modelRequest.Submit();
    }
    if (m_dwShipType != 0) {
        // With a new type both are forced, since the same paint or rig number leads to other
        // resource ids in the new record. With the same type only a change gets through.
        SetPaint(paint, same ? FALSE : TRUE);
        SetRig(rig, same ? FALSE : TRUE);
    }
}

void CRyShipModel::SetPaint(DWORD paint, BOOL force)
{
    // Pending 0 stands both for paint 0 and for nothing pending, so paint 0 is skipped only if it
    // is also the applied one. With paint 3 applied and nothing pending, a call with 0 must still
    // go on.
    if (!force && paint == m_dwPendingPaint && (paint == m_dwAppliedPaint || paint != 0)) return;
    m_dwPendingPaint = paint;
    const CShipModelTable* table = Table();
    const SShipPaint* record = table ? table->GetPaint(paint) : nullptr;
    const SShipModelRecord* model = FindRecord();
    WORD id = 0xFFFF;
    // A variant outside 0 to 2 names no hull texture.
    if (record && model && record->hullTextureVariant >= 0 && record->hullTextureVariant <= 2)
        id = model->Word(SShipModelRecord::HULL_TEXTURES + int(record->hullTextureVariant));
    if (IsShipResourceIdNone(id)) {
        RemoveHullTexture();
        return;
    }
    m_modelRequest.Request(CRyShipModelRequest::HULL_TEXTURE, LONG(SHIP_TEXTURE_KEY + id));
    m_modelRequest.Submit();
}

void CRyShipModel::SetRig(DWORD rig, BOOL force)
{
    if (!force && rig == m_dwRig) return;
    m_dwRig = rig;
    const SShipModelRecord* record = FindRecord();
    // A model record has five rig words, so a rig number above 4 must not index past them and
    // counts as no rig.
    const WORD id = record && rig < 5 ? record->Word(SShipModelRecord::RIGS + int(rig)) : WORD(0xFFFF);
    if (IsShipResourceIdNone(id)) {
        // Removing the rig also clears the sails and flags, as the handler rebuilds them from an
        // empty rig.
        OnRigModel(nullptr);
        return;
    }
    m_modelRequest.Request(CRyShipModelRequest::RIG, LONG(SHIP_MODEL_KEY + id));
    m_modelRequest.Submit();
}

void CRyShipModel::SetRigMode(int mode)
{
    const int previous = m_nRigMode;
    m_nRigMode = mode;
    // The simple rig is fetched only on entering mode 1, and only if none is loaded. Until it
    // arrives the sails go on being drawn, because the draw methods test for its model data as
    // well as the mode.
    if (mode != 1 || previous == 1 || m_simpleRig.GetModelData()) return;
    const SShipModelRecord* record = FindRecord();
    const WORD id = record && m_dwRig < 5 ? record->Word(SShipModelRecord::SIMPLE_RIGS + int(m_dwRig)) : WORD(0xFFFF);
    if (IsShipResourceIdNone(id)) return;
    m_modelRequest.Request(CRyShipModelRequest::SIMPLE_RIG, LONG(SHIP_MODEL_KEY + id));
    m_modelRequest.Submit();
}

void CRyShipModel::SetMotionKind(int kind)
{
    const SShipModelRecord* record = FindRecord();
    // Kind 3 uses the stopped motion, and other kinds the sailing motion. The id now playing is
    // kept in m_nCurrentMotion, so repeated calls with the same result neither fetch nor restart
    // it.
    const WORD id = record
                        ? record->Word(kind == 3 ? SShipModelRecord::MOTION_STOPPED : SShipModelRecord::MOTION_SAILING)
                        : WORD(0xFFFF);
    if (IsShipResourceIdNone(id)) {
        if (m_nCurrentMotion != -1) m_controller.SetMotion(nullptr, 0, 0.0f, 0.0f);
        m_nCurrentMotion = -1;
        return;
    }
    if (int(id) == m_nCurrentMotion) return;
    IShipModelHost* host = GetShipModelHost();
    C3DResource* motion = host ? host->FetchShipResource(kMotionType, SHIP_MOTION_KEY + id) : nullptr;
    m_controller.SetMotion(motion, 1, 0.0f, kind == 3 ? 1.0f : 0.0f);
    // The fetch gave this method a reference, which it gives back once the controller has been
    // handed the motion.
    ReleaseResource(motion);
    m_nCurrentMotion = int(id);
}

void CRyShipModel::SetActive(BOOL active)
{
    const BOOL wasActive = m_bActive;
    m_bActive = active;
    // Only the step from inactive to active does any work. Advancing by 0 poses the hull without
    // moving the motion on, and the parts are updated last because their frames hang from the
    // hull's.
    if (wasActive || !active) return;
    // Back from rest: the motion's pose once, the frames from it.
    m_controller.Advance(*this, 0.0f);
    UpdateFrameMatrices(GetWorldMatrix());
    UpdatePartFrames();
}

int CRyShipModel::GetSailState(int mast) const
{
    // Gives the state a sail should take: 2 when the bit of its mast is set, 1 when no sail is
    // set, the ship is in sailing state 3 or it is sinking, else 0. A mast of -1 has no bit to
    // test. For mast 2 and trouble byte 0x04 the result is 2, but with a sail setting of 0 it is
    // 1, as that is tested first.
    if (IsShipType72()) return 2;
    const CRyCharacter* owner = GetCharacter();
    const bool onMast = mast >= 0 && mast < 7;
    // Without a character the damage comes from the ship's own byte, whose low seven bits stand
    // for masts 0 to 6.
    if (!owner) return onMast && (m_byMastDamage & 0x7F & (1u << mast)) ? 2 : 0;
    const int rate = owner->GetSailSetting();
    if (mast >= 0) {
        if (rate <= 0) return 1;
        if (onMast && (owner->GetShipTroubleByte() & (1u << mast))) return 2;
    }
    if (rate <= 0 || owner->GetSailingState() == 3 || owner->IsShipSinking()) return 1;
    return 0;
}

BOOL CRyShipModel::HasTypeEffect() const
{
    const CShipModelTable* table = Table();
    const SShipTypeEntry* entry = table ? table->FindShipType(m_dwShipType) : nullptr;
    return entry && (entry->kind == 1 || entry->kind == 2) ? TRUE : FALSE;
}

void CRyShipModel::ApplyColours(DWORD clothChoice1, DWORD clothChoice2)
{
    CModelData* data = GetModelData();
    // Materials 0 to 3 are written below, so a model with fewer colour parameters is left alone.
    // The colours go into the model data and not into this object, so both draw methods set them
    // again for a ship with a character.
    if (!data || data->GetColourParamCount() < 4) return;
    const CShipModelTable* table = Table();
    const SShipPaint* paint = table ? table->GetPaint(m_dwAppliedPaint) : nullptr;
    // The cloth of materials 1 and 2: the chosen pair, else the paint's
    // own, else white. A choice outside the table is no choice.
    const DWORD choices[2] = {clothChoice1, clothChoice2};
    for (DWORD material = 1; material <= 2; ++material) {
        const DWORD choice = choices[material - 1];
        const SSailColourPair* pair = choice && table ? table->GetSailColour(choice) : nullptr;
        if (pair)
            SetMaterialColours(data, material, pair->clothColour1, pair->clothColour2);
        else if (paint)
            SetMaterialColours(data, material, paint->clothColour1, paint->clothColour2);
        else
            SetMaterialColours(data, material, 0xFFFFFF, 0xFFFFFF);
    }
    // Without a paint the body, the sails' own colours and the fittings keep what they had; only
    // the cloth has a fallback.
    if (!paint) return;
    SetMaterialColours(data, 0, paint->bodyColour1, paint->bodyColour2);
    for (int i = 0; i < m_nSails; ++i) m_sails[i].SetColours(paint->bodyColour1, paint->bodyColour2);
    SetMaterialColours(data, 3, paint->fittingColour1, paint->fittingColour2);
    if (SColourParam fitting = data->GetColourParam(3); fitting.record) {
        float c[3];
        UnpackShipColour(paint->fittingColour3, c);
        fitting.SetSpecular(c[0], c[1], c[2], paint->fittingPower);
    }
}

// ---- The handlers ------------------------------------------------------------------

void CRyShipModel::OnHullModel(C3DResource* resource)
{
    // Withdraws the hull request too, so that a load still under way can't bring back a hull that
    // was just removed.
    if (!resource) m_modelRequest.Request(CRyShipModelRequest::HULL, -1);
    CModelData* data = AsModelData(resource);
    SetModelData(data);
    // The floating follows the hull's box.
    if (data) {
        D3DXVECTOR4 low, high;
        data->GetBoundingBox(&low, &high);
        m_float.SetHullBox(low, high);
    }
    // The rigs hang from the hull's first frame, whose frames are new.
    if (m_rig.GetModelData()) m_rig.LinkToParent(this, 0);
    if (m_simpleRig.GetModelData()) m_simpleRig.LinkToParent(this, 0);
    UpdatePartFrames();
    if (data && GetCharacter()) SetMotionKind(GetCharacter()->GetSailMode());
    if (data) tern_log("Note: hull of ship %d loaded\n", m_nCharacterId);
}

void CRyShipModel::OnHullTexture(C3DResource* resource)
{
    if (!resource) m_modelRequest.Request(CRyShipModelRequest::HULL_TEXTURE, -1);
    Hold(m_pHullTexture, resource);
    // The pending paint becomes the applied one when its texture arrives or is taken away.
    // ApplyColours looks up the applied paint, so colours and texture change together.
    m_dwAppliedPaint = m_dwPendingPaint;
    m_dwPendingPaint = 0;
    ComposeHullTextures(0, resource);
}

void CRyShipModel::RemoveHullTexture() { OnHullTexture(nullptr); }

void CRyShipModel::OnSecondHullTexture(C3DResource* resource)
{
    // Pending 7 becomes applied 7 with nothing pending. If the request was withdrawn meanwhile,
    // pending is -1 and an arriving texture is treated as null; only the local pointer is cleared,
    // so Deliver still releases its reference.
    m_nAppliedSecond = m_nPendingSecond;
    if (m_nPendingSecond == -1) resource = nullptr;
    m_nPendingSecond = -1;
    Hold(m_pSecondHullTexture, resource);
    ComposeHullTextures(1, resource);
}

void CRyShipModel::RemoveSecondHullTexture()
{
    m_modelRequest.Request(CRyShipModelRequest::SECOND_HULL_TEXTURE, -1);
    m_nPendingSecond = -1;
    OnSecondHullTexture(nullptr);
}

void CRyShipModel::OnWaterLineModel(C3DResource* resource)
{
    if (!resource) m_modelRequest.Request(CRyShipModelRequest::WATER_LINE, -1);
    Hold(m_pWaterLine, AsModelData(resource));
}

void CRyShipModel::OnSimpleRigModel(C3DResource* resource)
{
    if (!resource) m_modelRequest.Request(CRyShipModelRequest::SIMPLE_RIG, -1);
    CModelData* data = AsModelData(resource);
    m_simpleRig.SetModelData(data);
    if (!data) return;
    m_simpleRig.LinkToParent(this, 0);
    // If the sail set doesn't exist yet, ComposeSailTextures gives it to the simple rig when it
    // creates it.
    if (m_pSailTextures) m_simpleRig.SetTextureData(m_pSailTextures, 0);
}

void CRyShipModel::OnRigModel(C3DResource* resource)
{
    if (!resource) m_modelRequest.Request(CRyShipModelRequest::RIG, -1);
    CModelData* data = AsModelData(resource);
    m_rig.SetModelData(data);
    if (data) m_rig.LinkToParent(this, 0);
    // Runs for a null rig as well, which then leaves no sails or flags.
    BuildSailsAndFlags();
}

void CRyShipModel::OnEffectPositions(C3DResource* resource)
{
    Hold(m_pEffectPositions, resource);
    // Valid only while m_pEffectPositions holds the resource, so the two are always changed
    // together.
    m_pPositions = resource
                       ? static_cast<CShipEffectPosition*>(resource->QueryType(CShipEffectPosition::GetClassTypeID()))
                       : nullptr;
    if (resource) {
        for (int side = 0; side < 4; ++side) ShuffleCannonPositions(side);
    } else {
        m_modelRequest.Request(CRyShipModelRequest::EFFECT_POSITIONS, -1);
    }
    // The effects restart with the new positions.
    StopContinuousEffects();
    StopAllStatePackages();
    StopAllShotPackages();
}

void CRyShipModel::OnSailTexture(int entry, C3DResource* resource)
{
    if (entry < 0 || entry > 2) return;
    if (!resource) m_sailRequest.Request(entry, -1);
    // The order must match the slot numbers of the sail request: first sail texture, emblem,
    // second sail texture.
    C3DResource** held[3] = {&m_pSailTextureA, &m_pEmblemTexture, &m_pSailTextureB};
    const bool hadEmblem = m_pEmblemTexture != nullptr;
    Hold(*held[entry], resource);
    ComposeSailTextures(DWORD(entry), resource);
    // The sails are set up with or without an emblem, so they are rebuilt when one appears or
    // goes. Changing one emblem for another only replaces the texture entry.
    if (entry == CRySailTextureRequest::EMBLEM && (!hadEmblem || !resource)) BuildSailsAndFlags();
}

void CRyShipModel::RemoveSailTexture(int entry) { OnSailTexture(entry, nullptr); }

void CRyShipModel::ComposeHullTextures(DWORD entry, C3DResource* texture)
{
    IShipModelHost* host = GetShipModelHost();
    // The set of two entries is created with the first real texture. Before that, clearing an
    // entry has nothing to do, so a null texture returns early.
    if (!m_pHullTextures) {
        CTextureCreator* creator = host ? host->GetShipTextureCreator() : nullptr;
        if (!texture || !creator) return;
        m_pHullTextures = creator->NewTextureSet(2);
        if (!m_pHullTextures) return;
        SetTextureData(m_pHullTextures, 0);
    }
    CTextureSet* set = AsTextureSet(texture);
    // Only the first entry of the loaded set is used, and a null texture empties the slot.
    m_pHullTextures->SetEntry(host ? host->GetShipDevice() : nullptr, entry, set ? set->GetEntry(0) : nullptr);
}

void CRyShipModel::ComposeSailTextures(DWORD entry, C3DResource* texture)
{
    IShipModelHost* host = GetShipModelHost();
    C3DDevice* device = host ? host->GetShipDevice() : nullptr;
    // Entries 0 to 2 are the ship's own textures, and the entries of the shared base set follow
    // from 3. A base set of 4 gives a set of 7 with the shared ones at 3 to 6. Without a base set
    // there are just the three.
    if (!m_pSailTextures) {
        CTextureCreator* creator = host ? host->GetShipTextureCreator() : nullptr;
        if (!texture || !creator) return;
        const CShipModelTable* table = host->GetShipModelTable();
        const WORD base = table ? table->GetBaseSailTextureSet() : CShipModelTable::kNoTextureSet;
        if (!m_pBaseSailTextures && !IsShipResourceIdNone(base))
            m_pBaseSailTextures = host->FetchShipResource(kTextureType, SHIP_TEXTURE_KEY + base);
        CTextureSet* shared = AsTextureSet(m_pBaseSailTextures);
        const DWORD count = shared ? shared->GetEntryCount() : 0;
        m_pSailTextures = creator->NewTextureSet(count + 3);
        if (!m_pSailTextures) return;
        for (DWORD i = 0; i < count; ++i) m_pSailTextures->SetEntry(device, 3 + i, shared->GetEntry(i));
        // Parts built before the set existed have no textures yet, so they get it now. Parts built
        // later take it in BuildSailsAndFlags or OnSimpleRigModel.
        if (m_simpleRig.GetModelData()) m_simpleRig.SetTextureData(m_pSailTextures, 0);
        for (int i = 0; i < m_nSails; ++i) m_sails[i].SetTextureData(m_pSailTextures, 0);
        for (int i = 0; i < m_nFlags; ++i) m_flags[i].SetTextureData(m_pSailTextures, 0);
    }
    CTextureSet* set = AsTextureSet(texture);
    m_pSailTextures->SetEntry(device, entry, set ? set->GetEntry(0) : nullptr);
}

void CRyShipModel::BuildSailsAndFlags()
{
    // Finds sails and flags by the frame names of the rig and fills the model arrays from the
    // start again. Both counts must be reset first, since they are also the index of the next free
    // slot.
    m_nSails = 0;
    m_nFlags = 0;
    CModelData* data = m_rig.GetModelData();
    const CShipModelTable* table = Table();
    IShipModelHost* host = GetShipModelHost();
    if (data && table) {
        const CModelImage& image = data->GetImage();
        const DWORD frames = data->GetFrameCount();
        for (DWORD node = 0; node < frames; ++node) {
            const char* name = image.GetFrameName(node);
            if (HasPrefix(name, "SAIL")) {
                // "SAIL12" gives key 12 in the sail table. A name without two digits, or a key the
                // table doesn't know, builds no sail.
                const int key = TwoDigits(name, 4);
                const CSailData* sail = key >= 0 ? table->FindSailData(DWORD(key)) : nullptr;
                // Beyond the model's 35 sails nothing more is built.
                if (!sail || m_nSails >= kMaxSails) continue;
                int mast = -1;
                const DWORD parent = image.GetFrame(node).parent;
                // A frame without a parent has an index outside the frames and gets an empty name,
                // so its sail belongs to no mast.
                const char* parentName = parent < frames ? image.GetFrameName(parent) : "";
                if (HasPrefix(parentName, "MASP")) {
                    if (std::strlen(parentName) < 8 || !std::isdigit(static_cast<unsigned char>(parentName[7])))
                        continue;
                    // The eighth character is the mast number counted from 1: "MASP0003" gives
                    // mast 2. A MASP parent with no digit there leaves the sail out altogether.
                    mast = parentName[7] - '1';
                }
                CRySailModel& model = m_sails[m_nSails++];
                model.SetMast(mast);
                // A seventh character 's', as in "SAIL12s", marks a sail that can carry the
                // emblem.
                const BOOL emblem = m_dwEmblem != 0 && std::strlen(name) > 6 && name[6] == 's';
                model.SetUp(sail, emblem, GetSailState(mast));
                model.LinkToParent(&m_rig, int(node));
                model.SetTextureData(m_pSailTextures, 0);
            } else if (GetCharacter() && HasPrefix(name, "FLAG")) {
                // "FLAG00" and numbers past the flag records name no flag.
                const int number = TwoDigits(name, 4);
                const SShipFlagRecord* record = number >= 0 ? table->GetFlagRecord(number) : nullptr;
                if (!record || m_nFlags >= kMaxFlags || !host) continue;
                C3DResource* model = host->FetchShipResource(kModelType, SHIP_MODEL_KEY + record->model);
                if (CModelData* flagData = AsModelData(model)) {
                    // The slot is taken only once the model data is known to be there, so a failed
                    // load leaves no gap in the array.
                    CRyShipFlagModel& flag = m_flags[m_nFlags++];
                    flag.SetRecord(record);
                    flag.AttachModelData(flagData);
                    flag.LinkToParent(&m_rig, int(node));
                    flag.SetTextureData(m_pSailTextures, 0);
                }
                ReleaseResource(model);
            }
        }
    }
    // Slots left over from a larger earlier rig are cleared, or they would hold on to its
    // resources.
    for (int i = m_nSails; i < kMaxSails; ++i) m_sails[i].Clear();
    for (int i = m_nFlags; i < kMaxFlags; ++i) m_flags[i].Clear();
    UpdatePartFrames();
}

// ---- Every frame -------------------------------------------------------------------

void CRyShipModel::Update(float dt)
{
    // Hiding therefore lasts only until the next update; whoever wants the ship hidden has to ask
    // again each frame.
    m_bHidden = FALSE;
    CModelObject::Update(dt);
}

void CRyShipModel::ResetRigPose()
{
    const CModelData* data = m_rig.GetModelData();
    if (!data) return;
    // Puts back the local pose of the rig's frames, so that yard turns don't add up from frame to
    // frame.
    for (DWORD i = 0; i < m_rig.GetFrameCount(); ++i) data->LoadRestPose(i, m_rig.GetFrames()[i]);
}

void CRyShipModel::UpdateParts(float elapsed)
{
    if (m_simpleRig.GetModelData()) m_simpleRig.UpdateLinkedFrameMatrices();
    // The yards turn from the rig's rest pose every frame.
    ResetRigPose();
    // The rig's matrices are brought up to date before the sails and flags, which are linked to
    // its frames.
    if (m_rig.GetModelData()) m_rig.UpdateLinkedFrameMatrices();
    CRyCharacter* owner = GetCharacter();
    if (!owner) {
        // The ship window's ship: its sails take their states at once.
        for (int i = 0; i < m_nSails; ++i) {
            m_sails[i].UpdateLinkedFrameMatrices();
            m_sails[i].SetTargetState(GetSailState(m_sails[i].GetMast()), 0.0f);
        }
        for (int i = 0; i < m_nFlags; ++i) m_flags[i].UpdateLinkedFrameMatrices();
        return;
    }
    D3DXVECTOR4 wind(0.0f, 0.0f, 0.0f, 0.0f);
    int level = 0;
    if (IShipModelHost* host = GetShipModelHost()) host->GetShipWind(&wind, &level);
    // The sail direction step (eighths of a turn) as a yard angle.
    constexpr float kPi = 3.14159265f;
    // The middle of the eighth is used. Step 0 gives 22.5 degrees; step 5 gives 247.5, which is
    // brought into the half-turn range as -112.5, so the yard angle is +112.5.
    float direction = (float(owner->GetSailAngle()) * 45.0f + 22.5f) * kPi / 180.0f;
    if (direction > kPi) direction -= 2.0f * kPi;
    const float angle = -direction;
    // After a long pause the sails move on by at most the longest step and don't jump.
    const float step = std::min(elapsed, CRySailModel::kLongestStep);
    const float fill = float(owner->GetSailFill()) * 0.5f;
    for (int i = 0; i < m_nSails; ++i) {
        CRySailModel& sail = m_sails[i];
        // A sail that is swinging finishes first and takes its new state in a later frame.
        if (!sail.IsSwinging()) sail.SetTargetState(GetSailState(sail.GetMast()), 1.0f);
        sail.Ripple(0.0f, step);
        sail.Animate(angle, fill, step, wind);
    }
    for (int i = 0; i < m_nFlags; ++i) m_flags[i].UpdateWind(wind, level, step);
}

void CRyShipModel::ApplyImpulse(const D3DXVECTOR4& direction)
{
    // Adds a push to the rolling rates. The strength k is half the length of (inertia x, 1,
    // inertia z), less 0.01 times the squared wind speed, never below 0. With both inertias 2 the
    // length is 3 and k is 1.5; a wind of 5 leaves 1.25, and a push along x adds 0.625 to rates.x.
    // The y part counts only in the normalising. Both inertias must be non-zero.
    D3DXVECTOR4 push(direction.x, direction.y, direction.z, 0.0f);
    Normalize3(&push, push);
    const D3DXVECTOR4 inertia(m_float.inertias.x, 1.0f, m_float.inertias.z, 0.0f);
    float k = 0.5f * Length3(inertia);
    D3DXVECTOR4 wind(0.0f, 0.0f, 0.0f, 0.0f);
    IShipModelHost* host = GetShipModelHost();
    if (host && host->GetMainSceneWind(&wind)) k -= 0.01f * Dot3(wind, wind);
    k = std::max(k, 0.0f);
    m_float.rates.x += push.x * k / m_float.inertias.x;
    m_float.rates.z += push.z * k / m_float.inertias.z;
}

void CRyShipModel::UpdatePartFrames()
{
    // The rigs come first because the sails and flags take their place from the rig's frames.
    if (m_rig.GetModelData()) m_rig.UpdateLinkedFrameMatrices();
    if (m_simpleRig.GetModelData()) m_simpleRig.UpdateLinkedFrameMatrices();
    for (int i = 0; i < m_nSails; ++i) m_sails[i].UpdateLinkedFrameMatrices();
    for (int i = 0; i < m_nFlags; ++i) m_flags[i].UpdateLinkedFrameMatrices();
}

void CRyShipModel::FireMuzzleLight(const D3DXVECTOR4& position, const D3DCOLORVALUE& colour)
{
    // The lights form a ring, so with all of them in use the next shot replaces the one fired
    // longest ago.
    CShipMuzzleLight& light = m_muzzleLights[m_nNextMuzzleLight];
    light.position = position;
    light.colour = colour;
    m_nNextMuzzleLight = (m_nNextMuzzleLight + 1) % kMuzzleLights;
}

void CRyShipModel::FadeMuzzleLights(float elapsed)
{
    for (CShipMuzzleLight& light : m_muzzleLights) {
        // Red alone is taken as the brightness and falls by 1 per second: 1.0 is 0.75 after a
        // quarter of a second. The result is written to all three channels, so a coloured light
        // turns grey with the first fade.
        const float v = std::max(light.colour.r - elapsed, 0.0f);
        light.colour = D3DCOLORVALUE{v, v, v, 1.0f};
    }
}

// ---- Drawing -------------------------------------------------------------------------

int CRyShipModel::IsVisible(C3DDevice* device, float* depth)
{
    // A hidden ship leaves depth unwritten and its activity unchanged. A ship that is merely out
    // of view is put to rest.
    if (m_bHidden) return 0;
    const int visible = CModelObject::IsVisible(device, depth);
    if (!visible) SetActive(FALSE);
    return visible;
}

void CRyShipModel::SetSailTextureParameters()
{
    if (!m_pSailTextures) return;
    // Picks the frame of the first sail texture and of the emblem just before drawing, so a new
    // value from the setters shows without a load. The second sail texture has no such value.
    if (STextureEntry* a = m_pSailTextures->GetEntry(0)) a->selectedFrame = SHORT(m_dwSailValueA);
    if (STextureEntry* emblem = m_pSailTextures->GetEntry(1)) emblem->selectedFrame = SHORT(m_dwEmblemValue);
}

void CRyShipModel::SetMuzzleLights(C3DDevice* device, int* first, int* end)
{
    // Muzzle lights go into light slots 4 to 7, from the first one not enabled. With mask 0x1F the
    // first is 5, so at most three are shown; with all taken, first and end are both 8 and nothing
    // is set. The caller has to switch off the slots from first up to end.
    const DWORD enabled = device->GetLightSet().enableMask;
    int index = 4;
    while (index < 8 && (enabled & (1u << index))) ++index;
    *first = index;
    for (const CShipMuzzleLight& light : m_muzzleLights) {
        if (index >= 8) break;
        if (light.colour.r > 0.0f) device->SetLight(index++, &light);
    }
    *end = index;
}

void CRyShipModel::DrawOpaque(C3DDevice* device)
{
    if (!device) return;
    CRyCharacter* owner = GetCharacter();
    // The highlight borrows texture stage 0, and only while no stage is active. That is why the
    // end can simply set the stage count back to 0.
    const bool highlight = device->GetActiveStageCount() == 0 && owner && owner->IsHighlighted();
    if (highlight) {
        CDXTextureStage& stage = device->GetStageRecord(0);
        stage.Reset();
        stage.SetColorOp(D3DTOP_SELECTARG1, 0, 1);
        stage.SetAlphaOp(D3DTOP_SELECTARG1, 0, 1);
        device->SetActiveStageCount(1);
    }
    int first = 8, end = 8;
    SetMuzzleLights(device, &first, &end);
    // Must come before the hull is drawn, since the draw reads the colours from the model data.
    if (owner) ApplyColours(owner->GetClothColourChoice(0), owner->GetClothColourChoice(1));
    if (CModelData* data = GetModelData()) data->DrawOpaque(device, this);
    SetSailTextureParameters();
    const DWORD cull = device->GetCache().cullMode;
    // Sails, rig and flags are drawn with another culling than the hull, so the old mode is put
    // back afterwards unless none had been set.
    device->SetCullMode(D3DCULL_CW);
    if (m_nRigMode == 1 && m_simpleRig.GetModelData()) {
        m_simpleRig.DrawOpaque(device);
    } else {
        for (int i = 0; i < m_nSails; ++i) m_sails[i].DrawOpaque(device);
    }
    for (int i = 0; i < m_nFlags; ++i) m_flags[i].DrawOpaque(device);
    if (cull != CDXRenderState::kUnset) device->SetCullMode(cull);
    // Switches the borrowed slots off again, so the muzzle flashes don't light whatever is drawn
    // next.
    for (int i = first; i < end; ++i) device->SetLight(i, nullptr);
    if (highlight) device->SetActiveStageCount(0);
}

void CRyShipModel::DrawTranslucent(C3DDevice* device)
{
    if (!device) return;
    if (CRyCharacter* owner = GetCharacter())
        ApplyColours(owner->GetClothColourChoice(0), owner->GetClothColourChoice(1));
    SetSailTextureParameters();
    const DWORD cull = device->GetCache().cullMode;
    device->SetCullMode(D3DCULL_CW);
    CAlphaSailRenderer& sails = m_sailPass;
    sails.SetDevice(device);
    if (!(m_nRigMode == 1 && m_simpleRig.GetModelData())) {
        for (int i = 0; i < m_nSails; ++i) {
            CRySailModel& sail = m_sails[i];
            // A sail that is cross-fading is blended even if its model has no translucent parts,
            // so it belongs in this pass as well.
            if ((sail.GetModelData() && sail.HasTranslucentParts()) || sail.IsCrossFading()) sails.Add(&sail);
        }
    }
    for (int i = 0; i < m_nFlags; ++i)
        if (m_flags[i].HasTranslucentParts()) sails.Add(&m_flags[i]);
    sails.Render();
    if (cull != CDXRenderState::kUnset) device->SetCullMode(cull);
    // The hull's translucent parts come after the sails, with the caller's cull mode back in
    // place.
    if (CModelData* data = GetModelData()) data->DrawTranslucent(device, this);
}

void CRyShipModel::DrawSimplePass(C3DDevice* device, bool translucent)
{
    if (!device) return;
    auto draw = [&](CChildModelObject& object) {
        CModelData* data = object.GetModelData();
        if (!data) return;
        if (translucent)
            data->DrawTranslucentSimple(device, &object);
        else
            data->DrawOpaqueSimple(device, &object);
    };
    // The hull is drawn before the cull mode changes. Colours, texture frames and muzzle lights
    // are not set in this pass.
    draw(*this);
    const DWORD cull = device->GetCache().cullMode;
    device->SetCullMode(D3DCULL_CW);
    if (!(m_nRigMode == 1 && m_simpleRig.GetModelData()))
        for (int i = 0; i < m_nSails; ++i) draw(m_sails[i]);
    for (int i = 0; i < m_nFlags; ++i) draw(m_flags[i]);
    if (cull != CDXRenderState::kUnset) device->SetCullMode(cull);
}

void CRyShipModel::DrawWaterLineModel(C3DDevice* device)
{
    // Once the ship has sunk to the limit its water line is no longer drawn. The negated test also
    // rejects a level that is not a number.
    if (!device || !m_pWaterLine || !(m_float.sinkLevel < kWaterLineSinkLimit)) return;
    // Drawn with the ship itself as the object, so the water line follows the hull's placement.
    m_pWaterLine->DrawOpaqueSimple(device, this);
}

// ---- The shared resources of a sea scene ----------------------------------------------

void CRyShipModel::PinSharedShipResources(int pin)
{
    // Keeps the sail, flag and base texture resources cached, with one reference for each table
    // entry. An id listed twice is fetched twice on pinning and released twice on unpinning, so
    // each pin needs exactly one unpin.
    IShipModelHost* host = GetShipModelHost();
    const CShipModelTable* table = host ? host->GetShipModelTable() : nullptr;
    if (!table) return;
    auto each = [&](DWORD type, WORD id, DWORD base) {
        if (IsShipResourceIdNone(id)) return;
        if (pin) {
            // The fetched reference is kept: the resource stays cached.
            host->FetchShipResource(type, base + id);
        } else if (C3DResource* held = host->PeekShipResource(type, base + id)) {
            held->Release();
        }
    };
    for (const auto& entry : table->GetSailData().GetEntries())
        for (WORD model : entry.second.models) each(kModelType, model, SHIP_MODEL_KEY);
    for (const SShipFlagRecord& flag : table->GetFlagRecords()) {
        each(kModelType, flag.model, SHIP_MODEL_KEY);
        for (WORD motion : flag.motions) each(kMotionType, motion, SHIP_MOTION_KEY);
    }
    each(kTextureType, table->GetBaseSailTextureSet(), SHIP_TEXTURE_KEY);
}

BOOL MaskShipWaterLines(C3DDevice* device, const CRyShipModelTable& ships)
{
    // Marks the pixels covered by the ships' water-line models in the stencil, so that later
    // drawing leaves them out. On FALSE no state has been changed. On TRUE the stencil test stays
    // on, and the caller has to switch it off after drawing what is to be masked.
    if (!device || !device->GetDevice()) return FALSE;
    // Only these depth formats have stencil bits. Even the single bit of D15S1 is enough for the
    // values 0 and 1.
    switch (device->GetPresentParameters().AutoDepthStencilFormat) {
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8: break;
    default: return FALSE;
    }
    device->GetDevice()->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
    // The models should leave a mark only in the stencil, so depth and colour writes are off while
    // they are drawn.
    device->SetZWriteEnable(FALSE);
    device->SetColorWrite(FALSE, FALSE);
    device->SetStencilEnable(TRUE);
    device->SetStencilFunc(D3DCMP_ALWAYS, 1);
    // Replace is set for a failed depth test too, so parts hidden behind something nearer are
    // marked as well.
    device->SetStencilOp(D3DSTENCILOP_REPLACE, D3DSTENCILOP_REPLACE, D3DSTENCILOP_REPLACE);
    ships.ForEach([device](CRyShipModel* ship) { ship->DrawWaterLineModel(device); });
    device->SetZWriteEnable(TRUE);
    device->SetColorWrite(TRUE, TRUE);
    // From now on drawing passes only where the stencil is still 0, and it leaves the marks as
    // they are.
    device->SetStencilFunc(D3DCMP_EQUAL, 0);
    device->SetStencilOp(D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP);
    return TRUE;
}

// ---- Picking -------------------------------------------------------------------------

BOOL CRyShipModel::ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4])
{
    D3DXVECTOR4 low, high;
    GetBoundingBox(&low, &high);
    return ProjectBoxMiddle(camera, width, height, low, high, GetWorldMatrix(), screen);
}

BOOL CRyShipModel::HitTest(const SPickRay& segment)
{
    // The segment in the ship's own space, then the slabs of the box.
    D3DXMATRIX inverse;
    // A world matrix that can't be inverted, such as one with a zero scale, counts as no hit.
    if (!D3DXMatrixInverse(&inverse, nullptr, &GetWorldMatrix())) return FALSE;
    D3DXVECTOR4 origin, direction;
    D3DXVec4Transform(&origin, &segment.origin, &inverse);
    // w is 0 so that the matrix turns and scales the direction but doesn't move it. The length is
    // kept, so the parameter t means the same point of the segment in both spaces.
    const D3DXVECTOR4 along(segment.direction.x, segment.direction.y, segment.direction.z, 0.0f);
    D3DXVec4Transform(&direction, &along, &inverse);
    D3DXVECTOR4 low, high;
    GetBoundingBox(&low, &high);
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {low.x, low.y, low.z};
    const float hi[3] = {high.x, high.y, high.z};
    // 0 is the start of the segment and 1 its end, so a box beyond the end is missed and a segment
    // starting inside the box hits.
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // A segment parallel to this pair of faces would divide by almost zero. It misses if it
        // lies outside them; otherwise this axis sets no limit.
        if (std::fabs(d[axis]) < 1e-9f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return FALSE;
            continue;
        }
        // With origin -10, direction 40 and a box from -5 to 5 the segment is between the faces
        // from t = 0.125 to 0.375. The ranges of the three axes are intersected, and an empty one
        // means a miss.
        float t0 = (lo[axis] - o[axis]) / d[axis];
        float t1 = (hi[axis] - o[axis]) / d[axis];
        // A negative direction meets the high face first, so the two are put in order.
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return FALSE;
    }
    return TRUE;
}
