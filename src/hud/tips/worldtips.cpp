/*
 * Builds the contents of the tips about people, nations, towns, sailing days and sailors. Each
 * AddContent places sprites and texts at coordinates inside the tip, often measured from the
 * element drawn before, and collects titled values in a row list for DrawRowList. The character
 * tip looks its subject up in the game core and the party, while the others work from the data
 * given to them, with names taken from the core or the static tables.
 */
#include "hud/tips/worldtips.h"

#include <algorithm>

#include "data/charalist.h"
#include "data/gamecore.h"
#include "draw2d/uitables.h"
#include "game/affairs/affairstack.h"
#include "game/model/party.h"
#include "game/model/tavern.h"

using namespace tips;

// The division drops the remainder, so a value of 957 is kept as 95.
SSailorTipData::SSailorTipData(const CSailor& sailor)
    : kind(sailor.GetKind()), valueA(static_cast<WORD>(sailor.GetValue2() / 10U)),
      valueB(static_cast<WORD>(sailor.GetValue3() / 10U))
{}

CString GetCharacterMapString(LONG placeKey)
{
    // Without a game core the result is empty as well, which callers treat like a place without a
    // name.
    const CGameCore* core = Core();
    return core ? core->GetTownName(placeKey) : CString();
}

namespace {

CDrawPrimitive* Flag(CRyDrawLink& list, LONG nation, int x, int y, UINT layer = kLayer)
{
    return Sprite(list, GetRankGraphicId(nation), x, y, kWhite, layer);
}

}  // namespace

void CDetailInfoChara::AddContent(CRyDrawLink& list)
{
    CString name;
    LONG nation = 0;
    const CGameCore* core = Core();
    const CCoreCharacter* character = core ? core->FindCharacter(m_data.characterId) : nullptr;
    const CRyParty* party = GetAffairStack().GetParty();
    const CRyPartyMember* member = party ? party->FindMember(static_cast<DWORD>(m_data.characterId)) : nullptr;
    // An active character of the core comes first; the party record serves members who are not
    // found there or are not active.
    if (character && character->IsActive()) {
        name = character->GetName();
        nation = character->GetNation();
    } else if (member) {
        name = member->GetName();
        nation = member->GetNation();
    } else {
        // Neither in sight nor in the party: nothing to describe.
        return;
    }
    Flag(list, nation, 8, 8);
    Text(list, name, 36, 8);
}

void CDetailInfoPlayers::AddContent(CRyDrawLink& list)
{
    const SPlayersTipData& d = m_data;
    if (d.nation != 0) {
        const CDrawPrimitive* flag = Flag(list, d.nation, 8, 8);
        if (!d.name.IsEmpty()) Text(list, d.name, RightOf(flag, 8) + 4, 8);
    }
    CTipRowList rows;
    if (d.jobId != 0) {
        if (const CDataJob* job = Find(&CStaticDataTables::m_jobs, d.jobId))
            rows.emplace_back(GetTypeGraphicId(job->m_wValue), Msg(9026), job->GetName());
    }
    // Levels 0 and 1 give no row. The row is filled member by member because it has an icon and a
    // title but no value text.
    if (d.level > 1) {
        CIconTitleString row;
        row.icon = 197;
        row.title = MsgNumber(9077, d.level);
        row.hasTitle = true;
        rows.push_back(row);
    }
    const CString place = GetCharacterMapString(d.placeKey);
    if (!place.IsEmpty()) rows.emplace_back(129, Msg(704), place);
    // With neither a name nor a nation there is no top line, and the rows move up from 26 to 8.
    const int top = !d.name.IsEmpty() || d.nation != 0 ? 26 : 8;
    // The returned y is where the comment below starts.
    const int y = DrawRowList(list, rows, GetRowListWidth(rows, 0), POINT{16, top}, kLayer);
    if (!d.comment.IsEmpty()) Text(list, d.comment, 16, y);
}

void CDetailInfoFriendship::AddContent(CRyDrawLink& list)
{
    int y = 8;
    bool first = true;
    for (const SFriendshipTipData::SElement& e : m_data.elements) {
        const CDrawPrimitive* flag = Flag(list, e.nationId, 8, y);
        const int top = flag ? flag->GetRect().top : y;
        // Levels above 10 share the last text: level 14 reads message 30117. The colour is still
        // chosen by the full level.
        Text(list, Msg(30107 + std::min<LONG>(e.level, 10)), RightOf(flag, 8) + 4, top, GetFriendshipColour(e.level));
        // The first nation is set apart by a gap of 8 pixels, the later ones by 4.
        y = BottomOf(flag, y) + (first ? 8 : 4);
        first = false;
    }
}

void CDetailInfoFriendship::Place()
{
    const SIZE size = GetContentSize();
    // The height is the content plus 16. With the anchor's top at 100 and content 40 high, the tip
    // reaches from 40 to 96.
    SetTipRect(
        RECT{m_rcAnchor.left, m_rcAnchor.top - 4 - (size.cy + 16), m_rcAnchor.left + size.cx + 16, m_rcAnchor.top - 4});
}

void CDetailInfoGnb::AddContent(CRyDrawLink& list)
{
    int i = 0;
    for (const SGnbTipData::CDataElement& e : m_data.elements) {
        const int y = 10 + 22 * i++;
        Flag(list, e.nationId, 10, y);
        // The values are in hundredths and lose their fraction: 1299 shows as 12.
        Text(list, MsgNumber(17, e.valueA / 100), 42, y);
        Sprite(list, 525, 86, y - 2);
        Text(list, MsgNumber(17, e.valueB / 100), 126, y);
        if (CDrawPrimitive* back = Sprite(list, 386, 8, y - 2, kWhite, 0)) back->SetRect(8, y - 2, 160, 20);
    }
}

void CDetailInfoGnbPhase::AddContent(CRyDrawLink& list)
{
    const SGnbPhaseTipData& d = m_data;
    Sprite(list, 145, 8, 8);
    Text(list, Msg(873), 28, 8);
    const CString hidden = Msg(15);
    for (int i = 0; i < 3; ++i) {
        const int y = 30 + 22 * i;
        // All three rows show numbers when currentPhase is below phaseLimit. At the limit this
        // needs state 2 and holds up to subIndex: with 1, rows 0 and 1 show numbers and row 2 the
        // hidden text.
        const bool shown =
            d.currentPhase < d.phaseLimit || (d.currentPhase == d.phaseLimit && d.state == 2 && i <= d.subIndex);
        // The columns of a row are measured from its own label, so labels of different width shift
        // them.
        const int l = WidthOf(Text(list, Msg(30022 + i), 18, y));
        Flag(list, d.nationA, l + 26, y);
        if (shown)
            Text(list, Printf(u"%5d", d.valuesA[i]), l + 58, y);
        else
            Text(list, hidden, l + 90, y);
        Sprite(list, 131271, l + 102, y - 2);
        Flag(list, d.nationB, l + 136, y);
        if (shown)
            Text(list, Printf(u"%5d", d.valuesB[i]), l + 168, y);
        else
            Text(list, hidden, l + 200, y);
        if (CDrawPrimitive* back = Sprite(list, 386, 16, y - 2, kWhite, 0)) back->SetRect(16, y - 2, l + 194, 20);
    }
}

void CDetailInfoTown::AddContent(CRyDrawLink& list)
{
    const STownTipData& d = m_data;
    const CDataNation* nation = d.nationId != 0 ? Find(&CStaticDataTables::m_nations, d.nationId) : nullptr;
    const CString nationName = nation ? nation->GetName() : CString();
    const CString townName = d.townName ? CString(d.townName) : CString();
    // This includes the default state 3: the town's name, then a labelled line with the nation or
    // message 745.
    if (d.state != 0 && d.state != 1) {
        Text(list, townName, 8, 8);
        const CDrawPrimitive* label = Text(list, Msg(743), 16, 28);
        const int x = RightOf(label, 16) + 8;
        const int top = label ? label->GetRect().top : 28;
        if (d.nationId != 0) {
            const CDrawPrimitive* flag = Flag(list, d.nationId, x, top);
            Text(list, nationName, RightOf(flag, x) + 2, top);
        } else {
            Text(list, Msg(745), x, top);
        }
        return;
    }
    int x = 8;
    if (d.nationId != 0) x = WidthOf(Flag(list, d.nationId, 8, 8)) + 12;
    if (d.townName) Text(list, townName, x, 8);
    // In states 0 and 1 the nation's name is part of the sentence.
    Text(list, MsgText(d.state == 0 ? 747 : 748, nationName), 16, 28);
}

void CDetailInfoSailDay::AddContent(CRyDrawLink& list)
{
    const SSailDayTipData& d = m_data;
    int y = 8;
    const CString place = GetCharacterMapString(d.placeKey);
    if (!place.IsEmpty()) {
        Text(list, place, 8, 8);
        y = 28;
    }
    Text(list, MsgNumber(9023, d.days), 8, y);
    // The remainder keeps the graphic within 247 to 252 and the text within 30071 to 30076.
    // Weather 8 gives 2, so graphic 249 and text 30073. It must not be negative, as the remainder
    // keeps the sign.
    const LONG w = d.weather % 6;
    const CDrawPrimitive* graphic = Sprite(list, 247 + w, 8, y + 20);
    Text(list, Msg(30071 + w), WidthOf(graphic) + 8, y + 20);
}

void CDetailInfoSailor::AddContent(CRyDrawLink& list)
{
    Sprite(list, 187, 8, 8);
    Text(list, Msg(30080 + m_data.kind), 28, 8);
    CTipRowList rows;
    rows.emplace_back(254, Msg(9537), Printf(u"%3d", m_data.valueA));
    rows.emplace_back(255, Msg(9538), Printf(u"%3d", m_data.valueB));
    DrawRowList(list, rows, GetRowListWidth(rows, 0), POINT{16, 26}, kLayer);
}
