/*
 * Turns small records of ids into what the player reads, hears and sees when something happens to
 * a character. Each recipe function first asks whether the character is the player's own, then
 * formats the matching message, and leaves sounds, plates, numbers and state effects to the shared
 * operations. Those operations end in the outlets (chat lines and notices) or the cues (sounds and
 * pictures) held by the affair stack, so no state is kept here. Names come from the game core,
 * which may be absent. The remaining functions are reactions with fixed ids and the lookup of
 * interface sounds.
 */
#include "game/affairs/affairrecipes.h"

#include <iterator>
#include <limits>

#include "data/gamecore.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/rysocket.h"

namespace {

constexpr LONG kRankTextBase = 701;
constexpr int kSeaSound = 3334;
constexpr int kNumberSound = 1550;

// The stack is asked anew on every call, so outlets or cues exchanged there take effect with the
// next reaction. Nothing here may keep the reference.
IAffairOutlets& Outlets() { return GetAffairStack().GetOutlets(); }
IAffairCues& Cues() { return GetAffairStack().GetCues(); }
const CGameCore* Core() { return GetAffairStack().GetGameCore(); }
DWORD IdOf(const CCoreCharacter& character) { return static_cast<DWORD>(character.GetId()); }

// Only -1 means absent. An id of 0 counts as present, for instance in a recipe whose pop is 0.
bool Present(LONG field) { return field != SAffairRecipe::NONE; }
// Sounds need their own overload because their absent value is 0xFFFF. Widened to LONG it would be
// 65535, which differs from -1 and would pass as a real sound.
bool Present(WORD sound) { return sound != SAffairRecipe::NO_SOUND; }
// Translates between the two markers for no sound: 0xFFFF in a recipe becomes the -1 that notices
// expect, while sound 1543 stays 1543.
int SoundOf(WORD sound) { return Present(sound) ? static_cast<int>(sound) : -1; }

// msg N: the text of message N as a system line.
void Message(LONG id) { AddSystemMessage(FormatGameMessage(static_cast<DWORD>(id))); }
// msg N(S name): the other character's message.
void OtherMessage(const CCoreCharacter& character, LONG id)
{
    // FormatGameMessage takes the parameter by address, so it needs a named object that lives
    // through the call.
    CParamString name(character);
    AddSystemMessage(FormatGameMessage(static_cast<DWORD>(id), &name));
}

// The sound if present, otherwise the second sound if present.
void PlayFirstSound(const SAffairRecipe& recipe)
{
    if (Present(recipe.sound))
        PlayAffairSoundEffect(recipe.sound);
    else if (Present(recipe.sound2))
        PlayAffairSoundEffect(recipe.sound2);
}

void PlayBothSounds(const SAffairRecipe& recipe)
{
    if (Present(recipe.sound)) PlayAffairSoundEffect(recipe.sound);
    if (Present(recipe.sound2)) PlayAffairSoundEffect(recipe.sound2);
}

// Both sounds travel inside the notice. Callers must therefore not play them as well, or they
// could be heard twice.
void ShowNoticeText(EFlowNotice kind, LONG message, const SAffairRecipe& recipe)
{
    ShowAffairNotice(kind, FormatGameMessage(static_cast<DWORD>(message)), SoundOf(recipe.sound),
                     SoundOf(recipe.sound2));
}

void PopIfPresent(const CCoreCharacter& character, const SAffairRecipe& recipe)
{
    if (Present(recipe.pop)) ShowAffairPop(character, recipe.pop);
}

// The amount shown as a loss: its negation, the smallest amount shown as the
// largest loss a number can hold.
int LossOf(LONG amount)
{
    // An amount of 25 becomes -25 and -10 becomes 10. The smallest value is handled apart because
    // its negation does not fit and would be signed overflow.
    return amount == std::numeric_limits<LONG>::min() ? std::numeric_limits<int>::max() : -amount;
}

// The text of message 701 + rank.
CString RankText(LONG rank) { return FormatGameMessage(static_cast<DWORD>(kRankTextBase + rank)); }

// The own character's part of the sailor and notice recipes.
void OwnSailorPart(const SAffairRecipe& recipe)
{
    // The sounds belong to the notice when there is one and to the chat line otherwise. A recipe
    // with neither notice nor own message stays silent even if it names sounds.
    const bool notice = Present(recipe.notice);
    if (notice) ShowNoticeText(EFlowNotice::Sailor, recipe.notice, recipe);
    if (Present(recipe.own)) {
        Message(recipe.own);
        if (!notice) PlayBothSounds(recipe);
    }
}

}  // namespace

// ---- Shared operations --------------------------------------------------------------

void AddSystemMessage(const CString& text)
{
    if (text.IsEmpty()) return;
    CNoticeTextPair line;
    line.m_nKind = CNoticeTextPair::KIND_SYSTEM;
    line.m_nListMask = CNoticeTextPair::MASK_SYSTEM;
    line.m_strText = text;
    Outlets().AddChatLine(line);
}

BOOL IsPlayerAtSea()
{
    // Without a core the answer is no, so callers then take their land branch.
    const CGameCore* core = Core();
    return core && core->IsAtSea();
}

float GetAffairViewRange(const CGameCore& core) { return core.GetRangeC(); }

// The null test must come first because the other tests use the pointer. The code is set locally
// before the send and does not depend on it: without a socket the character still changes and only
// the server is not told.
void SendOwnActionCode(CCoreCharacter* character, int code)
{
    if (!character || !character->IsDrawable() || IsPlayerAtSea() || !character->IsOwnCharacter()) return;
    character->SetActionCode(code);
    if (CRySocket* socket = GetAffairStack().GetSocket()) socket->SendCharaSetting(code);
}

// The text rule covers sentence and gold notices only; a sailor notice goes on to the outlet even
// with an empty text. The answer is the outlet's own, which is FALSE while the stack's default
// outlets are in place.
BOOL ShowAffairNotice(SAffairNotice notice)
{
    // A sentence or gold notice has nothing to show without its text.
    if ((notice.kind == EFlowNotice::Sentence || notice.kind == EFlowNotice::GetGold) && notice.text.IsEmpty())
        return FALSE;
    return Outlets().ShowNotice(notice);
}

BOOL ShowAffairNotice(EFlowNotice kind, const CString& text, int sound, int sound2)
{
    SAffairNotice notice;
    notice.kind = kind;
    notice.text = text;
    notice.sound = sound;
    notice.sound2 = sound2;
    return ShowAffairNotice(std::move(notice));
}

// The 0 is the volume, the same value PlayAffairSound uses for the own character.
void PlayAffairSoundEffect(int sound) { Cues().PlaySoundEffect(sound, 0); }

// The choice follows where the player is, not the given character. Skill and item uses differ
// here: they choose by the character's ship model.
void StartAffairEffect(const CCoreCharacter& character, int land, int sea)
{
    Cues().StartStateEffect(IdOf(character), IsPlayerAtSea() ? sea : land);
}

void StartAffairEffect(const CCoreCharacter& character, int effect)
{
    Cues().StartStateEffect(IdOf(character), effect);
}

void ShowAffairPop(const CCoreCharacter& character, int image)
{
    Cues().ShowPopPlate(IdOf(character), image, AFFAIR_POP_SECONDS);
}

void ShowAffairNumber(const CCoreCharacter& character, int value, DWORD colour)
{
    Cues().ShowPopNumber(IdOf(character), value, colour, AFFAIR_POP_SECONDS);
}

// ---- Names ------------------------------------------------------------------------

namespace {
// Keeps the test for a missing core in one place: every name lookup below then gives an empty
// string instead of using a null pointer.
template <class F>
CString CoreName(F lookup)
{
    const CGameCore* core = Core();
    return core ? lookup(*core) : CString();
}
}  // namespace

CString GetAffairSkillName(LONG id)
{
    return CoreName([id](const CGameCore& c) { return c.GetSkillName(id); });
}
CString GetAffairItemName(LONG id)
{
    return CoreName([id](const CGameCore& c) { return c.GetBaseItemName(id); });
}
CString GetAffairNationName(LONG id)
{
    return CoreName([id](const CGameCore& c) { return c.GetNationName(id); });
}
CString GetAffairTownName(LONG id)
{
    return CoreName([id](const CGameCore& c) { return c.GetTownName(id); });
}
CString GetAffairSeaPermitName(LONG id)
{
    return CoreName([id](const CGameCore& c) { return c.GetSeaPermitName(id); });
}
CString GetAffairShipKindName(LONG id)
{
    return CoreName([id](const CGameCore& c) { return c.GetShipKindName(id); });
}
CString GetAffairJobName(LONG id)
{
    return CoreName([id](const CGameCore& c) { return c.GetJobName(id); });
}
CString GetAffairDiscoveryName(LONG id)
{
    return CoreName([id](const CGameCore& c) { return c.GetDiscoveryName(id); });
}
CString GetAffairFortuneName(LONG id)
{
    return CoreName([id](const CGameCore& c) { return c.GetFortuneName(id); });
}
CString GetAffairSpecialItemName(LONG type)
{
    return CoreName([type](const CGameCore& c) { return c.GetSupplyItemName(static_cast<int>(type)); });
}

// ---- Recipes -----------------------------------------------------------------------

void ApplySentenceRecipe(CCoreCharacter& character, const SAffairRecipe& recipe)
{
    // Another character gets at most a chat line here; notice and sounds are for the own character
    // alone.
    if (!character.IsOwnCharacter()) {
        if (Present(recipe.other)) OtherMessage(character, recipe.other);
        return;
    }
    const bool notice = Present(recipe.notice);
    if (notice) ShowNoticeText(EFlowNotice::Sentence, recipe.notice, recipe);
    // Leaving here also skips the sound, so a recipe without an own message and without a notice
    // plays nothing.
    if (!Present(recipe.own)) return;
    Message(recipe.own);
    if (!notice) PlayFirstSound(recipe);
}

void ApplySailorRecipe(CCoreCharacter& character, const SAffairRecipe& recipe)
{
    // For another character only the plate appears; the recipe's other message is not read, unlike
    // in ApplyNoticeRecipe.
    if (character.IsOwnCharacter()) OwnSailorPart(recipe);
    PopIfPresent(character, recipe);
}

void ApplyNoticeRecipe(CCoreCharacter& character, const SAffairRecipe& recipe)
{
    if (character.IsOwnCharacter())
        OwnSailorPart(recipe);
    else if (Present(recipe.other))
        OtherMessage(character, recipe.other);
    PopIfPresent(character, recipe);
}

void ApplyEffectRecipe(CCoreCharacter& character, const SAffairRecipe& recipe)
{
    if (character.IsOwnCharacter()) {
        if (Present(recipe.own)) Message(recipe.own);
        // The sounds do not depend on the message: a recipe with sounds and no own text is still
        // heard.
        PlayBothSounds(recipe);
    } else if (Present(recipe.other)) {
        OtherMessage(character, recipe.other);
    }
    // Each row holds the effect on land and at sea: kind 0 gives 199 on land and 200 at sea, while
    // kind 2 gives 242 in both places. The range test keeps the index inside the table, and both
    // the absent -1 and the 4 set by WithEffectKind fall outside it, so they start no effect.
    static const int kEffects[4][2] = {{199, 200}, {192, 193}, {242, 242}, {210, 211}};
    if (recipe.effectKind >= 0 && recipe.effectKind < 4)
        StartAffairEffect(character, kEffects[recipe.effectKind][0], kEffects[recipe.effectKind][1]);
}

void ApplyPopRecipe(CCoreCharacter& character, const SAffairRecipe& recipe)
{
    if (character.IsOwnCharacter()) {
        if (Present(recipe.own)) Message(recipe.own);
        PlayFirstSound(recipe);
    } else if (Present(recipe.other)) {
        OtherMessage(character, recipe.other);
    }
    PopIfPresent(character, recipe);
}

void ApplyAmountRecipe(CCoreCharacter& character, const SAffairRecipe& recipe)
{
    if (character.IsOwnCharacter()) {
        if (Present(recipe.own)) Message(recipe.own);
        PlayFirstSound(recipe);
    } else if (Present(recipe.other)) {
        OtherMessage(character, recipe.other);
    }
    // The number and the effect appear over any character. The action code needs no test here, as
    // SendOwnActionCode ignores characters other than the player's own.
    ShowAffairNumber(character, LossOf(recipe.amount), AFFAIR_NUMBER_GREEN);
    SendOwnActionCode(&character, 5);
    StartAffairEffect(character, 189);
}

void ApplyItemRecipe(CCoreCharacter& character, const SAffairRecipe& recipe)
{
    PopIfPresent(character, recipe);
    if (character.IsOwnCharacter()) {
        // The item's name is the message's only parameter, and it is empty when there is no core.
        // The other message is never read, so another character shows just the plate and the
        // effect.
        if (Present(recipe.own)) {
            CParamString item(GetAffairItemName(recipe.item));
            AddSystemMessage(FormatGameMessage(static_cast<DWORD>(recipe.own), &item));
        }
        PlayFirstSound(recipe);
    }
    StartAffairEffect(character, 229, 230);
}

void ApplyPlainRecipe(CCoreCharacter& character, const SAffairRecipe& recipe)
{
    PopIfPresent(character, recipe);
    if (!character.IsOwnCharacter()) return;
    if (Present(recipe.own)) Message(recipe.own);
    PlayFirstSound(recipe);
}

void ApplyMessagePair(CCoreCharacter& character, LONG own, LONG other)
{
    if (character.IsOwnCharacter()) {
        if (Present(own)) Message(own);
    } else if (Present(other)) {
        OtherMessage(character, other);
    }
    // Independent of the messages: at sea the sound comes for own and other characters alike, even
    // when both ids are absent.
    if (IsPlayerAtSea()) PlayAffairSoundEffect(kSeaSound);
}

void AffairOwnNumber(CCoreCharacter& character, LONG message, LONG value)
{
    if (!character.IsOwnCharacter()) return;
    CParamDigit number(value);
    AddSystemMessage(FormatGameMessage(static_cast<DWORD>(message), &number));
    PlayAffairSoundEffect(kNumberSound);
}

// ---- Code-specific operations -----------------------------------------------------------

namespace {
// A text that goes both to the chat log and into a sentence notice.
void SentenceWithLine(const CString& text, int sound)
{
    // The sound goes with the notice only, so the pair is not heard twice. An empty text yields
    // neither line nor notice.
    AddSystemMessage(text);
    ShowAffairNotice(EFlowNotice::Sentence, text, sound);
}
}  // namespace

void AffairRankNotice(CCoreCharacter& character, BYTE rank, BYTE level)
{
    if (character.IsOwnCharacter()) {
        CParamString rankText(RankText(rank));
        CParamDigit levelValue(level);
        SentenceWithLine(FormatGameMessage(1201, &rankText, &levelValue), 1543);
    }
    // Plate and effect lie outside the test on purpose of scope: other characters show them too,
    // without text or sound.
    ShowAffairPop(character, 131209);
    StartAffairEffect(character, 181, 182);
}

void AffairSkillRankNotice(CCoreCharacter& character, WORD skill, BYTE level)
{
    if (character.IsOwnCharacter()) {
        CParamString skillName(GetAffairSkillName(skill));
        CParamDigit levelValue(level);
        SentenceWithLine(FormatGameMessage(1202, &skillName, &levelValue), 1543);
    }
    ShowAffairPop(character, 131210);
    StartAffairEffect(character, 183, 184);
}

void AffairRankMessage(CCoreCharacter&, LONG value, BYTE rank)
{
    // The remainder folds the rank into 0 to 2, so rank 5 gives 2 and message 703. The character
    // is not looked at; the line appears whoever it is.
    CParamString rankText(RankText(rank % 3));
    CParamDigit number(value);
    AddSystemMessage(FormatGameMessage(1203, &rankText, &number));
}

void AffairRankSentence(CCoreCharacter&, LONG value, BYTE rank)
{
    // The rank is used unreduced here: rank 5 gives message 706, where AffairRankMessage would
    // take 703.
    CParamString rankText(RankText(rank));
    CParamDigit number(value);
    SentenceWithLine(FormatGameMessage(1205, &rankText, &number), 1544);
}

void AffairSeaPermitNotice(CCoreCharacter& character, LONG id)
{
    if (!character.IsOwnCharacter()) return;
    CParamString permit(GetAffairSeaPermitName(id));
    SentenceWithLine(FormatGameMessage(1213, &permit), 1538);
}

void AffairFixedNoticeA(CCoreCharacter& character)
{
    if (character.IsOwnCharacter())
        Message(1229);
    else
        OtherMessage(character, 1410);
    // Played for own and other characters alike; AffairFixedNoticeB has the same shape but no
    // sound.
    PlayAffairSoundEffect(1548);
    ShowAffairPop(character, 131191);
}

void AffairFixedNoticeB(CCoreCharacter& character)
{
    if (character.IsOwnCharacter())
        Message(1230);
    else
        OtherMessage(character, 1411);
    ShowAffairPop(character, 131192);
}

// ---- Sounds ----------------------------------------------------------------------------

DWORD GetAffairSoundId(int type)
{
    static const DWORD kSounds[] = {0x600, 0x602, 0x603, 0x604, 0x605, 0x617, 0x60E, 0x618};
    // The bounds are tested before the table is read. Type 4 gives 0x605; type 9 gives 0xFFFF and
    // type -1 gives 0xFFFFFFFF, both of which IsNoSoundId recognises by their low 16 bits.
    return type >= 0 && type < int(std::size(kSounds)) ? kSounds[type] : (static_cast<DWORD>(type) | 0xFFFFu);
}

DWORD GetItemFlowSoundId(DWORD itemId)
{
    // Items not listed share the default sound, so the result is never one that IsNoSoundId would
    // take for none.
    switch (itemId) {
    case 1600030: return 0xA16;
    case 1600031: return 0xA17;
    case 1600032: return 0xA14;
    case 1600033: return 0xA15;
    case 1600036:
    case 1600037: return 0xA18;
    default: return 0xA19;
    }
}

BOOL IsMessageVariantItem(DWORD itemId) { return itemId == 1600032 || itemId == 1600033; }
