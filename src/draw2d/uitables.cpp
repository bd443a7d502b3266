/*
 * Turns small game values into what the interface shows: graphic ids, still numbers, message
 * texts, colours and anchor points. Most lookups are plain range checks or tables; the others read
 * item records through the game core, the latency monitor through the affair stack, or models
 * through the registered outlet. When one of these sources is absent, the helpers report it and
 * the public functions fall back to a default. The character anchors first sort out the special
 * kinds, then split into sea and land.
 */
#include "draw2d/uitables.h"

#include <cmath>

#include "common/utf8.h"
#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/rysocket.h"
#include "net/tern/latency.h"
#include "win32/timeapi.h"

namespace {

// The test for a negative index comes before the cast, which would turn it into a huge unsigned
// number.
template <class T, std::size_t N>
T Pick(const T (&table)[N], int index, T otherwise)
{
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : otherwise;
}

// A negative id stands for "no message", so callers can pass -1 for values outside their range and
// get an empty text.
CStringW MessageText(int id) { return id < 0 ? CStringW() : CStringW(FormatGameMessage(static_cast<DWORD>(id))); }

// Null without a data context or its game core: the lookups then give their
// defaults.
CGameCore* GetCore()
{
    CDataContext* context = CDataContext::Find();
    return context ? context->GetGameCore() : nullptr;
}

// Without a game core this is false, so the callers take their land branch.
BOOL IsSeaField()
{
    const CGameCore* core = GetCore();
    return core && core->IsAtSea();
}

// ---- Game records the lookups read ---------------------------------------------
// A cannon's class (its record's first value: 1 and 2 have icons of their
// own) and trade goods' type id, from the game core's tables; false
// without the game core or the record.
bool FindKind7Value(DWORD itemId, LONG* value)
{
    const CGameCore* core = GetCore();
    const CDataCannon* cannon = core ? core->m_tables.m_cannons.Find(itemId) : nullptr;
    if (!cannon) return false;
    *value = cannon->m_values[0];
    return true;
}
// Like FindKind7Value, this leaves *value untouched when it returns false, so the caller must test
// the result or supply its own default.
bool FindKind16Value(DWORD itemId, LONG* value)
{
    const CGameCore* core = GetCore();
    const CDataTradeGoods* goods = core ? core->m_tables.m_tradeGoods.Find(itemId) : nullptr;
    if (!goods) return false;
    *value = static_cast<LONG>(goods->m_wValue);
    return true;
}
// No table of the data files carries the text and graphic types by record
// id: every id answers "no record", and the lookups give their defaults.
bool FindRecordTypes(DWORD /*id*/, int* /*textType*/, int* /*graphicType*/) { return false; }
// The kind's name from the item-kind table.
bool FindItemKindName(int kind, CStringW* name)
{
    const CGameCore* core = GetCore();
    // Kinds below zero are refused before the cast to DWORD, which would make them large ids.
    const CDataItemSub* record = core && kind >= 0 ? core->m_tables.m_itemSubs.Find(static_cast<DWORD>(kind)) : nullptr;
    if (!record) return false;
    *name = record->GetName();
    return true;
}
// The gauge maximum of an item (0 without the game core or the record).
int GetItemMaximum(DWORD itemId)
{
    const CGameCore* core = GetCore();
    return core ? static_cast<int>(core->GetItemMaxValue(static_cast<LONG>(itemId))) : 0;
}

// ---- What the anchors read of a character ------------------------------------
// The models come through the registered outlet (ICharaAnchorModels). A
// special kind's placement is its position with no height.
SPlacement GetCharacterPlacement(const CCoreCharacter& character)
{
    const float* p = character.m_vPosition;
    return SPlacement{D3DXVECTOR4(p[0], p[1], p[2], p[3]), 0.0f};
}
// These kinds are anchored without asking for a model. As their placement has height 0, the head,
// centre and popup anchors all fall on the position itself.
bool IsSpecialKind(const CCoreCharacter& character)
{
    const BYTE kind = character.GetKindByte();
    return kind == 7 || kind == 8 || kind == 12;
}
// Heights added to the character's y when no usable model is at hand; on land the head and the
// centre share one value.
constexpr float kNoModelHeadAtSea = 2000.0f, kNoModelCentreAtSea = 1000.0f, kNoModelOnLand = 175.0f;

D3DXVECTOR4 Raised(const CCoreCharacter& character, float height)
{
    const float* p = character.m_vPosition;
    return D3DXVECTOR4(p[0], p[1] + height, p[2], p[3]);
}

// Looked up on each call and not kept, because the registration can end between two calls.
ICharaAnchorModels* AnchorModels() { return CCharaAnchorModelsRegistration::Find(); }

bool GetShipHeights(const CCoreCharacter& character, float* minY, float* maxY)
{
    ICharaAnchorModels* models = AnchorModels();
    return models && models->GetShipHeights(character, minY, maxY);
}

bool GetFigure(const CCoreCharacter& character, SCharaAnchorFigure* figure)
{
    ICharaAnchorModels* models = AnchorModels();
    return models && models->GetFigure(character, figure);
}

}  // namespace

// ---------------------------------------------------------------------------
// Graphic ids

int GetRankGraphicId(int rank) { return rank < 8 ? 609 + rank : 608; }

int GetFortuneGraphicId(int kind) { return kind >= 1 && kind <= 22 ? 131301 + kind : -1; }

// Kinds 13 and 14 win over the rank. Ranks 0 to 7 give 0x200DA to 0x200E1, and a higher rank gets
// the id of rank 0.
DWORD GetPlateRankGraphicId(BYTE kind, BYTE rank)
{
    if (kind == 14) return 0x200E2;
    if (kind == 13) return 0x200E4;
    return rank <= 7 ? 0x200DA + rank : 0x200DA;
}

int GetTypeGraphicId(int type) { return type == 1 ? 144 : type == 2 ? 145 : 143; }

int GetSkillKindGraphic(int kind) { return kind == 1 ? 131150 : kind == 2 ? 131151 : -1; }

// Types 0 to 2 each have their own id from 143 on; 3 to 17 share 146.
int GetRecordTypeGraphicId(int type)
{
    if (type >= 0 && type <= 2) return 143 + type;
    return type >= 3 && type <= 17 ? 146 : -1;
}

int GetEquipTypeGraphicId(int type) { return type >= 1 && type <= 5 ? 134 + type : 134; }

// Kinds 0 to 5 run on from 134, and the others are mapped one by one. Three kinds need more than
// the kind number: 7 reads the cannon record, 14 goes by the exact item id and 16 reads the trade
// goods record.
int GetItemKindGraphicId(DWORD itemId)
{
    const int kind = static_cast<int>(GetItemKind(static_cast<LONG>(itemId)));
    if (kind >= 0 && kind <= 5) return 134 + kind;
    LONG value = 0;
    switch (kind) {
    case 6: return 173;
    case 7:
        if (!FindKind7Value(itemId, &value)) return 174;
        return value == 1 ? 179 : value == 2 ? 180 : 174;
    case 8: return 175;
    case 9: return 176;
    case 10: return 177;
    case 11: return 178;
    case 12: return 152;
    case 13: return 165;
    case 14:
        switch (itemId) {
        case 1400100: return 140;
        case 1400200: return 141;
        case 1400300: return 149;
        case 1400400: return 150;
        default: return -1;
        }
    case 15: return 162;
    // The record's value is an offset from 211: a value of 5 gives 216. A missing record gives
    // 211, the same as value 0.
    case 16: return 211 + (FindKind16Value(itemId, &value) ? static_cast<int>(value) : 0);
    case 17: return 164;
    case 18: return 163;
    case 19: return 166;
    case 20: return 263;
    case 21: return 264;
    default: return -1;
    }
}

int GetSkillTypeGraphicId(int type) { return type == 1 ? 0x2004E : type == 2 ? 0x2004F : -1; }

int GetGenreGraphicId(int genre) { return genre >= 1 && genre <= 18 ? 297 + genre : -1; }

int GetDiscoverFlowGraphicId(int value) { return value >= 1 && value <= 4 ? 0x200FB + value : -1; }

// The ids do not follow the order of the values (0 gives 159, 2 gives 158), hence a table.
int GetDrinkGraphicId(int value)
{
    static const int kDrinks[] = {159, 160, 158, 161};
    return Pick(kDrinks, value, -1);
}

// Marks 1 to 22 give 0x200E6 to 0x200FB; the ids of GetDiscoverFlowGraphicId start right after, at
// 0x200FC.
int GetFleetMarkGraphicId(int mark) { return mark >= 1 && mark <= 22 ? 0x200E5 + mark : -1; }

// The cast makes 65535 count as -1, which gives 242. The bands are -15 and below, -14 to -2, -1 to
// 1, 2 to 19, and 20 and above.
int GetTrendGraphicId(int change)
{
    const int c = static_cast<SHORT>(change);
    if (c <= -15) return 240;
    if (c <= -2) return 241;
    if (c <= 1) return 242;
    if (c <= 19) return 243;
    return 244;
}

// ---------------------------------------------------------------------------
// Still numbers

int GetStillNumberOf(int n) { return 501 + n; }

int GetNationStillNumber(int nation) { return nation < 8 && nation != 0 ? nation - 1 : 0; }

// Nation 1 gives 40, nation 2 gives 60 and nation 7 gives 160. Zero and values from 8 up get the
// still of nation 1.
int GetNationPictureStill(int nation) { return nation < 8 && nation != 0 ? 20 * nation + 20 : 40; }

// Only the low byte counts: 0x102 gives 402, just as 2 does.
int GetTypeStillNumber(int type)
{
    const BYTE low = static_cast<BYTE>(type);
    return low == 2 ? 402 : low == 3 ? 403 : 401;
}

// ---------------------------------------------------------------------------
// Messages

int GetKindMessageId(int kind) { return kind >= 1 && kind <= 11 ? 510 + kind : 510; }

// Kinds 3 to 18 give 2455 to 2470. Kind 19 has no message, and kind 20 takes the next number,
// 2471.
int GetItemUseMessageId(int kind)
{
    if (kind >= 3 && kind <= 18) return 2452 + kind;
    return kind == 20 ? 2471 : -1;
}

CStringW GetEquipStateText(int state) { return MessageText(state >= 0 && state <= 2 ? 30077 + state : -1); }

CStringW GetRecordTypeText(int type) { return MessageText(type >= 0 && type <= 4 ? 30059 + type : -1); }

// Types 28 and 29 take their messages in reverse order (30006, then 30005), so this cannot be
// folded into a sum.
CStringW GetBookTypeText(int type)
{
    switch (type) {
    case 6: return MessageText(30001);
    case 25: return MessageText(30002);
    case 26: return MessageText(30003);
    case 27: return MessageText(30004);
    case 28: return MessageText(30006);
    case 29: return MessageText(30005);
    default: return CStringW();
    }
}

CStringW GetEquipFlagText(int flag) { return MessageText(flag == 0 ? 9004 : flag == 1 ? 9005 : 9006); }

CStringW GetRecordTypeTextById(DWORD id)
{
    int text = 0, graphic = 0;
    return FindRecordTypes(id, &text, &graphic) ? GetRecordTypeText(text) : CStringW();
}

int GetRecordTypeGraphicIdById(DWORD id)
{
    int text = 0, graphic = 0;
    return FindRecordTypes(id, &text, &graphic) ? GetRecordTypeGraphicId(graphic) : -1;
}

CStringW GetItemKindName(DWORD itemId)
{
    CStringW name;
    return FindItemKindName(static_cast<int>(GetItemKind(static_cast<LONG>(itemId))), &name) ? name : CStringW();
}

// Step 0 stands for the largest lead, 85 and up or 15 and below, and step 3 for the smallest. With
// variant 1, 60 is 10 away from 50 and gives message 888 with the first name; 20 is 30 away and
// gives 886 with the second. The band from 46 to 54 leaves early because its message takes no
// name.
CStringW GetComparisonText(int variant, int percentage, const WCHAR* first, const WCHAR* second)
{
    const DWORD m = variant == 3 ? 890 : 885;
    const int p = percentage;
    if (p >= 46 && p <= 54) return CStringW(FormatGameMessage(m + 4));
    // The same distance from 50 picks the same message on either side.
    const int distance = p > 54 ? p - 50 : 50 - p;
    DWORD step;
    if (distance > 34)
        step = 0;
    else if (distance > 24)
        step = 1;
    else if (distance > 14)
        step = 2;
    else
        step = 3;
    CParamString name(p > 54 ? first : second);
    return CStringW(FormatGameMessage(m + step, &name));
}

// ---------------------------------------------------------------------------
// Colours

namespace {

// Scales red, green and blue by 144/255 and keeps alpha: 0xFFFFFFFF becomes 0xFF909090.
D3DCOLOR Dimmed(D3DCOLOR colour)
{
    auto channel = [&](int shift) { return ((colour >> shift) & 0xFF) * 144 / 255; };
    return (colour & 0xFF000000u) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

}  // namespace

// The order of the tests matters: a maximum of 0 or less is white whatever the value, and only
// then is a value above the maximum picked out. With a maximum of 100, 81 to 100 is white, 41 to
// 80 is 0xFFFFC080, and 40 or less is 0xFFFF8080. Dimming comes last and applies to whichever
// colour was chosen.
D3DCOLOR GetGaugeColour(int value, int maximum, int dimmed)
{
    D3DCOLOR colour;
    if (maximum <= 0)
        colour = 0xFFFFFFFF;
    else if (value > maximum)
        colour = 0xFF80FFFF;
    else if (static_cast<float>(maximum) < 5.0f) {
        const float v = static_cast<float>(value), m = static_cast<float>(maximum);
        colour = v > 0.8f * m ? 0xFFFFFFFF : v > 0.4f * m ? 0xFFFFC080 : 0xFFFF8080;
    } else {
        colour = value > 4 * maximum / 5 ? 0xFFFFFFFF : value > 2 * maximum / 5 ? 0xFFFFC080 : 0xFFFF8080;
    }
    return dimmed ? Dimmed(colour) : colour;
}

// An item without a record has maximum 0 and so gets white, or dimmed white.
D3DCOLOR GetItemGaugeColour(DWORD itemId, int value, int dimmed)
{
    return GetGaugeColour(value, GetItemMaximum(itemId), dimmed);
}

// Levels wrap round instead of falling back to a default: 11 gives the colour of 0. The unsigned
// cast keeps the index within 0 to 10 for negative levels too, where a signed remainder could be
// negative.
D3DCOLOR GetFriendshipColour(int level)
{
    static const D3DCOLOR kColours[11] = {0xFF80FFFF, 0xFF80FFFF, 0xFF10C870, 0xFF10C870, 0xFFFFFFFF, 0xFFFFFFFF,
                                          0xFFF2F279, 0xFFF2F279, 0xFFF2F279, 0xFFFFC080, 0xFFFF8080};
    return kColours[static_cast<unsigned>(level) % 11];
}

D3DCOLOR GetDiscoveryClassColour(int classValue)
{
    static const D3DCOLOR kColours[] = {0xFFFFBEA0, 0xFFFFF096, 0xFFAAD2FF, 0xFFA0DCA0};
    // Classes count from 1, so class 0 becomes index -1 and ends in white like those past the
    // table.
    return Pick(kColours, classValue - 1, static_cast<D3DCOLOR>(0xFFFFFFFF));
}

D3DCOLOR GetLatencyColour()
{
    const CRySocket* socket = GetAffairStack().GetSocket();
    const CLatencyMonitor* monitor = socket ? socket->GetLatencyMonitor() : nullptr;
    return monitor ? monitor->GetColor() : 0xFFFFFFFF;
}

// One second covers half a turn in whole degrees, 0 to 179, so the sine does not go below zero:
// 250 ms gives 45 degrees and 180. The value depends on the clock alone, so everything that uses
// it blinks in step.
int GetBlinkAlpha()
{
    const DWORD t = timeGetTime() % 1000;
    const int degrees = static_cast<int>(t * 180 / 1000);
    return static_cast<int>(std::sin(degrees * 3.14159265358979323846 / 180.0) * 255.0);
}

// ---------------------------------------------------------------------------
// Anchors

D3DXVECTOR4 GetPlacementTop(const SPlacement& placement)
{
    D3DXVECTOR4 v = placement.position;
    v.y += placement.height;
    return v;
}

D3DXVECTOR4 GetPlacementMiddle(const SPlacement& placement)
{
    D3DXVECTOR4 v = placement.position;
    v.y += 0.6f * placement.height;
    return v;
}

// On land a height of 600 would give 495 and is held at 400; at sea it stays 495.
D3DXVECTOR4 GetPlacementPopup(const SPlacement& placement)
{
    float offset = 0.825f * placement.height;
    if (!IsSeaField() && offset >= 400.0f) offset = 400.0f;
    D3DXVECTOR4 v = placement.position;
    v.y += offset;
    return v;
}

// The ship's highest y and the figure's scale are added to the character's own y as offsets, so
// both count from its position. A figure of scale 160 without usable frames is anchored 168 above
// it.
D3DXVECTOR4 GetCharacterHeadAnchor(const CCoreCharacter& character)
{
    if (IsSpecialKind(character)) return GetPlacementTop(GetCharacterPlacement(character));
    if (IsSeaField()) {
        float low = 0.0f, high = 0.0f;
        return GetShipHeights(character, &low, &high) ? Raised(character, high + 100.0f)
                                                      : Raised(character, kNoModelHeadAtSea);
    }
    SCharaAnchorFigure figure;
    if (!GetFigure(character, &figure)) return Raised(character, kNoModelOnLand);
    // Figures of type classes 1 to 4 carry the anchor at their frame 9.
    const int kindClass = character.GetTypeValue();
    // Frame 9 is already a point in the world, so only a small share of the scale is added and the
    // character's position is left out.
    if (kindClass >= 1 && kindClass <= 4 && figure.hasFrames) {
        D3DXVECTOR4 v = figure.frame9;
        v.y += 0.18787879f * figure.scale;
        return v;
    }
    return Raised(character, 1.05f * figure.scale);
}

D3DXVECTOR4 GetCharacterCentreAnchor(const CCoreCharacter& character)
{
    if (IsSpecialKind(character)) return GetPlacementMiddle(GetCharacterPlacement(character));
    if (IsSeaField()) {
        float low = 0.0f, high = 0.0f;
        // Half the ship's height above the position: a low of -20 and a high of 180 give 100.
        return GetShipHeights(character, &low, &high) ? Raised(character, (high - low) * 0.5f)
                                                      : Raised(character, kNoModelCentreAtSea);
    }
    SCharaAnchorFigure figure;
    if (!GetFigure(character, &figure) || !figure.hasFrames) return Raised(character, kNoModelOnLand);
    const int kindClass = character.GetTypeValue();
    // The share of the way from frame 1 to frame 9. With y at 20 and 160, classes 1 to 3 come to
    // 90 and the others to 125.
    const float t = kindClass >= 1 && kindClass <= 3 ? 0.5f : 0.75f;
    const D3DXVECTOR4& p1 = figure.frame1;
    const D3DXVECTOR4& p9 = figure.frame9;
    return D3DXVECTOR4(p1.x + t * (p9.x - p1.x), p1.y + t * (p9.y - p1.y), p1.z + t * (p9.z - p1.z),
                       character.m_vPosition[3]);
}

// For all but the special kinds this is the centre anchor, so the land limit in GetPlacementPopup
// does not touch them.
D3DXVECTOR4 GetCharacterPopupAnchor(const CCoreCharacter& character)
{
    if (IsSpecialKind(character)) return GetPlacementPopup(GetCharacterPlacement(character));
    return GetCharacterCentreAnchor(character);
}

// ---------------------------------------------------------------------------
// Sounds

// ---------------------------------------------------------------------------
// Other

int GetUtf8Length(const WCHAR* text)
{
    if (!text) return -1;
    CStringA bytes;
    // The text is encoded just to be measured; the result counts bytes and not characters, so a
    // single é gives 2.
    EncodeUtf8(text, bytes, -1);
    return bytes.GetLength();
}
