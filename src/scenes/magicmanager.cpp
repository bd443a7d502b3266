/*
 * Plays spell and hit effects as short scripts on a target character. The Start functions turn a
 * type number into an effect id, and Add looks up the script of that id in a fixed table and
 * queues a running object for it. Each Update moves the queued objects forward, fires the events
 * that came due through the affair cues, the target's ship or the main scene's camera director,
 * and deletes the finished ones. Scripts hold the target's id rather than a pointer, and camera
 * events need a bound main scene.
 */
#include "scenes/magicmanager.h"

#include <cstring>

#include "data/clientflags.h"
#include "data/gamecore.h"
#include "game/affairs/affairoutlets.h"
#include "game/affairs/affairstack.h"
#include "scenes/mainscene.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

namespace {

// The extra field of a record is a DWORD, so the camera strength travels as raw bits and Fire
// copies them back the same way. A plain cast would turn 0.7 into 0.
DWORD FloatBits(float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

constexpr SMagicEventRecord kNone = {-1, 0, 0.0f, 0};
constexpr DWORD kHitNumberColour = 0xFFFF8080;
constexpr DWORD kSecondNumberColour = 0xFFAAFF80;
constexpr float kPopSeconds = 5.0f;

// State, hold and camera events are due at time 0, the numbers at 2 seconds. The parameter of the
// two camera events is a length in milliseconds: 3300 becomes 3.3 seconds in Fire.
SMagicEventRecord State(EEffectID id) { return {MAGIC_STATE_EFFECT, static_cast<DWORD>(id), 0.0f, 0}; }
SMagicEventRecord Numbers() { return {MAGIC_POP_NUMBERS, 0, 2.0f, 0}; }
SMagicEventRecord Hold() { return {MAGIC_CAMERA_HOLD, 2000, 0.0f, 0}; }
SMagicEventRecord ShipHit(float time) { return {MAGIC_SHIP_HIT, 0, time, 0}; }
SMagicEventRecord Camera(float strength) { return {MAGIC_CAMERA_SEQUENCE, 3300, 0.0f, FloatBits(strength)}; }

CGameCore* Core() { return GetAffairStack().GetGameCore(); }

// Looked up anew for each event, because the character may have gone since the script began. Null
// also when there is no game core.
CCoreCharacter* FindCharacter(DWORD id)
{
    CGameCore* core = Core();
    return core ? core->FindCharacter(static_cast<int>(id)) : nullptr;
}

}  // namespace

CMagicEventMap::CMagicEventMap()
{
    // The lists below hold 3 + 4 + 11 + 5 + 5 + 10 = 38 ids and fill m_entries exactly. The add
    // helper checks no bound, so another id needs a larger array first.
    int n = 0;
    auto add = [&](EEffectID id, SMagicEventRecord a, SMagicEventRecord b, SMagicEventRecord c, SMagicEventRecord d) {
        m_entries[n++] = {id, {{a, b, c, d}}};
    };
    for (EEffectID id : {116, 117, 118}) add(id, State(id), Numbers(), Hold(), ShipHit(1.0f));
    for (EEffectID id : {119, 120, 121, 122}) add(id, State(id), Numbers(), Hold(), ShipHit(2.0f));
    for (EEffectID id : {123, 124, 125, 126, 127, 128, 129, 130, 134, 135, 137})
        add(id, State(id), Camera(1.0f), kNone, kNone);
    for (EEffectID id : {131, 132, 133, 136, 138}) add(id, State(id), Camera(0.7f), kNone, kNone);
    for (EEffectID id : {165, 166, 174, 175, 177}) add(id, State(id), Numbers(), kNone, kNone);
    for (EEffectID id : {167, 168, 169, 170, 171, 172, 173, 176, 178, 179})
        add(id, State(id), Numbers(), ShipHit(1.0f), kNone);
}

const CMagicEventMap& CMagicEventMap::Instance()
{
    // Running scripts point into this table, so it must stay in place and unchanged while they
    // live.
    static const CMagicEventMap map;
    return map;
}

const SMagicEvent* CMagicEventMap::Lookup(EEffectID id) const
{
    for (const SEntry& entry : m_entries)
        if (entry.id == id) return &entry.events;
    return nullptr;
}

CMagicObject::CMagicObject(const SMagicEvent* events, DWORD target, DWORD amount2, DWORD amount3, DWORD hitCount,
                           int effectOnly)
    : m_pEvents(events), m_dwTarget(target), m_dwAmount2(amount2 & 0xFFFF), m_dwAmount3(amount3 & 0xFFFF),
      m_dwHitCount(hitCount), m_bEffectOnly(effectOnly)
{}

BOOL CMagicObject::Update(float dt, CGameScene* scene)
{
    BOOL finished = TRUE;
    const float end = m_fElapsed + dt;
    for (const SMagicEventRecord& event : m_pEvents->records) {
        if (event.type < 0) continue;
        // The window includes its start and leaves out its end, so consecutive frames fire an
        // event once. With 1.9 seconds elapsed and a step of 0.2, numbers due at 2.0 fire; if the
        // step ended at exactly 2.0 they would wait for the next call and keep the script alive.
        if (event.time >= end)
            finished = FALSE;
        else if (event.time >= m_fElapsed && event.type < 5)
            Fire(event, scene);
    }
    m_fElapsed = end;
    return finished;
}

void CMagicObject::Fire(const SMagicEventRecord& event, CGameScene* scene)
{
    // Counts each event that came due, even when the target is gone and nothing is shown.
    ++m_nFired;
    if (!FindCharacter(m_dwTarget)) return;
    IAffairCues& cues = GetAffairStack().GetCues();
    switch (event.type) {
    case MAGIC_STATE_EFFECT: cues.StartStateEffect(m_dwTarget, static_cast<int>(event.parameter)); break;
    case MAGIC_POP_NUMBERS:
        // Characters are drawn while they exist; the status displays of the
        // HUD refresh themselves from the game core.
        if (m_bEffectOnly) break;
        if ((m_dwHitCount & 0xFFFF) > 1)
            cues.ShowPopPlate(m_dwTarget, static_cast<int>(m_dwHitCount & 0xFFFF), kPopSeconds);
        // The constructor kept only the low 16 bits of the amount, so it fits an int and can be
        // negated without overflow. Zero shows no number.
        if (m_dwAmount2 > 0)
            cues.ShowPopNumber(m_dwTarget, -static_cast<int>(m_dwAmount2), kHitNumberColour, kPopSeconds);
        if (m_dwAmount3 > 0)
            cues.ShowPopNumber(m_dwTarget, -static_cast<int>(m_dwAmount3), kSecondNumberColour, kPopSeconds);
        break;
    case MAGIC_SHIP_HIT: {
        // A character of another class, or one without a ship model of this type, takes no push,
        // and the event is spent all the same.
        const auto* chara = dynamic_cast<const CRyCharacter*>(FindCharacter(m_dwTarget));
        if (auto* ship = chara ? dynamic_cast<CRyShipModel*>(chara->GetShipModel()) : nullptr)
            ship->ApplyImpulse(D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f));
        break;
    }
    case MAGIC_CAMERA_SEQUENCE:
    case MAGIC_CAMERA_HOLD: {
        // The camera director belongs to the main scene, so with no scene or another kind of scene
        // bound the event passes without effect.
        auto* main = scene && scene->IsKindOf(RUNTIME_CLASS(CMainScene)) ? static_cast<CMainScene*>(scene) : nullptr;
        if (!main || event.parameter == 0 || !GetClientFlags().IsSet(0x80)) break;
        CMagicCameraDirector& director = main->GetCameraDirector();
        director.target = m_dwTarget;
        if (event.type == MAGIC_CAMERA_SEQUENCE) {
            float strength;
            std::memcpy(&strength, &event.extra, 4);
            director.StartMagicCamera(static_cast<float>(event.parameter) / 1000.0f, strength);
        } else {
            director.hold = TRUE;
            director.holdTime = static_cast<float>(event.parameter) / 1000.0f;
        }
        break;
    }
    default: break;
    }
}

// The manager owns the returned object and deletes it in Update or RemoveAll, so a caller must not
// use the pointer after that.
CMagicObject* CMagicManager::Add(DWORD target, EEffectID id, int effectOnly, DWORD hitCount, DWORD amount2,
                                 DWORD amount3)
{
    if (!FindCharacter(target)) return nullptr;
    const SMagicEvent* events = CMagicEventMap::Instance().Lookup(id);
    if (!events) return nullptr;
    auto* object = new CMagicObject(events, target, amount2, amount3, hitCount, effectOnly);
    m_objects.push_back(object);
    return object;
}

void CMagicManager::Update(float dt)
{
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        if ((*it)->Update(dt, m_pScene)) {
            delete *it;
            // Erasing returns the next element, which keeps the walk valid after a removal.
            it = m_objects.erase(it);
        } else {
            ++it;
        }
    }
}

void CMagicManager::ClearForScene(CGameScene* scene)
{
    // A scene that closes after another was bound must not wipe the scripts of the new one.
    if (scene != m_pScene) return;
    RemoveAll();
    m_pScene = nullptr;
}

void CMagicManager::RemoveAll()
{
    // The list holds plain pointers, so clearing it alone would leak the objects. The bound scene
    // stays as it is.
    for (CMagicObject* object : m_objects) delete object;
    m_objects.clear();
}

CMagicManager& GetMagicManager() { return CMagicManager::Current(); }

EEffectID MagicTypeToEffectID(int type) { return type >= 400 && type <= 415 ? 123 + (type - 400) : kNoEffect; }

EEffectID HitTypeToEffectID(int type, int value)
{
    // Four values share an id: 0 to 3 give 116, 4 to 7 give 117, 8 to 11 give 118, and 12 stays at
    // 118.
    if (type == 300) return (value & 0xFFFC) < 12 ? 116 + value / 4 : 118;
    if (type >= 301 && type <= 304) return 119 + (type - 301);
    // This range ends at 177 for type 412. Type 413 has no id, so starting it does nothing.
    if (type >= 400 && type <= 412) return 165 + (type - 400);
    if (type == 414) return 178;
    if (type == 415) return 179;
    return kNoEffect;
}

void StartMagicEffect(DWORD target, int type)
{
    const CCoreCharacter* character = FindCharacter(target);
    const EEffectID id = MagicTypeToEffectID(type);
    if (!character || !character->IsActive() || id == kNoEffect) return;
    // Core is not null here, since the character above was found through it.
    const CCoreCharacter* own = Core()->GetMyCharacter();
    if (own && own->GetId() == character->GetId())
        GetMagicManager().AddWithValues(target, id, 0, 0, 0);
    else
        GetMagicManager().AddEffectOnly(target, id);
}

// Accepts each type that has an id, also those StartHitEffect turns away, such as 300 or 414. The
// script runs as effect only, which drops the numbers but keeps ship hits and camera events.
void StartHitEffectOfKind(DWORD target, int type, int value)
{
    const CCoreCharacter* character = FindCharacter(target);
    const EEffectID id = HitTypeToEffectID(type, value);
    if (!character || !character->IsActive() || id == kNoEffect) return;
    GetMagicManager().AddEffectOnly(target, id);
}

void StartHitEffect(DWORD target, int type, int value)
{
    if (type == 400 || type == 401 || type == 409 || type == 410 || type == 412 || type == 413)
        StartHitEffectOfKind(target, type, value);
}
