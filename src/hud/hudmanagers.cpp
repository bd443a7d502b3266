/*
 * Owns the HUD parts, at most one of each kind, and passes updates, drawing, mouse input and
 * commands to them. Parts are made from a table of creators when Open is called with a scene
 * attached. Three records are kept in step: the part in its kind's slot, the kinds in opening
 * order and the draw order. Updates and input run from the newest part to the oldest, drawing the
 * other way, and both walk a copy of the order.
 */
#include "hud/hudmanagers.h"

#include "hud/parts/battlepanel.h"
#include "hud/parts/fleetpanel.h"
#include "hud/parts/kompas.h"
#include "hud/parts/landbattlepanel.h"
#include "hud/parts/seacanvas.h"
#include "hud/parts/skillpanel.h"
#include "hud/parts/survey.h"
#include "hud/parts/townmap.h"

namespace {

// Gives a part class a creator with the signature the table holds.
template <class T>
std::unique_ptr<COperationParts> MakePart(IOperationScene* scene)
{
    return std::make_unique<T>(scene);
}

}  // namespace

COperationManager::COperationManager()
{
    // The table only says how to make each kind; no part exists until Open asks for it.
    m_creators[PARTS_FLEET] = [](IOperationScene* scene) -> std::unique_ptr<COperationParts> {
        return std::make_unique<CFleetPanel>(scene);
    };
    m_creators[PARTS_SKILL] = [](IOperationScene* scene) -> std::unique_ptr<COperationParts> {
        return std::make_unique<CSkillPanel>(scene);
    };
    m_creators[PARTS_USE_SKILL] = [](IOperationScene* scene) -> std::unique_ptr<COperationParts> {
        return std::make_unique<CUseSkill>(scene);
    };
    m_creators[PARTS_SEA_CANVAS] = [](IOperationScene* scene) -> std::unique_ptr<COperationParts> {
        return std::make_unique<CSeaCanvas>(scene);
    };
    m_creators[PARTS_BATTLE] = &MakePart<CBattlePanel>;
    m_creators[PARTS_LAND_BATTLE] = &MakePart<CLandBattlePanel>;
    m_creators[PARTS_TOWN_MAP] = &MakePart<CTownMap>;
    m_creators[PARTS_KOMPAS] = &MakePart<CKompas>;
    m_creators[PARTS_SURVEY] = &MakePart<CSurvey>;
    m_creators[PARTS_LAND_KOMPAS] = &MakePart<CLandKompas>;
    m_creators[PARTS_KOMPAS_MAP] = &MakePart<CKompasMap>;
}

COperationManager::~COperationManager()
{
    // With the scene cleared first, a part whose OnClose asks to open another gets nothing,
    // because Open returns without a scene.
    m_pScene = nullptr;
    // The mask has a bit for every kind: with a count of 4 it would be 15, bits 0 to 3.
    ClosePart((1u << PARTS_COUNT) - 1);
}

void COperationManager::SetCreator(int kind, CreatePart create)
{
    if (kind >= 0 && kind < PARTS_COUNT) m_creators[kind] = create;
}

void COperationManager::CloseAll(IOperationScene* scene)
{
    // Only the attached scene can close the parts; a call with null or another scene changes
    // nothing.
    if (!scene || scene != m_pScene) return;
    // Most recently opened first, as the kind map runs.
    for (int kind : MapOrder()) {
        std::unique_ptr<COperationParts> part = std::move(m_parts[kind]);
        part->OnClose();
    }
    m_opened.clear();
    m_drawOrder.clear();
    m_pScene = nullptr;
}

void COperationManager::Open(DWORD mask, BOOL missingOnly)
{
    if (!m_pScene) return;
    for (int kind = 0; kind < PARTS_COUNT; ++kind) {
        // Kinds open in rising order, whatever the caller had in mind: mask 48 opens 4, then 5.
        if (!(mask & (1u << kind))) continue;
        if (missingOnly && m_parts[kind]) continue;
        if (!m_creators[kind]) continue;
        std::unique_ptr<COperationParts> part = m_creators[kind](m_pScene);
        // The new part is made before the old one is touched, so a creator that returns null
        // leaves the open part in place.
        if (!part) continue;
        part->OnOpen();
        // A kind opened again without closing replaces the earlier part.
        if (m_parts[kind]) {
            COperationParts* old = m_parts[kind].get();
            std::erase(m_drawOrder, old);
            std::erase(m_opened, kind);
            old->OnClose();
        }
        // A reopened kind moves to the end of both lists. With 0 and 4 open, opening 0 again gives
        // 4, 0: it is now drawn last and gets input first.
        m_drawOrder.push_back(part.get());
        m_opened.push_back(kind);
        m_parts[kind] = std::move(part);
    }
}

void COperationManager::OpenParts(DWORD mask) { Open(mask, FALSE); }

void COperationManager::OpenMissingParts(DWORD mask) { Open(mask, TRUE); }

void COperationManager::ClosePart(DWORD mask)
{
    for (int kind = 0; kind < PARTS_COUNT; ++kind) {
        if (!(mask & (1u << kind)) || !m_parts[kind]) continue;
        // The slot and both lists are cleared before OnClose, so code it calls no longer finds
        // this part. The part itself is destroyed at the end of the pass.
        std::unique_ptr<COperationParts> part = std::move(m_parts[kind]);
        std::erase(m_drawOrder, part.get());
        std::erase(m_opened, kind);
        part->OnClose();
    }
}

COperationParts* COperationManager::GetPart(int kind) const
{
    return kind >= 0 && kind < PARTS_COUNT ? m_parts[kind].get() : nullptr;
}

int COperationManager::SendPartCommand(int kind, unsigned command, LONG_PTR value)
{
    COperationParts* part = GetPart(kind);
    // A missing part or an unknown kind answers 0, which looks the same as a part that returns 0.
    return part ? part->OnCommand(command, value) : 0;
}

std::vector<int> COperationManager::GetMapOrder() const { return {m_opened.rbegin(), m_opened.rend()}; }

COperationManager::SSnapshot<int> COperationManager::MapOrder() const
{
    // The copy lets a handler open or close parts while a caller walks the order. Kinds opened as
    // 0, 4, 5 come out as 5, 4, 0.
    SSnapshot<int> order;
    for (auto it = m_opened.rbegin(); it != m_opened.rend() && order.count < PARTS_COUNT; ++it)
        order.items[order.count++] = *it;
    return order;
}

void COperationManager::Update(float elapsed)
{
    if (!m_pScene) return;
    // The compass map is updated before the others, whenever it was opened, and skipped in the
    // loop so that it does not run twice.
    if (COperationParts* map = GetPart(PARTS_KOMPAS_MAP)) map->Update(elapsed);
    for (int kind : MapOrder()) {
        COperationParts* part = GetPart(kind);
        // A part's update may close parts: each is looked up again.
        if (part && kind != PARTS_KOMPAS_MAP) part->Update(elapsed);
    }
}

void COperationManager::Draw(C3DDevice* device, BOOL hidden)
{
    if (hidden) return;
    m_pDrawDevice = device;
    if (device) device->SetMultiSampleAntiAlias(FALSE);
    SSnapshot<COperationParts*> parts;
    for (COperationParts* part : m_drawOrder)
        if (parts.count < PARTS_COUNT) parts.items[parts.count++] = part;
    for (COperationParts* part : parts) {
        part->Draw();
        // Resets the cull mode after each part, so one part's setting does not carry over to the
        // next.
        if (device) device->SetCullMode(D3DCULL_NONE);
    }
    if (device) device->SetMultiSampleAntiAlias(FALSE);
    m_pDrawDevice = nullptr;
}

int COperationManager::Deliver(int (COperationParts::*handler)(UINT, POINT), UINT flags, int x, int y)
{
    if (!m_pScene) return 0;
    int result = 0;
    for (int kind : MapOrder()) {
        COperationParts* part = GetPart(kind);
        // Every part with the mouse enabled gets the event, even after another has answered; the
        // answers are combined bit by bit, so 1 and 2 give 3.
        if (part && part->IsMouseEnabled()) result |= (part->*handler)(flags, POINT{x, y});
    }
    return result;
}

int COperationManager::GetCursorKindAt(POINT point) const
{
    for (int kind : MapOrder()) {
        const int cursor = m_parts[kind]->GetCursor(point);
        // The most recently opened part that wants a cursor here decides it.
        if (cursor != CURSOR_NONE) return cursor;
    }
    return CURSOR_NONE;
}

void COperationManager::OnScreenSizeChange()
{
    if (!m_pScene) return;
    for (int kind : MapOrder())
        if (COperationParts* part = GetPart(kind)) part->OnScreenSizeChange();
}

void COperationManager::OnActivateApp(BOOL active)
{
    // The state is stored even with no scene attached, when there are no parts to tell.
    m_bAppActive = active;
    if (!m_pScene) return;
    for (int kind : MapOrder())
        if (COperationParts* part = GetPart(kind)) part->OnActivateApp(active);
}

COperationManager& GetOperationManager() { return COperationManager::Current(); }
