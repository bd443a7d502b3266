/*
 * Drawing, formatting and ordering helpers for an assistant's aptitude, look and skills. They keep
 * no state of their own: callers pass in the draw list, the skill vector and the hovered
 * primitive. The id and user value put on each primitive tie drawing to hovering, because
 * HoverSkills tests the id bit of the part under the cursor and uses its user value as an index
 * into the skill vector. The same vector, in the same order, must therefore serve both the drawing
 * and the hover calls.
 */
#include "windows/service/assistantcells.h"

#include <cstdio>
#include <utility>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/skilltips.h"
#include "windows/common/hoverhelp.h"

namespace assistantcells {

// The -1 test has to come first, since -1 would otherwise pass as below 20. Each limit belongs to
// the higher grade: 59 gives text 30104 and 60 gives 30105.
SGrade GradeOf(int aptitude)
{
    if (aptitude == -1) return {kNoValueText, kGreyText};
    if (aptitude < 20) return {30102, kGreyText};
    if (aptitude < 40) return {30103, kWhite};
    if (aptitude < 60) return {30104, kWhite};
    if (aptitude < 80) return {30105, kWhite};
    return {30106, kTopGrade};
}

CString Number(const char* format, int value)
{
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, format, value);
    CString out;
    // Each byte is widened by itself through unsigned char, so a byte above 127 is not
    // sign-extended. This suits the plain ASCII that number formats produce.
    for (const char* c = narrow; *c; ++c) out += WCHAR(static_cast<unsigned char>(*c));
    return out;
}

std::array<BYTE, 36> LookBytes(const DWORD (&look)[9])
{
    std::array<BYTE, 36> bytes{};
    // Four bytes come from each word, low byte first. Byte 5, for example, is look[1] shifted
    // right by 8 bits.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(look[i / 4] >> (8 * (i % 4)));
    return bytes;
}

CString AptitudeText(int aptitude)
{
    return aptitude == -1 ? CString(FormatGameMessage(kNoValueText)) : Number("%3d", aptitude);
}

void AddAptitudeCells(CRyDrawLink& list, int aptitude, DWORD icon, const RECT& valueCell, const RECT& gradeCell,
                      DWORD id, DWORD user, UINT layer)
{
    const CString value = AptitudeText(aptitude);
    const SIconCaptionRow valueRow{icon, value.GetString(), id, user, kWhite, 0};
    AddIconCaptionRowInRect(list, valueRow, valueCell, layer);
    // This row has no caption and passes -1 as its icon. The grade text is added separately below
    // because it needs its own colour and a shadow.
    const SIconCaptionRow frame{DWORD(-1), nullptr, id, user, kWhite, 0};
    AddIconCaptionRowInRect(list, frame, gradeCell, layer);
    const SGrade grade = GradeOf(aptitude);
    if (CDrawPrimitive* text = list.AddShadowText(FormatGameMessage(grade.text), gradeCell.left, gradeCell.top + 2,
                                                  layer, grade.colour, kBlack, -1)) {
        text->SetId(id);
        text->SetUserValue(user);
    }
}

LONG OwnGold(const CGameCore* core)
{
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? LONG(own->GetMoney()) : 0;
}

}  // namespace assistantcells

namespace assistantcells {

namespace {
constexpr D3DCOLOR kGreyIcon = 0xFF909090;
constexpr DWORD kLockedStill = 9999;
constexpr DWORD kLockMark = 206;

std::pair<int, DWORD> SortKey(const CGameCore* core, const SSkill& skill)
{
    // Pairs compare by class first and by skill id only when the classes are equal.
    return {SortClass(core, skill.skillId, skill.listFlag, skill.sortState), skill.skillId};
}
}  // namespace

BOOL HasCategory3(const CGameCore* core, DWORD skillId)
{
    const CDataSkill* record = core ? core->m_tables.m_skills.Find(skillId) : nullptr;
    return record && record->m_a == 3;
}

// Lower classes come first. Flag 0 gives 0, 1 (category 3) or 2 (state 1), flag 1 gives 3 or 4,
// and state 0 under either flag goes last with 5. A pair without a class, such as flag 0 with
// state 2, returns -1 and so sorts ahead of everything.
int SortClass(const CGameCore* core, DWORD skillId, DWORD listFlag, DWORD state)
{
    if (state == 0 && listFlag <= 1) return 5;
    if (listFlag == 0) {
        if (state == 1) return 2;
        if (state == 3 || state == 4) return HasCategory3(core, skillId) ? 1 : 0;
        return -1;
    }
    if (listFlag == 1) {
        if (state == 1) return 4;
        if (state >= 2 && state <= 4) return 3;
    }
    return -1;
}

void InsertSorted(std::vector<SSkill>& skills, const SSkill& skill, const CGameCore* core)
{
    // The vector must already be in this order, as the scan stops at the first entry with a
    // greater key.
    const auto mine = SortKey(core, skill);
    auto at = skills.begin();
    while (at != skills.end() && !(mine < SortKey(core, *at))) ++at;
    skills.insert(at, skill);
}

void AddSkillIcon(CRyDrawLink& list, const CGameCore* core, DWORD skillId, DWORD state, const RECT& cell, DWORD id,
                  DWORD user, UINT layer)
{
    auto tag = [&](CDrawPrimitive* p) {
        if (!p) return;
        p->SetId(id);
        p->SetUserValue(user);
    };
    auto still = [&](DWORD number, D3DCOLOR colour) { tag(list.AddStillInRect(0, 0, number, cell, layer, colour)); };
    switch (state) {
    case 1: still(kLockedStill, kWhite); break;
    case 2:
        if (HasCategory3(core, skillId)) {
            still(skillId, kWhite);
        } else {
            still(skillId, kGreyIcon);
            tag(list.AddSprite(kLockMark, cell.left, cell.top + 12, layer, kGreyIcon));
        }
        break;
    case 3: still(skillId, kGreyIcon); break;
    case 4: still(skillId, kWhite); break;
    default: break;
    }
}

void OpenSkillTip(const SSkill& skill, const RECT& screen, const DWORD* owner)
{
    SSkillAssistantTipData data;
    data.skillId = LONG(skill.skillId);
    data.nameMode = LONG(skill.listFlag);
    data.state = LONG(skill.state);
    data.unshown = LONG(skill.values[0]);
    data.valueA = LONG(skill.values[1]);
    data.valueB = LONG(skill.values[2]);
    data.valueC = LONG(skill.values[3]);
    data.position = LONG(skill.values[4]);
    data.count = LONG(skill.values[5]);
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SKILL_ASSISTANT, screen, data, owner);
}

const CDrawPrimitive* HoverSkills(const CRyBaseWindow& window, DWORD bit, const std::vector<SSkill>& skills,
                                  const CDrawPrimitive*& hovered)
{
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(window);
    // The index is checked against the current list before it is used.
    if (hit && (hit->GetId() & bit) && hit->GetUserValue() < skills.size()) {
        if (hit != hovered) {
            hovered = hit;
            OpenSkillTip(skills[hit->GetUserValue()], hit->GetScreenRect(), window.GetTipOwnerSlot());
        }
        return hit;
    }
    // The tip is closed once, on the first call after leaving the icons; later calls find hovered
    // null and skip it. The part under the cursor is still returned, even when it is not a skill
    // icon.
    if (hovered) {
        hovered = nullptr;
        GetDetailInfoManager().CloseForOwner(window.GetTipOwnerSlot());
    }
    return hit;
}

}  // namespace assistantcells
