// The shapes in which most affairs react, as recipe operations driven by a
// record of ids, and the operations several affairs share: the system line,
// the action code sent back to the server, the notices and the names.
//
// Own: the affair's character is the player's own one; other: any other
// character. A message for another character always names it.
#pragma once

#include "data/formatmsg.h"
#include "game/affairs/affairoutlets.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CCoreCharacter;
class CGameCore;

struct SAffairRecipe {
    static constexpr LONG NONE = -1;
    static constexpr WORD NO_SOUND = 0xFFFF;

    LONG notice = NONE;  // message of the notice text
    LONG own = NONE;     // message for the own character
    LONG other = NONE;   // message for another character
    LONG pop = NONE;     // pop plate image
    LONG effectKind = NONE;
    LONG amount = NONE;
    LONG item = NONE;
    WORD sound = NO_SOUND;
    WORD sound2 = NO_SOUND;

    // The four default sets.
    static SAffairRecipe Absent() { return {}; }
    static SAffairRecipe WithEffectKind()
    {
        SAffairRecipe r;
        r.effectKind = 4;
        return r;
    }
    static SAffairRecipe WithAmount()
    {
        SAffairRecipe r;
        r.amount = 0;
        return r;
    }
    static SAffairRecipe WithItem()
    {
        SAffairRecipe r;
        r.item = 0;
        return r;
    }
};

// ---- Shared operations --------------------------------------------------------------
// The text as a system line of the chat log (an empty text adds nothing).
void AddSystemMessage(const CString& text);
// The own character, drawable and not at sea: its action code becomes code
// and request 10/32 tells the server. Otherwise nothing.
void SendOwnActionCode(CCoreCharacter* character, int code);
// The player is at sea.
BOOL IsPlayerAtSea();
// The range the notices of other characters reach (the view range).
float GetAffairViewRange(const CGameCore& core);

// Notices: sentence, sailor and gold with their text and sounds (-1 none).
// FALSE when the notice was not shown.
BOOL ShowAffairNotice(EFlowNotice kind, const CString& text, int sound = -1, int sound2 = -1);
BOOL ShowAffairNotice(SAffairNotice notice);
// Sound n at once.
void PlayAffairSoundEffect(int sound);
// State effect land on land, sea at sea.
void StartAffairEffect(const CCoreCharacter& character, int land, int sea);
void StartAffairEffect(const CCoreCharacter& character, int effect);
void ShowAffairPop(const CCoreCharacter& character, int image);
// The number over the character in green or red.
void ShowAffairNumber(const CCoreCharacter& character, int value, DWORD colour);

// ---- Names ------------------------------------------------------------------------
CString GetAffairSkillName(LONG skill);
CString GetAffairItemName(LONG item);
CString GetAffairNationName(LONG nation);
CString GetAffairTownName(LONG town);
CString GetAffairSeaPermitName(LONG id);
CString GetAffairShipKindName(LONG kind);
CString GetAffairJobName(LONG job);
CString GetAffairDiscoveryName(LONG discovery);
CString GetAffairFortuneName(LONG fortune);
// The supply names of types 0 to 3; empty for any other type.
CString GetAffairSpecialItemName(LONG type);

// ---- Recipes -----------------------------------------------------------------------
void ApplySentenceRecipe(CCoreCharacter& character, const SAffairRecipe& recipe);
void ApplySailorRecipe(CCoreCharacter& character, const SAffairRecipe& recipe);
void ApplyNoticeRecipe(CCoreCharacter& character, const SAffairRecipe& recipe);
void ApplyEffectRecipe(CCoreCharacter& character, const SAffairRecipe& recipe);
void ApplyPopRecipe(CCoreCharacter& character, const SAffairRecipe& recipe);
void ApplyAmountRecipe(CCoreCharacter& character, const SAffairRecipe& recipe);
void ApplyItemRecipe(CCoreCharacter& character, const SAffairRecipe& recipe);
void ApplyPlainRecipe(CCoreCharacter& character, const SAffairRecipe& recipe);
void ApplyMessagePair(CCoreCharacter& character, LONG own, LONG other);
void AffairOwnNumber(CCoreCharacter& character, LONG message, LONG value);

// ---- Code-specific operations -----------------------------------------------------------
void AffairRankNotice(CCoreCharacter& character, BYTE rank, BYTE level);
void AffairSkillRankNotice(CCoreCharacter& character, WORD skill, BYTE level);
void AffairRankMessage(CCoreCharacter& character, LONG value, BYTE rank);
void AffairRankSentence(CCoreCharacter& character, LONG value, BYTE rank);
void AffairSeaPermitNotice(CCoreCharacter& character, LONG id);
void AffairFixedNoticeA(CCoreCharacter& character);
void AffairFixedNoticeB(CCoreCharacter& character);

// ---- Sounds ----------------------------------------------------------------------------
// The interface tables' sound rules (the affairs' notices and the interface
// read the same ones).
// The interface sound of an affair type (a line's display kind); other
// types answer the type with its low 16 bits 0xFFFF (none, IsNoSoundId).
DWORD GetAffairSoundId(int type);
inline bool IsNoSoundId(DWORD id) { return (id & 0xFFFFu) == 0xFFFFu; }
// The sound of an item found (affairs 41 and 79).
DWORD GetItemFlowSoundId(DWORD itemId);
// Items whose finding is told with the other message (a birth: affair 41
// then uses message 1240).
BOOL IsMessageVariantItem(DWORD itemId);
