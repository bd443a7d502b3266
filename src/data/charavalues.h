// The values a character keeps from the server's notices and detail
// answers: its status fields and gauges, its ship values, its skill slots,
// its look, its appeal and comment texts and the small values the notices
// store. CCoreCharacter holds one record; the notification handlers write
// it and the command controller, the affairs and the HUD read it.
#pragma once

#include <vector>

#include "mfc/string.h"
#include "win32/windef.h"

// Status fields 0 to 18 as the status notices number them: field 0 is
// 32-bit, 1 to 8 16-bit, 9 and 10 the second gauge (current, maximum), 11
// the first gauge pair, 12 and 14 16-byte blocks, 13, 15 and 16 bytes, 17
// 32-bit (bits 12 to 14 the weather condition) and 18 16-bit. The gauges
// and the blocks are kept apart; the others keep their value here.
inline constexpr int CHARA_STATUS_FIELDS = 19;
enum : int {
    CHARA_STATUS_GAUGE2_CURRENT = 9,
    CHARA_STATUS_GAUGE2_MAXIMUM = 10,
    CHARA_STATUS_GAUGE1 = 11,
    CHARA_STATUS_BLOCK1 = 12,
    CHARA_STATUS_WIND_FORCE = 13,
    CHARA_STATUS_BLOCK2 = 14,
    CHARA_STATUS_CONDITION = 17,
};

// One look entry of the character's appearance: a number and four colours.
struct SCharaLookEntry {
    WORD wNumber = 0;
    BYTE byColour[4] = {255, 255, 255, 255};
};
inline constexpr int CHARA_LOOK_BODY = 3;
inline constexpr int CHARA_LOOK_WORN = 6;

// The place record of a character shown as a place (outline kind 2): its
// kind byte, the two corner values, the position and direction and the
// value that registers it for picking.
struct SCharaPlaceShape {
    BYTE byKind = 0;
    float fX2 = 0.0f;
    float fZ2 = 0.0f;
    float vPosition[4] = {0, 0, 0, 1};
    float vDirection[4] = {0, 0, 0, 0};
    LONG nValue = 0;
};

// One of the three skill slots a character shows.
struct SCharaSkillSlot {
    WORD wId = 0;
    WORD wValue = 0;
};

// The own character's values the HUD panels show beside those of its
// status copies and gauges (CCoreCharacter's durability, sailors and action
// value): the second sailor figure and those in a sea battle, the fatigue
// in tenths of a percent, the two provisions and condition levels, the days
// at sea and the extra-action flag of the skill strip.
struct SCharaHudValues {
    LONG sailorsB = 0, battleSailors = 0;
    LONG fatigue = 0;
    LONG provision[2] = {0, 0};
    LONG condition[2] = {0, 0};
    LONG daysAtSea = 0;
    BOOL extraAction = FALSE;
};

// What a character's name plate shows besides the name: the display flags
// (16 bits), the side code (1 to 7), the rank (1 to 7 give an icon), the
// sea-disabled value, the level value (200 and above: no plate), the area
// code, the label number (0: none), the second kind byte, the marker bit
// and the company name.
struct SCharaPlateValues {
    WORD displayFlags = 0;
    int sideCode = 0;
    BYTE rank = 0;
    int seaDisabled = 0;
    int level = 0;
    BYTE areaCode = 0;
    BYTE labelNumber = 0;
    BYTE secondKind = 0;
    BOOL marker = FALSE;
    CString companyName;
};

struct SCharaValues {
    // ---- Base information ----------------------------------------------------
    // The base information's 32-bit value: player ids (up to 0xFFFFFF) keep it
    // in the first slot, other ids in the second.
    DWORD dwBaseValue[2] = {0, 0};
    // The second byte after the name and the 16-bit number.
    BYTE byBaseCode = 0;
    WORD wBaseNumber = 0;

    // ---- Status ------------------------------------------------------------------
    LONG nStatus[CHARA_STATUS_FIELDS] = {};
    float vStatusBlock[2][4] = {};
    // The two status times in milliseconds.
    DWORD dwStatusTime[2] = {0, 0};
    // The party byte and value, the four extra values, the mark value, the
    // trace target and the two fortune values of the full status.
    BYTE byPartyState = 0;
    DWORD dwPartyValue = 0;
    LONG nExtra[4] = {0, 0, 0, 0};
    LONG nMark = 0;
    LONG nTraceTarget = 0;
    LONG nFortune[2] = {0, 0};
    // The display value of the action notices.
    LONG nDisplayValue = 0;
    // The command-execution byte, the trouble value, the ship-trouble byte,
    // the user-state byte, the condition flags and value.
    BYTE byCommandExec = 0;
    DWORD dwTrouble = 0;
    BYTE byShipTrouble = 0;
    BYTE byUserState = 0;
    WORD wConditionFlags = 0;
    DWORD dwConditionValue = 0;
    // The further 32-bit value of the action answer.
    DWORD dwActionValue = 0;
    // ---- Facility records ----------------------------------------------------------
    // The three levels, in the order a ship's requirements compare them (the
    // facility and ship window records, the party join list and the
    // character information write them), the two status values the
    // facility records carry, the requirement value the recipe checks compare
    // with and the 16-bit skill value of the skill information record.
    LONG nLevel[3] = {0, 0, 0};
    LONG nFacilityStatus[2] = {0, 0};
    // The character information answer: its two bytes and 16-bit value,
    // the value paired with each of the three levels and three further
    // values.
    BYTE byInfo[2] = {0, 0};
    WORD wInfo = 0;
    LONG nLevelPair[3] = {0, 0, 0};
    LONG nInfoValue[3] = {0, 0, 0};
    LONG nRequirement = 0;
    WORD wSkillValue = 0;

    // ---- Ship ----------------------------------------------------------------------
    int nShipState = 0;
    int nShipCount = 0;
    int nShipCode = 0;
    int nShipBit = 0;
    int nSailEmblem = 0;
    int nShipFlagId = 0;
    // The ship outline: eight look bytes, two 32-bit values and a 16-bit one.
    BYTE byShipLook[8] = {};
    LONG nShipItem[2] = {0, 0};
    WORD wShipValue = 0;
    // The current ship's values the shipyard and harbour records mirror:
    // its sailors, its durability and a third 16-bit value.
    WORD wShipSailors = 0;
    WORD wShipDurability = 0;
    WORD wShipMirror = 0;
    // Further values of the ship records: the repair record's 16-bit value,
    // the current-ship record's 16-bit value, the departure record's three
    // 16-bit values and its two 32-bit values.
    WORD wShipRecord[5] = {0, 0, 0, 0, 0};
    DWORD dwShipRecord[2] = {0, 0};

    // ---- Look, skills, texts -----------------------------------------------------
    SCharaLookEntry body[CHARA_LOOK_BODY];
    SCharaLookEntry worn[CHARA_LOOK_WORN];
    SCharaPlaceShape place;
    SCharaSkillSlot skillSlot[3];
    SCharaHudValues hud;
    SCharaPlateValues plate;
    // Skills marked for attention, each once, in the order marked.
    std::vector<WORD> attention;
    // Appeal flags: bit 0 appeal on, bit 7 a comment to fetch.
    BYTE byAppealFlags = 0;
    CString strComment;
    CString strAppeal;
};
