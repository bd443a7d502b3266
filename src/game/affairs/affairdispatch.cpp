// DispatchAffair: one affair code with its parameter block turned into what
// the player sees and hears. The codes that follow a recipe are rows of data;
// the others are small operations that read their own parameters. Every
// read stays inside the block (CAffairReader).
#include <algorithm>
#include <array>
#include <string>

#include "common/utf8.h"
#include "data/gamecore.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairnotices.h"
#include "game/affairs/affairrecipes.h"
#include "game/affairs/affairstack.h"
#include "game/model/itemicon.h"
#include "game/model/party.h"
#include "net/protocol/worldconv.h"

namespace {

// Talking time per character of a chat line: Op289 multiplies the length by it, so a line of 10
// characters gives 3 seconds.
constexpr float kTalkSecondsPerChar = 0.3f;
// The shared mark for an absent id. Unset row values start with it, and Msg, SE, Effect, Pop and
// Action do nothing when their id equals it. Zero is not absent: row 220 passes 0 as a real image
// value.
constexpr LONG kNone = -1;
// The most name bytes affair 14 keeps (its work area holds 1023 and a zero).
constexpr LONG kShipNameBytes = 1023;

// Who an affair applies to: nobody (an unused code), the own character, any
// character, or always (also without one).
enum class EApplies : BYTE { None, Own, Any, Always };

struct SCall;
using AffairOp = void (*)(SCall&);
using RecipeFn = void (*)(CCoreCharacter&, const SAffairRecipe&);

// One row of the table, found by using the affair code as index. A row that is not filled keeps
// EApplies::None, and DispatchAffair returns on that before it would call the null op. The ids in
// v have no fixed meaning: the operation decides what its places stand for, so a row can only be
// read together with its op.
struct SRow {
    EApplies applies = EApplies::None;
    AffairOp op = nullptr;
    // Called by OpRecipe and OpRecipeThen without a null test, so a row with either of them must
    // be filled through the recipe helper in BuildTable.
    RecipeFn recipe = nullptr;
    SAffairRecipe fields;
    // Ids an operation takes from its row (messages, sounds, effects).
    LONG v[6] = {kNone, kNone, kNone, kNone, kNone, kNone};
    EFlowNotice notice = EFlowNotice::Sentence;
};

// What one operation gets for one affair. It refers to the reader on DispatchAffair's stack, so it
// must not be kept after the operation returns. The reader advances with each read, which makes
// the order and width of an operation's reads the layout of its block.
struct SCall {
    CCoreCharacter* chara;
    CAffairReader& in;
    WORD code;
    const SRow& row;
    // Dereferences without a test. That holds for rows marked Own or Any, where DispatchAffair has
    // already turned a null character away; an operation used in an Always row has to test chara
    // first, as OpMsgSound does for row 237.
    CCoreCharacter& Chara() const { return *chara; }
    bool Own() const { return chara && chara->IsOwnCharacter(); }
    LONG v(int i) const { return row.v[i]; }
};

// ---- The notation ---------------------------------------------------------------------

template <class... P>
CString Text(LONG id, P... params)
{
    // The arguments are addresses of CParamString and CParamDigit objects, so those objects have
    // to live until the call returns; the operations keep them as locals for this.
    return FormatGameMessage(static_cast<DWORD>(id), params...);
}
template <class... P>
void Msg(LONG id, P... params)
{
    if (id != kNone) AddSystemMessage(Text(id, params...));
}
void SE(LONG sound)
{
    if (sound != kNone) PlayAffairSoundEffect(static_cast<int>(sound));
}
void Effect(const CCoreCharacter& c, LONG land, LONG sea)
{
    if (land != kNone) StartAffairEffect(c, static_cast<int>(land), static_cast<int>(sea));
}
void Pop(const CCoreCharacter& c, LONG image)
{
    if (image != kNone) ShowAffairPop(c, static_cast<int>(image));
}
void Action(CCoreCharacter& c, LONG code)
{
    if (code != kNone) SendOwnActionCode(&c, static_cast<int>(code));
}
void Notice(EFlowNotice kind, const CString& text, LONG sound = kNone, LONG sound2 = kNone,
            std::vector<LONG> values = {})
{
    // Builds the whole notice and moves it on. The two sounds are separate fields, both -1 unless
    // given; a caller that wants only the second passes kNone for the first, as Op41 does. values
    // is a bare list whose length and order differ between the kinds used below, so a caller's
    // list has to match its kind.
    SAffairNotice notice;
    notice.kind = kind;
    notice.text = text;
    notice.sound = static_cast<int>(sound);
    notice.sound2 = static_cast<int>(sound2);
    notice.values = std::move(values);
    ShowAffairNotice(std::move(notice));
}
// A text both as a system line and as a sentence.
void LineAndSentence(const CString& text, LONG sound = kNone)
{
    AddSystemMessage(text);
    Notice(EFlowNotice::Sentence, text, sound);
}
CString ItemName(LONG item) { return GetAffairItemName(item); }

// ---- Row operations --------------------------------------------------------------------------

void OpRecipe(SCall& c) { c.row.recipe(c.Chara(), c.row.fields); }

// msg v0 (own, or always); SE v1; effect v2/v3.
void OpMsgSound(SCall& c)
{
    Msg(c.v(0));
    SE(c.v(1));
    if (c.chara) Effect(c.Chara(), c.v(2), c.v(3));
}

// A notice of the row's kind with the text of v0, sound v1, second sound
// v2; then msg v3, SE v4.
void OpNoticeMsg(SCall& c)
{
    // Uses no character, which is why row 219 can be marked Always. Unlike the message, the notice
    // is shown without a test of v0, so each row must name a text there: row 39 gives 1523 and
    // sound 1540 and leaves the rest at -1, so just the notice appears.
    Notice(c.row.notice, Text(c.v(0)), c.v(1), c.v(2));
    Msg(c.v(3));
    SE(c.v(4));
}

// Text of v0: system line and sentence with sound v1.
void OpLineSentence(SCall& c) { LineAndSentence(Text(c.v(0)), c.v(1)); }

// Text of v0: a sentence only, without sound.
void OpSentenceOnly(SCall& c) { Notice(EFlowNotice::Sentence, Text(c.v(0)), c.v(1)); }

// pop v0.
void OpPop(SCall& c) { Pop(c.Chara(), c.v(0)); }

// A notice recipe followed, at sea, by effect v0.
void OpNoticeAtSea(SCall& c)
{
    // The recipe is called by name, so the function stored in the row is not consulted. The id in
    // v0 serves as both the land and the sea argument, as the step runs only at sea: code 77
    // starts 241.
    ApplyNoticeRecipe(c.Chara(), c.row.fields);
    if (IsPlayerAtSea()) Effect(c.Chara(), c.v(0), c.v(0));
}

// A recipe (the row's) then action v0, pop v1, effect v2 (unconditional).
void OpRecipeThen(SCall& c)
{
    // The recipe runs first and takes its ids from the row's fields; v then adds up to three
    // steps, each skipped at -1. Code 155 with {28, N, 188} sends action 28, shows no extra pop
    // and starts effect 188.
    c.row.recipe(c.Chara(), c.row.fields);
    Action(c.Chara(), c.v(0));
    Pop(c.Chara(), c.v(1));
    if (c.v(2) != kNone) StartAffairEffect(c.Chara(), static_cast<int>(c.v(2)));
}

// own: msg v0, SE v1; other: msg v2 (S name) or nothing; any: effect v3/v4.
void OpOwnOtherEffect(SCall& c)
{
    // The effect follows both branches, so an affair about somebody else can show it without a
    // text: code 117 leaves v2 at -1, and other characters then get only effect 218/219.
    if (c.Own()) {
        Msg(c.v(0));
        SE(c.v(1));
    } else if (c.v(2) != kNone) {
        CParamString name(c.Chara());
        Msg(c.v(2), &name);
    }
    Effect(c.Chara(), c.v(3), c.v(4));
}

// msg v0 (S s) for every character, SE v1; with v2 set a second text.
void OpTextMsg(SCall& c)
{
    // v2 is the number of texts to read from the block: 0, 1 or 2. It must be set, as the default
    // -1 would land in the branch that reads one text. Code 278 has 2, so two texts are read in
    // block order before message 4827 is formatted.
    if (c.v(2) == 0) {
        Msg(c.v(0));
    } else {
        CParamString first(c.in.ReadText());
        if (c.v(2) == 2) {
            CParamString second(c.in.ReadText());
            Msg(c.v(0), &first, &second);
        } else {
            Msg(c.v(0), &first);
        }
    }
    SE(c.v(1));
}

// ---- Codes with their own operations ---------------------------------------------------------

void Op0(SCall& c)
{
    // The first byte is read in a statement of its own because C++ does not fix the order in which
    // arguments are evaluated; two reads inside one argument list could swap the bytes. The
    // operations below that read several values keep to this as well.
    const BYTE rank = c.in.ReadByte();
    AffairRankNotice(c.Chara(), rank, c.in.ReadByte());
}
void Op1(SCall& c)
{
    const WORD skill = c.in.ReadWord();
    AffairSkillRankNotice(c.Chara(), skill, c.in.ReadByte());
}
void Op2(SCall& c)
{
    const LONG value = c.in.ReadLong();
    AffairRankMessage(c.Chara(), value, c.in.ReadByte());
}
void Op3(SCall& c)
{
    CParamString skill(GetAffairSkillName(c.in.ReadWord()));
    CParamDigit value(c.in.ReadWord());
    Msg(1204, &skill, &value);
    SE(1540);
    Effect(c.Chara(), 216, 217);
}
void Op4(SCall& c)
{
    const LONG value = c.in.ReadLong();
    AffairRankSentence(c.Chara(), value, c.in.ReadByte());
}
// 5 to 7: msg v0 (S job or skill name); SE v1; effect v2.
void OpNameSoundEffect(SCall& c)
{
    // Only the chosen side of the conditional reads: code 5 takes one byte as a job, codes 6 and 7
    // take two bytes as a skill. Another code added to this operation would be read as a skill.
    CParamString name(c.code == 5 ? GetAffairJobName(c.in.ReadByte()) : GetAffairSkillName(c.in.ReadWord()));
    Msg(c.v(0), &name);
    SE(c.v(1));
    StartAffairEffect(c.Chara(), static_cast<int>(c.v(2)));
}
void OpOwnNumber(SCall& c) { AffairOwnNumber(c.Chara(), c.v(0), static_cast<LONG>(c.in.ReadDWord())); }
void Op12(SCall& c) { AffairSeaPermitNotice(c.Chara(), c.in.ReadLong()); }
void Op13(SCall& c)
{
    CParamDigit gold(c.in.ReadLong());
    const CString text = Text(1214, &gold);
    Notice(EFlowNotice::GetGold, text, 1550);
    AddSystemMessage(text);
}
void Op14(SCall& c)
{
    const LONG kind = c.in.ReadLong();
    const LONG count = c.in.ReadLong();
    // The block's own count is capped at 1023 and then, in ReadCountedBytes, at the bytes that are
    // left; a negative count gives none. The zero added afterwards ends the text but is left out
    // of the length passed to DecodeUtf8, so a count of 5 gives 6 bytes and a length of 5.
    std::vector<BYTE> bytes = c.in.ReadCountedBytes(std::min(count, kShipNameBytes));
    bytes.push_back(0);
    CString shipName;
    DecodeUtf8(reinterpret_cast<LPCSTR>(bytes.data()), shipName, static_cast<int>(bytes.size()) - 1);
    CParamString kindName(GetAffairShipKindName(kind));
    CParamString name(shipName);
    Notice(EFlowNotice::BuildShip, Text(9583, &kindName, &name), 1538, kNone, {kind});
    Msg(1215, &kindName, &name);
}
// 15, 16: own: msg v0 naming that character, SE v1. Any: pop, effect.
void OpMeetOther(SCall& c)
{
    const LONG otherId = c.in.ReadLong();
    if (c.Own()) {
        const CGameCore* core = GetAffairStack().GetGameCore();
        const CCoreCharacter* other = core ? core->FindCharacter(otherId) : nullptr;
        // The lookup can end without a character, and a character that is found may be inactive;
        // then the own player gets neither text nor sound. Pop and effect sit outside this test
        // and outside the own test, so they come in all these cases.
        if (other && other->IsActive()) {
            CParamString name(*other);
            Msg(c.v(0), &name);
            SE(c.v(1));
        }
    }
    Pop(c.Chara(), 131215);
    Effect(c.Chara(), 210, 211);
}
void Op21(SCall& c)
{
    ApplySentenceRecipe(c.Chara(), c.row.fields);
    Pop(c.Chara(), 131207);
}
void Op22(SCall& c)
{
    const DWORD gold = c.in.ReadDWord();
    if (c.Own()) {
        // Zero is a case of its own: text 1223 without a number, and no gold notice. With 500,
        // message 1224 carries the number and the notice gets it as its value, its text being
        // empty. Effect 185 starts in either case, also for other characters.
        if (gold != 0) {
            CParamDigit value(static_cast<LONG>(gold));
            Msg(1224, &value);
            Notice(EFlowNotice::QuestGold, CString(), kNone, 2817, {static_cast<LONG>(gold)});
        } else {
            Msg(1223);
        }
    } else {
        CParamString name(c.Chara());
        Msg(1406, &name);
    }
    StartAffairEffect(c.Chara(), 185);
}
void Op27(SCall& c) { AffairFixedNoticeA(c.Chara()); }
void Op28(SCall& c) { AffairFixedNoticeB(c.Chara()); }
// 32, 33: v = 0 nothing; own msg v0 and SE v1; any the number -v in colour v2.
void OpLossNumber(SCall& c)
{
    // Read unsigned and widened to int before the sign is turned, so 65535 shows as -65535. A loss
    // of 0 ends the operation without text, sound or number.
    const WORD v = c.in.ReadWord();
    if (v == 0) return;
    if (c.Own()) {
        Msg(c.v(0));
        SE(c.v(1));
    }
    ShowAffairNumber(c.Chara(), -static_cast<int>(v), static_cast<DWORD>(c.v(2)));
}
// 35 to 37: own msg v0, SE 3332; any effect v1.
void OpOwnMsgEffect(SCall& c)
{
    if (c.Own()) {
        Msg(c.v(0));
        SE(3332);
    }
    StartAffairEffect(c.Chara(), static_cast<int>(c.v(1)));
}
void Op41(SCall& c)
{
    const LONG item = c.in.ReadLong();
    CParamString name(ItemName(item));
    const CString text = Text(IsMessageVariantItem(DWORD(item)) ? 1240 : 1241, &name);
    Notice(EFlowNotice::Birth, text, kNone, LONG(GetItemFlowSoundId(DWORD(item))), {item});
    AddSystemMessage(text);
}
// 42, 43: sailor v0 with sound 1540; msg v1 (S item).
void OpItemSailor(SCall& c)
{
    CParamString name(ItemName(c.in.ReadLong()));
    Notice(EFlowNotice::Sailor, Text(c.v(0)), 1540);
    Msg(c.v(1), &name);
}
void Op79(SCall& c)
{
    const LONG item = c.in.ReadLong();
    CParamString name(ItemName(item));
    Notice(EFlowNotice::Sailor, Text(1499), kNone, LONG(GetItemFlowSoundId(DWORD(item))));
    Msg(1269, &name);
    if (IsPlayerAtSea()) StartAffairEffect(c.Chara(), 240);
}
void Op83(SCall& c)
{
    CParamDigit v(c.in.ReadWord());
    Msg(1273, &v);
    Notice(EFlowNotice::Sailor, Text(1503), 1539);
}
// 106, 107.
void OpTwoNumbers(SCall& c)
{
    // Each value is judged alone, and values below 1 show nothing. With a = 5 and b = 0 the own
    // player gets message v0 and a red -5, with no green number; for other characters just the
    // number appears.
    const SHORT a = c.in.ReadShort();
    const SHORT b = c.in.ReadShort();
    if (c.Own() && (a >= 1 || b >= 1)) Msg(c.v(0));
    if (a >= 1) ShowAffairNumber(c.Chara(), -a, AFFAIR_NUMBER_RED);
    if (b >= 1) ShowAffairNumber(c.Chara(), -b, AFFAIR_NUMBER_GREEN);
}
void Op112(SCall& c)
{
    CParamDigit v(c.in.ReadWord());
    if (c.Own()) {
        Msg(1299, &v);
        SE(1545);
    }
    Effect(c.Chara(), 194, 195);
}
void Op113(SCall& c)
{
    // Twelve bytes in this order: item, word, item, word. x stands between the items in the block
    // but follows them in the notice's values, and text 1300 leaves it out, so neither order may
    // be changed to match the other.
    const LONG itemA = static_cast<LONG>(c.in.ReadDWord());
    const LONG x = c.in.ReadWord();
    const LONG itemB = static_cast<LONG>(c.in.ReadDWord());
    const LONG count = c.in.ReadWord();
    if (c.Own()) {
        CParamString a(ItemName(itemA)), b(ItemName(itemB));
        CParamDigit n(count);
        const CString text = Text(1300, &a, &b, &n);
        AddSystemMessage(text);
        Notice(EFlowNotice::Appropriate, text, 1538, kNone, {itemA, itemB, x, count});
    }
    Effect(c.Chara(), 194, 195);
}
void Op114(SCall& c)
{
    const WORD v = c.in.ReadWord();
    // A value of 0 leaves out the number and its sound, yet effect 224 still starts; Op116 in
    // contrast returns at 0 with nothing shown.
    if (v != 0) {
        ShowAffairNumber(c.Chara(), v, AFFAIR_NUMBER_GREEN);
        if (c.Own()) SE(1547);
    }
    StartAffairEffect(c.Chara(), 224);
}
void Op116(SCall& c)
{
    const WORD v = c.in.ReadWord();
    if (v == 0) return;
    ShowAffairNumber(c.Chara(), v, AFFAIR_NUMBER_RED);
    if (c.Own()) SE(3334);
}
// 118, 119: own and v not 0: msg v0 (D v), SE 1552; any effect 218/219.
void OpOwnValueEffect(SCall& c)
{
    const DWORD v = c.in.ReadDWord();
    if (c.Own() && v != 0) {
        CParamDigit value(static_cast<LONG>(v));
        Msg(c.v(0), &value);
        SE(1552);
    }
    Effect(c.Chara(), 218, 219);
}
void Op120(SCall& c)
{
    CParamString skill(GetAffairSkillName(c.in.ReadShort()));
    CParamDigit n(c.in.ReadByte());
    if (c.Own()) {
        Msg(1305, &skill, &n);
        SE(1552);
    }
    Effect(c.Chara(), 218, 219);
}
void Op121(SCall& c)
{
    CParamDigit v(c.in.ReadLong());
    if (c.Own()) {
        Msg(1306, &v);
        SE(1552);
    }
    Effect(c.Chara(), 218, 219);
}
void Op122(SCall& c)
{
    CParamString nation(GetAffairNationName(c.in.ReadByte()));
    if (c.Own()) {
        Msg(1307, &nation);
        SE(1552);
    }
    Effect(c.Chara(), 218, 219);
}
void OpMessagePair(SCall& c) { ApplyMessagePair(c.Chara(), c.v(0), c.v(1)); }
void OpEffectOnly(SCall& c) { StartAffairEffect(c.Chara(), static_cast<int>(c.v(0))); }
void Op136(SCall& c)
{
    Pop(c.Chara(), 131213);
    const DWORD id = static_cast<DWORD>(c.Chara().GetId());
    const CRyParty* party = GetAffairStack().GetParty();
    // For another member of the party the same image id goes out once more as a HUD command, keyed
    // by the character's id. For the own character, a stranger, or without a party, the pop above
    // is all that happens.
    if (!c.Own() && party && party->Contains(id))
        GetAffairStack().GetCues().SendHudPartCommand(0, 3, static_cast<LONG>(id), 131213);
}
void Op142(SCall& c)
{
    CParamDigit gold(c.in.ReadLong());
    const CString text = Text(1320, &gold);
    AddSystemMessage(text);
    Notice(EFlowNotice::GetGold, text);
}
// 144 to 149: pop v0 for the own character or with a party; then action v1.
void OpPartyPop(SCall& c)
{
    const CRyParty* party = GetAffairStack().GetParty();
    if (c.Own() || (party && !party->IsEmpty())) Pop(c.Chara(), c.v(0));
    Action(c.Chara(), c.v(1));
}
void Op157(SCall& c)
{
    if (c.Own()) {
        Msg(1327);
    } else {
        CParamString name(c.Chara());
        Msg(1450, &name);
    }
}
// 164, 165: the amount recipe with the amount read from the block.
void OpAmount(SCall& c)
{
    // Rows 164 and 165 are filled without recipe fields; the recipe is put together here from v0
    // to v2 because the amount is known only once the block is read.
    SAffairRecipe recipe = SAffairRecipe::WithAmount();
    recipe.own = c.v(0);
    recipe.other = c.v(1);
    recipe.sound2 = static_cast<WORD>(c.v(2));
    recipe.amount = c.in.ReadLong();
    ApplyAmountRecipe(c.Chara(), recipe);
}
// 166, 167: own msg v0 (S skill), SE v1; other msg v2 (S name, S skill);
// any action v3, pop v4.
void OpSkillOwnOther(SCall& c)
{
    CParamString skill(GetAffairSkillName(c.in.ReadShort()));
    // Code 167 sets only v0 and v2; with v1, v3 and v4 at -1 the same operation gives a text
    // without sound, action or pop.
    if (c.Own()) {
        Msg(c.v(0), &skill);
        SE(c.v(1));
    } else {
        CParamString name(c.Chara());
        Msg(c.v(2), &name, &skill);
    }
    Action(c.Chara(), c.v(3));
    Pop(c.Chara(), c.v(4));
}
void Op168(SCall& c)
{
    CParamString discovery(GetAffairDiscoveryName(c.in.ReadShort()));
    if (c.Own()) {
        Msg(1338, &discovery);
        SE(2050);
    } else {
        CParamString name(c.Chara());
        Msg(1459, &name);
    }
    Effect(c.Chara(), 190, 191);
    Action(c.Chara(), 28);
    Pop(c.Chara(), 131229);
}
void Op169(SCall& c)
{
    const LONG gold = c.in.ReadLong();
    if (c.Own()) {
        Notice(EFlowNotice::DiscoverGold, CString(), kNone, 1550, {gold});
        CParamDigit value(gold);
        Msg(1339, &value);
    }
    Effect(c.Chara(), 214, 215);
    Action(c.Chara(), 28);
    Pop(c.Chara(), 131230);
}
void Op171(SCall& c)
{
    const LONG discovery = c.in.ReadLong();
    const SHORT a = c.in.ReadShort();
    const SHORT flags = c.in.ReadShort();
    // Bit 1 of flags goes into the notice, bit 0 decides whether anything more happens. With flags
    // 2 the own player gets a notice ending in 1 and nothing else; with flags 1 the notice ends in
    // 0 and text, effect, action and pop follow. For other characters nothing is shown unless bit
    // 0 is set.
    if (c.Own()) Notice(EFlowNotice::Discover, CString(), kNone, 2050, {discovery, a, (flags >> 1) & 1});
    if ((flags & 1) == 0) return;
    CParamString name(GetAffairDiscoveryName(discovery));
    if (c.Own()) {
        Msg(1341, &name);
    } else {
        CParamString who(c.Chara());
        Msg(1460, &who, &name);
    }
    Effect(c.Chara(), 190, 191);
    Action(c.Chara(), 28);
    Pop(c.Chara(), 131224);
}
// The end of the found-item affairs 172 to 174 and 292.
void FoundItemEnd(SCall& c, bool pop)
{
    Effect(c.Chara(), 214, 215);
    Action(c.Chara(), 28);
    if (pop) Pop(c.Chara(), 131225);
}
void Op172(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const LONG count = c.in.ReadWord();
    CParamString name(ItemName(item));
    // A count below 2 is treated as a single item: the notice then carries 0 as its count and
    // message 1342 takes no number. For a count of 3 the values are {0, item, 3} and the text is
    // 1343. The leading 0 tells this notice from those of 173 and 174, which start with 1 and 2.
    if (count >= 2) {
        Notice(EFlowNotice::ItemGet, CString(), 1538, kNone, {0, item, count});
        CParamDigit n(count);
        Msg(1343, &name, &n);
    } else {
        Notice(EFlowNotice::ItemGet, CString(), 1538, kNone, {0, item, 0});
        Msg(1342, &name);
    }
    FoundItemEnd(c, true);
}
void Op173(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const LONG count = c.in.ReadWord();
    Notice(EFlowNotice::ItemGet, CString(), 1538, kNone, {1, item, count});
    CParamString name(ItemName(item));
    CParamDigit n(count);
    Msg(1344, &name, &n);
    FoundItemEnd(c, true);
}
void Op174(SCall& c)
{
    // Count comes before type in this block, the reverse of 172 and 173, where the item is first.
    const LONG count = c.in.ReadWord();
    const LONG type = c.in.ReadByte();
    Notice(EFlowNotice::ItemGet, CString(), 1538, kNone, {2, type, count});
    CParamString name(GetAffairSpecialItemName(type));
    CParamDigit n(count);
    Msg(1345, &name, &n);
    FoundItemEnd(c, true);
}
// 177, 178: lost item v0 (message), sound v1, action v2.
void OpLostItem(SCall& c)
{
    const LONG item = c.in.ReadLong();
    // An item of 0, which is also what an empty block yields, drops the notice and the text but
    // keeps the effect and the action, so a loss without a named item still shows.
    if (c.Own() && item != 0) {
        CParamString name(ItemName(item));
        const CString text = Text(c.v(0), &name);
        Notice(EFlowNotice::LostItem, text, c.v(1), kNone, {item});
        AddSystemMessage(text);
    }
    Effect(c.Chara(), 229, 230);
    Action(c.Chara(), c.v(2));
}
// 179 to 182: lost trade, message v0, action v1 (none for 181, 182).
void OpLostTrade(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const LONG count = c.in.ReadWord();
    if (c.Own() && item != 0) {
        CParamString name(ItemName(item));
        CParamDigit n(count);
        const CString text = Text(c.v(0), &name, &n);
        AddSystemMessage(text);
        Notice(EFlowNotice::LostTrade, text, 1539, kNone, {item, count});
    }
    Effect(c.Chara(), 229, 230);
    Action(c.Chara(), c.v(1));
}
// 184, 185.
void OpSailorNumber(SCall& c)
{
    const SHORT v = c.in.ReadShort();
    if (v == 0) return;
    if (c.Own()) {
        Notice(EFlowNotice::Sailor, Text(c.v(0)), kNone, 3332);
        CParamDigit value(v);
        Msg(c.v(1), &value);
    }
    // The sign is turned only for the displayed number: v = 3 gives -3 here, while the message
    // above keeps 3.
    ShowAffairNumber(c.Chara(), -v, AFFAIR_NUMBER_GREEN);
}
void Op186(SCall& c)
{
    const SHORT v = c.in.ReadShort();
    if (v == 0 || !c.Own()) return;
    CParamDigit value(v);
    Msg(1357, &value);
}
void Op188(SCall& c)
{
    CParamString nation(GetAffairNationName(c.in.ReadByte()));
    const CString text = Text(1368, &nation);
    Notice(EFlowNotice::Sentence, text);
    AddSystemMessage(text);
    SE(1541);
}
// 189, 190.
void OpTownNation(SCall& c)
{
    CParamString town(GetAffairTownName(c.in.ReadWord()));
    CParamString nation(GetAffairNationName(c.in.ReadByte()));
    const CString text = Text(c.v(0), &town, &nation);
    Notice(EFlowNotice::Sentence, text);
    AddSystemMessage(text);
}
// 191 to 195: sentence with sound v1, then the system line.
void OpSentenceLine(SCall& c)
{
    const CString text = Text(c.v(0));
    // Notice first, line second. LineAndSentence does the two the other way round, so it cannot
    // replace these calls without changing their order.
    Notice(EFlowNotice::Sentence, text, c.v(1));
    AddSystemMessage(text);
}
void Op196(SCall& c)
{
    const LONG x = c.in.ReadLong();
    const LONG z = c.in.ReadLong();
    // The block holds server coordinates; they become world coordinates first and sea map
    // coordinates second. When the outlets report no sea map position, no message appears, so the
    // starting zeros of c1 and c2 are not shown as a place.
    D3DXVECTOR4 world;
    FromServerPosition(&world, x, z);
    LONG c1 = 0, c2 = 0;
    if (!GetAffairStack().GetOutlets().GetSeaMapCoordinates(world.x, world.z, c1, c2)) return;
    CParamDigit d1(c1), d2(c2);
    Msg(1375, &d1, &d2);
}
void Op197(SCall& c)
{
    const LONG item = c.in.ReadLong();
    if (item == 0) return;
    CParamString name(ItemName(item));
    Msg(1376, &name);
    SE(1538);
}
// 198, 199: v not 0: the number v in colour v0.
void OpSignedNumber(SCall& c)
{
    const SHORT v = c.in.ReadShort();
    if (v != 0) ShowAffairNumber(c.Chara(), v, static_cast<DWORD>(c.v(0)));
}
void Op200(SCall& c)
{
    const SHORT v = c.in.ReadShort();
    if (v == 0) return;
    CParamDigit value(v);
    Msg(1378, &value);
    SE(1540);
}
void Op201(SCall& c)
{
    const LONG item = c.in.ReadLong();
    if (item == 0) return;
    CParamString name(ItemName(item));
    GetAffairStack().GetCues().AddBattleLine(Text(20076, &name));
}
void Op202(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const SHORT count = c.in.ReadShort();
    if (item == 0) return;
    CParamString name(ItemName(item));
    CParamDigit n(count);
    Msg(20077, &name, &n);
}
void Op203(SCall& c)
{
    const LONG otherId = c.in.ReadLong();
    const CGameCore* core = GetAffairStack().GetGameCore();
    const CCoreCharacter* other = core ? core->FindCharacter(otherId) : nullptr;
    if (other) {
        // Three views of one event between two characters: the own player as the subject reads the
        // other's name (1461), the own player as the other side reads the subject's name (1380),
        // and a bystander gets only the pop. Each text also needs the named character to be active
        // and loaded.
        if (c.Own() && other->IsActiveAndLoaded()) {
            CParamString name(*other);
            Msg(1461, &name);
            SE(2586);
        } else if (other->IsOwnCharacter() && c.Chara().IsActiveAndLoaded()) {
            CParamString name(c.Chara());
            Msg(1380, &name);
            SE(2585);
        }
    }
    Pop(c.Chara(), 131206);
}
void Op205(SCall& c)
{
    const LONG idA = c.in.ReadLong();
    const LONG idB = c.in.ReadLong();
    const CGameCore* core = GetAffairStack().GetGameCore();
    const CCoreCharacter* a = core ? core->FindCharacter(idA) : nullptr;
    const CCoreCharacter* b = core ? core->FindCharacter(idB) : nullptr;
    // Both characters must be found, or nothing is shown. The names go into text 1381 in the
    // reverse of block order, second id first.
    if (!a || !b) return;
    CParamString nameB(*b), nameA(*a);
    GetAffairStack().GetCues().AddBattleLine(Text(1381, &nameB, &nameA));
    SE(1539);
}
// 208 to 213: the item recipe with the item read from the block.
void OpItemRecipe(SCall& c)
{
    // A copy, since the row belongs to the one const table shared by all dispatches; the item of
    // this affair must not stay behind in it.
    SAffairRecipe recipe = c.row.fields;
    recipe.item = c.in.ReadLong();
    ApplyItemRecipe(c.Chara(), recipe);
}
void Op214(SCall& c)
{
    Pop(c.Chara(), 131195);
    if (c.Own()) SE(1540);
    if (c.Chara().IsVisible()) GetAffairStack().GetCues().PlayShipSound(static_cast<DWORD>(c.Chara().GetId()), 818);
}
// 215 to 217: pop v0; own: SE v1.
void OpPopOwnSound(SCall& c)
{
    Pop(c.Chara(), c.v(0));
    if (c.Own()) SE(c.v(1));
}
void Op218(SCall& c)
{
    CParamDigit v(c.in.ReadLong());
    Notice(EFlowNotice::Sailor, Text(1530, &v), 1539);
    Msg(1386, &v);
}
// 220 to 225, 298, 299: the centre image v0 with second sound v1.
void OpCenterImage(SCall& c) { Notice(EFlowNotice::CenterImage, CString(), kNone, c.v(1), {c.v(0)}); }
// 229, 231: msg v0 (S name); 230, 232 msg v0; SE v1, for any character.
void OpAnyMsg(SCall& c)
{
    // v2 is a switch here, 1 meaning that the text takes the character's name; it is not an effect
    // id as in OpMsgSound.
    if (c.v(2) == 1) {
        CParamString name(c.Chara());
        Msg(c.v(0), &name);
    } else {
        Msg(c.v(0));
    }
    SE(c.v(1));
}
void Op235(SCall& c)
{
    const LONG v = c.in.ReadLong();
    // 1 has text 1395, while 2 and 3 share 1396. For other values the return comes before the
    // sound, so a value without a text is silent too.
    if (v == 1)
        Msg(1395);
    else if (v == 2 || v == 3)
        Msg(1396);
    else
        return;
    SE(1539);
}
void Op238(SCall& c)
{
    const LONG a = c.in.ReadLong();
    Notice(EFlowNotice::Assistant, c.in.ReadText(), kNone, kNone, {a});
}
void Op239(SCall& c)
{
    const LONG fortune = c.in.ReadByte();
    Notice(EFlowNotice::Fortune, CString(), kNone, kNone, {fortune});
    CParamString name(GetAffairFortuneName(fortune));
    Msg(5218, &name);
    SE(1552);
    Effect(c.Chara(), 218, 219);
}
void Op240(SCall& c) { ShowTypedNotice(c.Chara(), c.in.ReadWord()); }
// 242, 243: a gold notice with the text of v0 (D v).
void OpGoldText(SCall& c)
{
    CParamDigit v(c.in.ReadLong());
    Notice(EFlowNotice::GetGold, Text(c.v(0), &v));
}
void Op246(SCall& c)
{
    const LONG v = c.in.ReadLong();
    CParamDigit value(v);
    Notice(EFlowNotice::Sentence, Text(v >= 3 ? 29203 : 29202, &value), 1540);
}
void Op247(SCall& c)
{
    const LONG kind = c.in.ReadLong();
    const CString text = c.in.ReadText();
    const DWORD sound = GetAffairSoundId(int(kind));
    // A sound is passed only when kind is not -1 and the lookup gave one; otherwise kNone leaves
    // the sentence without it. Row 247 is marked Always, so this operation must not touch the
    // character.
    Notice(EFlowNotice::Sentence, text, kind != -1 && !IsNoSoundId(sound) ? LONG(sound) : kNone);
}
void Op248(SCall&)
{
    CParamString area(GetAffairStack().GetOutlets().GetCurrentAreaName());
    Notice(EFlowNotice::Sentence, Text(1361, &area));
}
void Op256(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const LONG gold = c.in.ReadLong();
    // The notice is shown even when item and gold are both 0; the two tests below govern the
    // system lines alone.
    Notice(EFlowNotice::Lost, CString(), 1539, kNone, {item, gold});
    if (item != 0) {
        CParamString name(ItemName(item));
        Msg(4354, &name);
    }
    if (gold != 0) {
        CParamDigit value(gold);
        Msg(4353, &value);
    }
}
void Op257(SCall& c)
{
    if (c.Own()) return;
    CParamString name(c.Chara());
    const CString text = Text(4355, &name);
    Notice(EFlowNotice::Sentence, text, 1540);
    AddSystemMessage(text);
}
void Op258(SCall& c)
{
    constexpr DWORD kRecordSize = 204;
    SAffairNotice notice;
    notice.kind = EFlowNotice::Bazaar;
    notice.sound = 1540;
    // The record is kept as raw bytes for the notice, and the same bytes are read a second time
    // through a reader of their own for the message. After the resize there are 204 bytes whatever
    // the block held, so the second reader has a fixed length to work with, and an empty block
    // gives amount 0 and so message 3245.
    notice.record = c.in.ReadCountedBytes(kRecordSize);
    notice.record.resize(kRecordSize, 0);  // a short block leaves the rest empty
    CAffairReader record(notice.record.data(), kRecordSize);
    const LONG amount = record.ReadLong();
    record.Seek(12);
    CParamString name(record.ReadText());
    ShowAffairNotice(notice);
    if (amount != 0) {
        CParamDigit value(amount);
        Msg(3244, &name, &value);
    } else {
        Msg(3245, &name);
    }
}
// 259, 261: a product notice of the row's kind with (a, b); 260 without.
void OpProduct(SCall& c)
{
    std::vector<LONG> values;
    // The row's kind decides the layout: for ProductFail, code 260, nothing is read and values
    // stays empty, while 259 and 261 read two numbers. Another kind used with this operation would
    // be read as having both.
    if (c.row.notice != EFlowNotice::ProductFail) {
        values.push_back(c.in.ReadLong());
        values.push_back(c.in.ReadLong());
    }
    Notice(c.row.notice, CString(), c.v(0), kNone, std::move(values));
}
void Own262NotAtSea() { LineAndSentence(Text(4651), 1539); }
void Op262(SCall& c)
{
    // Four cases: the own player at sea gets a message and a sailor notice, the own player
    // elsewhere the sentence 4651, somebody else at sea gives message 4660, and somebody else
    // elsewhere nothing. Op263 splits the same way but names the item in the notice at sea.
    const bool sea = IsPlayerAtSea();
    if (c.Own()) {
        if (sea) {
            Msg(4657);
            Notice(EFlowNotice::Sailor, Text(4658), 1539);
        } else {
            Own262NotAtSea();
        }
    } else if (sea) {
        CParamString name(c.Chara());
        Msg(4660, &name);
    }
}
void Op263(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const bool sea = IsPlayerAtSea();
    if (!c.Own()) {
        if (sea) {
            CParamString name(c.Chara());
            Msg(4660, &name);
        }
        return;
    }
    if (!sea) {
        Own262NotAtSea();
        return;
    }
    Msg(4657);
    CParamString name(ItemName(item));
    Notice(EFlowNotice::Sailor, Text(4659, &name), 1539);
}
void Op264(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const LONG b = c.in.ReadLong();
    const LONG grade = c.in.ReadLong();
    CParamString name(ItemName(item));
    // Grade 2 gives text 4654 and grade 9 is held to 4655; the next id, 4656, already belongs to
    // the message for others.
    if (c.Own()) {
        // Grades 0 to 3 have a text each; below 0 would name unrelated texts.
        const CString text = Text(4652 + std::clamp<LONG>(grade, 0, 3), &name);
        AddSystemMessage(text);
        Notice(EFlowNotice::CatchFish, text, 1538, kNone, {item, b});
    } else {
        CParamString who(c.Chara());
        Msg(4656, &who, &name);
    }
}
void Op265(SCall& c)
{
    if (c.Own()) {
        Msg(1397);
    } else {
        CParamString name(c.Chara());
        Msg(1462, &name);
    }
    SE(1540);
}
// 266, 267: own msg v0, other msg v1 (S name); SE 1540; v: number red, pop.
void OpHitMsg(SCall& c)
{
    const SHORT v = c.in.ReadShort();
    if (c.Own()) {
        Msg(c.v(0));
    } else {
        CParamString name(c.Chara());
        Msg(c.v(1), &name);
    }
    SE(1540);
    // Message and sound come whatever v is; 0 holds back only the number and pop 131200. The
    // number keeps the sign it was read with.
    if (v != 0) {
        ShowAffairNumber(c.Chara(), v, AFFAIR_NUMBER_RED);
        Pop(c.Chara(), 131200);
    }
}
void Op269(SCall& c)
{
    CParamString s(c.in.ReadText());
    const CString text = Text(4701, &s);
    Notice(EFlowNotice::Sentence, text, kNone, 2578);
    AddSystemMessage(text);
}
void Op288(SCall& c)
{
    const LONG key = c.in.ReadLong();
    CParamString s(c.in.ReadText());
    CString mapText;
    // Without a map text for the key the whole affair is dropped, as text 4224 takes both the
    // received text and the map's.
    if (!GetAffairStack().GetMapTexts().GetMapText(key, mapText)) return;
    CParamString t(mapText);
    LineAndSentence(Text(4224, &s, &t), 1540);
}
void Op289(SCall& c)
{
    CAffairReader& in = c.in;
    const LONG kind = in.ReadLong();
    const DWORD speaker = in.ReadDWord();
    CNoticeTextPair line;
    // The block holds six numbers and then two texts. The leading kind serves only to choose the
    // sound, whereas the kind read here goes into the log with the line, so the two must not be
    // merged.
    line.m_nKind = in.ReadLong();
    line.m_nListMask = in.ReadLong();
    line.m_nAttributes = in.ReadLong();
    line.m_nReserved = in.ReadLong();
    line.m_strText = in.ReadText();
    line.m_strName = in.ReadText();
    CAffairStack& stack = GetAffairStack();
    stack.GetOutlets().AddChatLine(line);
    IAffairCues& cues = stack.GetCues();
    const DWORD sound = GetAffairSoundId(int(kind));
    if (!IsNoSoundId(sound)) cues.PlaySoundEffect(int(sound), 0);
    // Log and sound come before the speaker is looked at, so a line with speaker 0 still gets both
    // and lacks only the balloon and the talking.
    if (speaker == 0) return;
    // The queued line's balloon is black: it carries no chat kind of its own.
    cues.ShowSpeechBalloon(speaker, 0, line.m_strText);
    // The balloon is asked for by id alone, while talking needs the speaker to be found. The
    // affair's own character plays no part: row 289 is marked Always, so chara may be null here.
    const CGameCore* core = stack.GetGameCore();
    if (core && core->FindCharacter(static_cast<int>(speaker)))
        cues.TalkFor(speaker, kTalkSecondsPerChar * static_cast<float>(line.m_strText.GetLength()));
}
void Op291(SCall& c)
{
    // Whole minutes, rounded up, in 64 bits so that the largest count of
    // seconds rounds too; a negative count shows none.
    const LONGLONG seconds = std::max<LONG>(c.in.ReadLong(), 0);
    // 61 seconds give (61 + 59) / 60 = 2 minutes, 60 give 1 and 0 gives 0.
    CParamDigit minutes(static_cast<LONG>((seconds + 59) / 60));
    LineAndSentence(Text(1001, &minutes), 1540);
}
void Op292(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const LONG count = c.in.ReadLong();
    CParamString name(ItemName(item));
    if (count < 1) {
        Msg(29108, &name);
    } else {
        CParamDigit n(count);
        Msg(29109, &name, &n);
    }
    Notice(EFlowNotice::ItemDB, CString(), 1538, kNone, {item, count});
    FoundItemEnd(c, false);
}
// The event notices of 293 and 294: the pair of texts of a form.
bool EventTexts(SHORT form, const CString& argument, CString& notice, CString& line)
{
    // Forms 0 to 2 each own two neighbouring ids, the odd one for the notice and the even one for
    // the line: form 1 gives 5003 and 5004. For other forms both strings stay as they were, which
    // is empty in 293 and 294.
    if (form < 0 || form > 2) return false;
    CParamString s(argument);
    notice = Text(5001 + 2 * form, &s);
    line = Text(5002 + 2 * form, &s);
    return true;
}
void Op293(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const SHORT form = c.in.ReadShort();
    CString notice, line;
    EventTexts(form, ItemName(item), notice, line);
    SStillImageKey key;
    // The key is set back to its default when the lookup fails, so whatever the failed call wrote
    // is not used. The notice's seven values go by place: 293 and 296 fill the first three from
    // the key, and 294, 295 and 297 give fixed or computed numbers there.
    if (!MakeItemStillKey(item, key)) key = SStillImageKey();
    Notice(EFlowNotice::Event, notice, 1538, kNone, {key.m_nCache, key.m_nSet, key.m_nImage, 0, 0, -1, 0});
    Action(c.Chara(), 28);
    Pop(c.Chara(), 131225);
    AddSystemMessage(line);
}
void Op294(SCall& c)
{
    const SHORT id = c.in.ReadShort();
    const SHORT form = c.in.ReadShort();
    CString notice, line;
    EventTexts(form, FormatGameMessage3(static_cast<DWORD>(id)), notice, line);
    Notice(EFlowNotice::Event, notice, 1544, kNone, {13, 0, -1, 0, 0, -1, 0});
    AddSystemMessage(line);
}
void Op295(SCall& c)
{
    CParamDigit v(static_cast<LONG>(c.in.ReadDWord()));
    Notice(EFlowNotice::Event, Text(5007, &v), 1550, kNone, {2, 99, 201, 0, 0, -1, 0});
    Action(c.Chara(), 28);
    StartAffairEffect(c.Chara(), 185);
    Msg(5008, &v);
}
void Op296(SCall& c)
{
    const LONG item = c.in.ReadLong();
    const SHORT count = c.in.ReadShort();
    const SHORT kind = c.in.ReadShort();
    static const LONG kLines[7] = {5010, 5011, 5012, 5013, 5014, 5010, 5010};
    CParamString name(ItemName(item));
    CParamDigit n(count);
    // kind is the index: 3 gives 5013, and kinds 5 and 6 share 5010 with 0. Outside 0 to 6 the
    // line is left empty instead of reading past the array.
    const CString line = kind >= 0 && kind < 7 ? Text(kLines[kind], &name, &n) : CString();
    SStillImageKey key;
    if (!MakeItemStillKey(item, key)) key = SStillImageKey();
    Notice(EFlowNotice::Event, Text(5009, &name), 1538, kNone,
           {key.m_nCache, key.m_nSet, key.m_nImage, count, 0, -1, 0});
    Pop(c.Chara(), 131225);
    AddSystemMessage(line);
}
void Op297(SCall& c)
{
    const LONG id = c.in.ReadLong();
    CParamString name(GetAffairSeaPermitName(id));
    // Ids 1 to 10 map to icons 0 to 9, so id 10 gives 9; an id outside that range gives -1.
    const LONG icon = id >= 1 && id <= 10 ? id - 1 : -1;
    Notice(EFlowNotice::Event, Text(5015, &name), kNone, 2823, {3, 4, icon, 0, 128, -1, 0});
    Action(c.Chara(), 28);
    Effect(c.Chara(), 183, 184);
    Msg(5016, &name);
}
void Op300(SCall& c)
{
    const LONG a = c.in.ReadLong();
    const LONG item = c.in.ReadLong();
    const LONG supply1 = c.in.ReadLong();
    const LONG supply2 = c.in.ReadLong();
    // The third value is 1 here and 0 in Op301, which sends the same notice kind but no supply
    // result.
    Notice(EFlowNotice::LandBattleResult, CString(), kNone, kNone, {a, item, 1});
    Notice(EFlowNotice::LandBattleSupplyResult, CString(), kNone, kNone, {supply1, supply2});
    if (item != 0) {
        CParamString name(ItemName(item));
        Msg(22000, &name);
    }
    if (a != 0) {
        CParamDigit value(a);
        Msg(22002, &value);
    }
    const LONG supplies[2] = {supply1, supply2};
    // The loop index is at the same time the special item type: type 0 goes with supply1, type 1
    // with supply2. With supplies of 0 and 4 the first is skipped and text 22004 appears once,
    // with the name of type 1 and the number 4.
    for (int type = 0; type < 2; ++type) {
        if (supplies[type] < 1) continue;
        CParamString name(GetAffairSpecialItemName(type));
        CParamDigit n(supplies[type]);
        Msg(22004, &name, &n);
    }
    // a does not count here: an affair with a = 500 and zeros otherwise gives message 22002 but no
    // pop.
    if (item != 0 || supply1 >= 1 || supply2 >= 1) Pop(c.Chara(), 131225);
}
void Op301(SCall& c)
{
    const LONG a = c.in.ReadLong();
    const LONG item = c.in.ReadLong();
    Notice(EFlowNotice::LandBattleResult, CString(), kNone, kNone, {a, item, 0});
    if (item != 0) {
        CParamString name(ItemName(item));
        Msg(22001, &name);
    }
    if (a != 0) {
        CParamDigit value(a);
        Msg(22003, &value);
    }
}

// ---- The table -----------------------------------------------------------------------------

using Table = std::array<SRow, AFFAIR_CODE_COUNT>;

// Lets a row name only the recipe fields it needs, on top of a base that supplies the rest. Each
// setter returns the same object, so a chain works on the temporary from R() or E(); that
// temporary ends with the statement, which is why the recipe helper copies r into the row.
struct SRecipeBuilder {
    SAffairRecipe r;
    SRecipeBuilder(SAffairRecipe base = SAffairRecipe::Absent()) : r(base) {}
    SRecipeBuilder& notice(LONG v)
    {
        r.notice = v;
        return *this;
    }
    SRecipeBuilder& own(LONG v)
    {
        r.own = v;
        return *this;
    }
    SRecipeBuilder& other(LONG v)
    {
        r.other = v;
        return *this;
    }
    SRecipeBuilder& pop(LONG v)
    {
        r.pop = v;
        return *this;
    }
    SRecipeBuilder& kind(LONG v)
    {
        r.effectKind = v;
        return *this;
    }
    SRecipeBuilder& sound(WORD v)
    {
        r.sound = v;
        return *this;
    }
    SRecipeBuilder& sound2(WORD v)
    {
        r.sound2 = v;
        return *this;
    }
};
SRecipeBuilder R() { return {}; }
SRecipeBuilder E() { return {SAffairRecipe::WithEffectKind()}; }

// Fills the rows for codes 0 to 301: op writes rows that need only ids, recipe those that also
// have a recipe function and fields. Before changing a number, look up how the row's operation
// uses that place of v. Each code should be filled once: a second op call for it would leave older
// ids in the places its own list does not reach.
Table BuildTable()
{
    Table t;
    const auto op = [&](int code, EApplies applies, AffairOp fn, std::initializer_list<LONG> v = {},
                        EFlowNotice notice = EFlowNotice::Sentence) {
        // Neither index is checked: code must lie below AFFAIR_CODE_COUNT, and a list may hold six
        // ids at most, the size of v. Places the list does not reach keep -1. N fills a gap inside
        // a list, as in {N, 3343} of code 38, which plays a sound without a message.
        SRow& row = t[static_cast<std::size_t>(code)];
        row.applies = applies;
        row.op = fn;
        row.notice = notice;
        int i = 0;
        for (LONG x : v) row.v[i++] = x;
    };
    const auto recipe = [&](int code, EApplies applies, RecipeFn fn, const SRecipeBuilder& b, AffairOp then = OpRecipe,
                            std::initializer_list<LONG> v = {}) {
        // Without a then, OpRecipe runs, which just calls fn with the fields. When another
        // operation is given, check that it goes through row.recipe: Op21, OpNoticeAtSea and
        // OpItemRecipe name their function themselves, so changing fn in their rows has no effect.
        op(code, applies, then, v);
        t[static_cast<std::size_t>(code)].recipe = fn;
        t[static_cast<std::size_t>(code)].fields = b.r;
    };
    using A = EApplies;
    const LONG N = kNone;

    op(0, A::Any, Op0);
    op(1, A::Any, Op1);
    op(2, A::Own, Op2);
    op(3, A::Own, Op3);
    op(4, A::Own, Op4);
    op(5, A::Own, OpNameSoundEffect, {1206, 2819, 207});
    op(6, A::Own, OpNameSoundEffect, {1207, 2820, 208});
    op(7, A::Own, OpNameSoundEffect, {1208, 2821, 209});
    recipe(8, A::Own, ApplyEffectRecipe, E().own(1209).kind(1).sound(1547));
    for (int i = 0; i < 3; ++i) op(9 + i, A::Own, OpOwnNumber, {1210 + i});
    op(12, A::Own, Op12);
    op(13, A::Own, Op13);
    op(14, A::Own, Op14);
    op(15, A::Any, OpMeetOther, {1216, 1538});
    op(16, A::Any, OpMeetOther, {1217, 1547});
    op(17, A::Own, OpMsgSound, {1218, 1540});
    op(18, A::Own, OpMsgSound, {1219, 1538});
    recipe(19, A::Any, ApplySentenceRecipe, R().own(1220).other(1403).sound2(2816));
    recipe(20, A::Any, ApplySentenceRecipe, R().own(1221).other(1404).sound(1538));
    recipe(21, A::Any, ApplySentenceRecipe, R().own(1222).other(1405).notice(1465).sound(1546), Op21);
    op(22, A::Any, Op22);
    recipe(23, A::Any, ApplySentenceRecipe, R().own(1225).other(1407).sound(1540));
    recipe(24, A::Any, ApplySentenceRecipe, R().own(1226).other(1408).sound(1540));
    recipe(25, A::Any, ApplySentenceRecipe, R().own(1227).notice(1466).sound(1538));
    recipe(26, A::Any, ApplySentenceRecipe, R().own(1228).other(1409).sound(1538));
    op(27, A::Any, Op27);
    op(28, A::Any, Op28);
    recipe(29, A::Any, ApplySailorRecipe, R().notice(1467).own(1231).pop(131193).sound(1540));
    recipe(30, A::Any, ApplySailorRecipe, R().notice(1468).own(1232).pop(131194).sound(1540));
    recipe(31, A::Any, ApplySailorRecipe, R().notice(1469).own(1233).sound(1540));
    op(32, A::Any, OpLossNumber, {1234, N, static_cast<LONG>(AFFAIR_NUMBER_GREEN)});
    op(33, A::Any, OpLossNumber, {1235, 3342, static_cast<LONG>(AFFAIR_NUMBER_RED)});
    op(34, A::Own, OpMsgSound, {1236, 1540});
    for (int i = 0; i < 3; ++i) op(35 + i, A::Any, OpOwnMsgEffect, {1237 + i, 233 + i});
    op(38, A::Own, OpMsgSound, {N, 3343});
    op(39, A::Own, OpNoticeMsg, {1523, 1540}, EFlowNotice::Sailor);
    op(40, A::Own, OpNoticeMsg, {1524, 1540, N, 1379});
    op(41, A::Own, Op41);
    op(42, A::Own, OpItemSailor, {1470, 1242});
    op(43, A::Own, OpItemSailor, {1471, 1243});
    op(44, A::Own, OpNoticeMsg, {1472, 1540, N, 1244}, EFlowNotice::Sailor);
    op(45, A::Own, OpNoticeMsg, {1473, 1540, N, 1245}, EFlowNotice::Sailor);
    op(46, A::Own, OpNoticeMsg, {1474, 1540}, EFlowNotice::Sailor);
    recipe(47, A::Own, ApplyNoticeRecipe, R().notice(1475).own(1246).sound2(3332));
    // Code and ids run in step: i = 2 fills code 50 with notice 1478, own 1249, other 1415 and pop
    // 131183.
    for (int i = 0; i < 5; ++i)
        recipe(48 + i, A::Any, ApplyNoticeRecipe,
               R().notice(1476 + i).own(1247 + i).other(1413 + i).pop(131181 + i).sound2(3332));
    recipe(53, A::Any, ApplyNoticeRecipe, R().own(1252).other(1418).pop(131186).sound2(3341));
    recipe(54, A::Any, ApplyNoticeRecipe, R().own(1253).other(1419).pop(131187).sound2(3332));
    // 55 and 56 reuse the own, other and pop ids of 49, and 57 those of 51; only the notice text
    // differs.
    recipe(55, A::Any, ApplyNoticeRecipe, R().notice(1481).own(1248).other(1414).pop(131182).sound2(3332));
    recipe(56, A::Any, ApplyNoticeRecipe, R().notice(1482).own(1248).other(1414).pop(131182).sound2(3332));
    recipe(57, A::Any, ApplyNoticeRecipe, R().notice(1483).own(1250).other(1416).pop(131184).sound2(3332));
    // A list rather than a sum, as the ids skip 131186.
    const LONG pops58[5] = {131185, 131187, 131188, 131189, 131190};
    for (int i = 0; i < 5; ++i) op(58 + i, A::Any, OpPop, {pops58[i]});
    recipe(63, A::Any, ApplyNoticeRecipe, R().notice(1484).own(1254).other(1420).sound2(3332));
    recipe(64, A::Any, ApplyNoticeRecipe, R().notice(1485).own(1255).other(1421).pop(131208).sound2(3332));
    recipe(65, A::Any, ApplyNoticeRecipe, R().notice(1486).own(1256).other(1422).sound2(3332));
    recipe(66, A::Any, ApplyNoticeRecipe, R().notice(1487).own(1257).other(1423).sound2(3332));
    recipe(67, A::Any, ApplyNoticeRecipe, R().notice(1487).own(1257).other(1423).sound2(3332));
    recipe(68, A::Any, ApplyNoticeRecipe, R().notice(1488).own(1258).other(1424).sound2(3332));
    for (int i = 0; i < 7; ++i)
        recipe(69 + i, A::Own, ApplyNoticeRecipe, R().notice(1489 + i).own(1259 + i).sound(1541));
    recipe(76, A::Own, ApplyNoticeRecipe, R().notice(1496).own(1266).sound(1541), OpNoticeAtSea, {240});
    recipe(77, A::Own, ApplyNoticeRecipe, R().notice(1497).own(1267).sound(1541), OpNoticeAtSea, {241});
    recipe(78, A::Own, ApplyNoticeRecipe, R().notice(1498).own(1268).sound(1541), OpNoticeAtSea, {240});
    op(79, A::Own, Op79);
    recipe(80, A::Own, ApplyNoticeRecipe, R().notice(1500).own(1270).sound(1541), OpNoticeAtSea, {240});
    recipe(81, A::Any, ApplyNoticeRecipe, R().notice(1501).own(1271).other(1425).sound(1548));
    recipe(82, A::Any, ApplyNoticeRecipe, R().notice(1502).own(1272).other(1426).sound(1538));
    op(83, A::Any, Op83);
    for (int i = 0; i < 9; ++i)
        recipe(84 + i, A::Any, ApplyEffectRecipe, E().own(1274 + i).other(1427 + i).kind(0).sound(1547));
    // 93 and 94 stay out of the loop since their texts are crossed: 93 has 1284 and 1437, 94 has
    // 1283 and 1436.
    recipe(93, A::Any, ApplyEffectRecipe, E().own(1284).other(1437).kind(0).sound(1547));
    recipe(94, A::Any, ApplyEffectRecipe, E().own(1283).other(1436).kind(0).sound(1547));
    recipe(95, A::Any, ApplyEffectRecipe, E().own(1285).other(1438).kind(0).sound(1547));
    recipe(96, A::Any, ApplyEffectRecipe, E().own(1285).other(1438).kind(0).sound(1547));
    recipe(97, A::Any, ApplyEffectRecipe, E().own(1286).other(1439).kind(0).sound(1547));
    for (int i = 0; i < 7; ++i)
        recipe(98 + i, A::Any, ApplyNoticeRecipe, R().notice(1504 + i).own(1287 + i).sound(1538));
    recipe(105, A::Any, ApplyNoticeRecipe, R().own(1294));
    op(106, A::Any, OpTwoNumbers, {4751});
    op(107, A::Any, OpTwoNumbers, {4752});
    recipe(108, A::Any, ApplyEffectRecipe, E().own(1295).kind(3).sound(1547));
    recipe(109, A::Any, ApplyEffectRecipe, E().own(1296).other(1440).kind(3).sound(1547));
    recipe(110, A::Any, ApplyEffectRecipe, E().own(1297).other(1441).kind(2).sound(1547));
    recipe(111, A::Any, ApplyEffectRecipe, E().own(1298).kind(1).sound(1547));
    op(112, A::Any, Op112);
    op(113, A::Any, Op113);
    op(114, A::Any, Op114);
    op(115, A::Any, OpOwnOtherEffect, {1301, 1547, 1442, 225, 226});
    op(116, A::Any, Op116);
    op(117, A::Any, OpOwnOtherEffect, {1302, 1552, N, 218, 219});
    op(118, A::Any, OpOwnValueEffect, {1303});
    op(119, A::Any, OpOwnValueEffect, {1304});
    op(120, A::Any, Op120);
    op(121, A::Any, Op121);
    op(122, A::Any, Op122);
    op(123, A::Any, OpMessagePair, {1308, 1443});
    op(124, A::Any, OpMessagePair, {1309, 1444});
    op(125, A::Any, OpEffectOnly, {204});
    op(126, A::Any, OpEffectOnly, {205});
    op(127, A::Any, OpOwnOtherEffect, {1310, 2316, N, 222, 222});
    op(128, A::Any, OpOwnOtherEffect, {1311, 2316, N, 223, 223});
    op(129, A::Own, OpMsgSound, {1312, 1538});
    op(130, A::Own, OpMsgSound, {1313, 1539});
    op(131, A::Own, OpMsgSound, {1314});
    op(132, A::Own, OpLineSentence, {1315, 1538});
    op(133, A::Own, OpLineSentence, {1316, 1539});
    op(134, A::Own, OpLineSentence, {1317, 1538});
    op(135, A::Own, OpLineSentence, {1318, 1539});
    op(136, A::Any, Op136);
    for (int i = 0; i < 4; ++i) op(137 + i, A::Own, OpNoticeMsg, {1511 + i}, EFlowNotice::Sailor);
    op(141, A::Own, OpLineSentence, {1319, 1539});
    op(142, A::Own, Op142);
    op(143, A::Own, OpLineSentence, {1321, 1540});
    const LONG pops144[6][2] = {{131216, 35}, {131228, 26}, {131217, 26}, {131218, 25}, {131219, 26}, {131220, 26}};
    for (int i = 0; i < 6; ++i) op(144 + i, A::Any, OpPartyPop, {pops144[i][0], pops144[i][1]});
    recipe(150, A::Any, ApplyPopRecipe, R().own(1322).other(1445).sound(1540).pop(131226));
    // The recipe of 150 again, now followed by action 16.
    recipe(151, A::Any, ApplyPopRecipe, R().own(1322).other(1445).sound(1540).pop(131226), OpRecipeThen, {16});
    recipe(152, A::Any, ApplyPopRecipe, R().own(1323).other(1446).sound2(2051).pop(131226), OpRecipeThen, {16});
    recipe(153, A::Any, ApplyPopRecipe, R().own(1324).other(1447).sound2(2053).pop(131226), OpRecipeThen, {14});
    recipe(154, A::Any, ApplyPopRecipe, R().own(1322).other(1445).sound(1540).pop(131226), OpRecipeThen, {16});
    recipe(155, A::Any, ApplyPopRecipe, R().own(1325).other(1448).sound2(2052), OpRecipeThen, {28, N, 188});
    recipe(156, A::Any, ApplyPopRecipe, R().own(1326).other(1449).sound(1539));
    op(157, A::Any, Op157);
    op(158, A::Own, OpMsgSound, {1328});
    op(159, A::Own, OpMsgSound, {1329});
    recipe(160, A::Any, ApplyPopRecipe, R().own(1330).other(1451).sound(1539), OpRecipeThen, {12, 131221});
    recipe(161, A::Any, ApplyPopRecipe, R().own(1331).other(1452).sound(1538), OpRecipeThen, {N, 131222, 189});
    recipe(162, A::Any, ApplyPopRecipe, R().own(1332).other(1453).sound(1538), OpRecipeThen, {5, N, 189});
    recipe(163, A::Any, ApplyPopRecipe, R().own(1333).other(1454).sound(1538), OpRecipeThen, {5, N, 189});
    op(164, A::Any, OpAmount, {1334, 1455, 2048});
    op(165, A::Any, OpAmount, {1335, 1456, 2049});
    op(166, A::Any, OpSkillOwnOther, {1336, 1539, 1457, 12, 131223});
    op(167, A::Any, OpSkillOwnOther, {1337, N, 1458});
    op(168, A::Any, Op168);
    op(169, A::Any, Op169);
    op(170, A::Own, OpMsgSound, {1340});
    op(171, A::Any, Op171);
    op(172, A::Own, Op172);
    op(173, A::Own, Op173);
    op(174, A::Own, Op174);
    op(175, A::Own, OpMsgSound, {1346, 1539});
    op(176, A::Own, OpMsgSound, {1347, 1539});
    op(177, A::Any, OpLostItem, {1348, 1539, 10});
    op(178, A::Any, OpLostItem, {1349, 1555, 14});
    op(179, A::Any, OpLostTrade, {1350, 10});
    op(180, A::Any, OpLostTrade, {1351, 10});
    op(181, A::Any, OpLostTrade, {1352});
    op(182, A::Any, OpLostTrade, {1353});
    recipe(183, A::Own, ApplyNoticeRecipe, R().notice(1515).own(1354).sound2(3332));
    op(184, A::Any, OpSailorNumber, {1516, 1355});
    op(185, A::Any, OpSailorNumber, {1517, 1356});
    op(186, A::Any, Op186);
    op(187, A::Own, OpMsgSound, {1367, 1540});
    op(188, A::Own, Op188);
    op(189, A::Own, OpTownNation, {1369});
    op(190, A::Own, OpTownNation, {1370});
    op(191, A::Own, OpSentenceLine, {1371, 1540});
    op(192, A::Own, OpSentenceLine, {1372});
    op(193, A::Own, OpSentenceLine, {1373, 1540});
    op(194, A::Own, OpSentenceLine, {1374, 1540});
    op(195, A::Own, OpSentenceLine, {1362});
    op(196, A::Own, Op196);
    op(197, A::Own, Op197);
    op(198, A::Any, OpSignedNumber, {static_cast<LONG>(AFFAIR_NUMBER_RED)});
    op(199, A::Any, OpSignedNumber, {static_cast<LONG>(AFFAIR_NUMBER_GREEN)});
    op(200, A::Own, Op200);
    op(201, A::Own, Op201);
    op(202, A::Own, Op202);
    op(203, A::Any, Op203);
    op(204, A::Any, OpPop, {131206});
    op(205, A::Own, Op205);
    recipe(206, A::Any, ApplyPlainRecipe, R().own(1382).pop(131173).sound2(3332));
    recipe(207, A::Any, ApplyPlainRecipe, R().own(1383).pop(131174).sound2(3332));
    // The item is not given here, since OpItemRecipe reads it from each block. Pops run from
    // 131175 to 131179; 213 follows with 131180 but has a text of its own, so it stands outside
    // the loop.
    for (int i = 0; i < 5; ++i)
        recipe(208 + i, A::Any, ApplyItemRecipe,
               SRecipeBuilder(SAffairRecipe::WithItem()).own(1384).pop(131175 + i).sound(1555), OpItemRecipe);
    recipe(213, A::Any, ApplyItemRecipe, SRecipeBuilder(SAffairRecipe::WithItem()).own(1385).pop(131180).sound(1555),
           OpItemRecipe);
    op(214, A::Any, Op214);
    op(215, A::Any, OpPopOwnSound, {131196, 1540});
    op(216, A::Any, OpPopOwnSound, {131197, 1538});
    op(217, A::Any, OpPopOwnSound, {131198, 1539});
    op(218, A::Always, Op218);
    op(219, A::Always, OpNoticeMsg, {1531, 1539, N, 1387}, EFlowNotice::Sailor);
    // The first id is the image number and starts at 0; the series goes on with 6 and 7 at codes
    // 298 and 299.
    op(220, A::Own, OpCenterImage, {0, 2578});
    op(221, A::Own, OpCenterImage, {1, 2571});
    op(222, A::Own, OpCenterImage, {2, 2572});
    op(223, A::Own, OpCenterImage, {3, 2578});
    op(224, A::Own, OpCenterImage, {4, 2578});
    op(225, A::Own, OpCenterImage, {5, 2578});
    op(226, A::Own, OpMsgSound, {N, 2573});
    op(227, A::Own, OpMsgSound, {1388, 1539});
    op(228, A::Own, OpMsgSound, {1389, 1539});
    op(229, A::Any, OpAnyMsg, {1390, 1538, 1});
    op(230, A::Any, OpAnyMsg, {1391, 1541, 0});
    op(231, A::Any, OpAnyMsg, {1392, 1538, 1});
    op(232, A::Any, OpAnyMsg, {1391, 1541, 0});
    op(233, A::Own, OpMsgSound, {1393, 1539});
    op(234, A::Own, OpLineSentence, {1394, 1540});
    op(235, A::Own, Op235);
    op(236, A::Own, OpNoticeMsg, {1529, 1539, N, 1400}, EFlowNotice::Sailor);
    op(237, A::Always, OpMsgSound, {1401, 1540});
    op(238, A::Own, Op238);
    op(239, A::Own, Op239);
    op(240, A::Own, Op240);
    op(241, A::Own, OpNoticeMsg, {1532, 1540, N, 1402}, EFlowNotice::Sailor);
    op(242, A::Own, OpGoldText, {1525});
    op(243, A::Own, OpGoldText, {1526});
    op(244, A::Own, OpNoticeMsg, {1527}, EFlowNotice::Sailor);
    op(245, A::Own, OpNoticeMsg, {1528}, EFlowNotice::Sailor);
    op(246, A::Own, Op246);
    op(247, A::Always, Op247);
    op(248, A::Own, Op248);
    // i = 1 fills code 250 with notice 1519, first sound 1541 and message 1359. 252 and 253 below
    // leave the first sound out and set the second.
    for (int i = 0; i < 3; ++i) op(249 + i, A::Own, OpNoticeMsg, {1518 + i, 1541, N, 1358 + i});
    op(252, A::Own, OpNoticeMsg, {1521, N, 3332, 1363});
    op(253, A::Own, OpNoticeMsg, {1522, N, 3332, 1364});
    op(254, A::Own, OpMsgSound, {1365});
    op(255, A::Own, OpMsgSound, {1366});
    op(256, A::Own, Op256);
    op(257, A::Any, Op257);
    op(258, A::Own, Op258);
    op(259, A::Any, OpProduct, {1538}, EFlowNotice::Product);
    op(260, A::Any, OpProduct, {1539}, EFlowNotice::ProductFail);
    op(261, A::Any, OpProduct, {1538}, EFlowNotice::ProductBigSuccess);
    op(262, A::Any, Op262);
    op(263, A::Any, Op263);
    op(264, A::Any, Op264);
    op(265, A::Any, Op265);
    op(266, A::Any, OpHitMsg, {1398, 1463});
    op(267, A::Any, OpHitMsg, {1399, 1464});
    op(268, A::Any, OpPop, {131199});
    op(269, A::Any, Op269);
    // The second id is a sound: OpSentenceOnly hands v1 on with the sentence, here 1539 for both
    // codes.
    op(270, A::Any, OpSentenceOnly, {2403, 1539});
    op(271, A::Any, OpSentenceOnly, {2404, 1539});
    // The follow and trace texts: one text, none, or two.
    const LONG texts[16][2] = {{4821, 1}, {4822, 1}, {4823, 0}, {4824, 1}, {4825, 0}, {4826, 1}, {4827, 2}, {4828, 0},
                               {4801, 1}, {4802, 1}, {4803, 0}, {4804, 1}, {4805, 0}, {4806, 1}, {4807, 2}, {4808, 0}};
    // Message, sound and number of texts become v0 to v2: i = 6 fills code 278 with {4827, 1540,
    // 2}, and i = 10 fills code 282 with {4803, 1540, 0}.
    for (int i = 0; i < 16; ++i) op(272 + i, A::Any, OpTextMsg, {texts[i][0], 1540, texts[i][1]});
    op(288, A::Any, Op288);
    op(289, A::Always, Op289);
    op(290, A::Any, OpLineSentence, {4851, 1540});
    op(291, A::Any, Op291);
    op(292, A::Own, Op292);
    op(293, A::Own, Op293);
    op(294, A::Own, Op294);
    op(295, A::Own, Op295);
    op(296, A::Own, Op296);
    op(297, A::Own, Op297);
    op(298, A::Own, OpCenterImage, {6, 2315});
    op(299, A::Own, OpCenterImage, {7, 2317});
    op(300, A::Own, Op300);
    op(301, A::Own, Op301);
    return t;
}

const Table& AffairTable()
{
    // Built on the first call and kept until the program ends; C++ runs the initialisation of a
    // local static once even when several threads arrive together. The rows therefore stay in
    // place, and SCall can refer to one without a copy.
    static const Table table = BuildTable();
    return table;
}

}  // namespace

// Looks up the row, decides whether the character fits and hands the block to the row's operation.
// An affair that does not apply ends silently, before anything is read. Operations in Own and Any
// rows rely on these checks and use Chara() freely, so marking a row Always calls for an operation
// that copes with a null character.
void DispatchAffair(CCoreCharacter* character, WORD code, const BYTE* block, DWORD length)
{
    // Has to come before the lookup, as operator[] of std::array does not check its index.
    if (code >= AFFAIR_CODE_COUNT) return;
    const SRow& row = AffairTable()[code];
    switch (row.applies) {
    case EApplies::None: return;
    case EApplies::Own:
        if (!character || !character->IsOwnCharacter()) return;
        break;
    case EApplies::Any:
        if (!character) return;
        break;
    case EApplies::Always: break;
    }
    // With a null block the operation still runs, on zeros and empty texts: code 116 then shows
    // nothing, whereas code 13 announces an amount of 0.
    CAffairReader in(block, length);
    SCall call{character, in, code, row};
    row.op(call);
}

// Tells whether a code has a filled row, not whether the affair applies to a given character,
// which DispatchAffair still tests. The range test comes first, so a code past the table is not
// used as an index.
BOOL IsAffairCodeUsed(WORD code) { return code < AFFAIR_CODE_COUNT && AffairTable()[code].applies != EApplies::None; }
