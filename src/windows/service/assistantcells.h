// Pieces the hired assistant's windows share: the aptitude value and grade
// cells, the purse of the own character and the hover help over a child's
// client draw list.
#pragma once

#include "d3d9/d3d9types.h"
#include "draw2d/rydrawlink.h"
#include "mfc/string.h"
#include "win32/windef.h"

#include <array>
#include <vector>

class CGameCore;
class CRyBaseWindow;

namespace assistantcells {

inline constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
inline constexpr D3DCOLOR kGreyText = 0xFFA6A6A6;
inline constexpr D3DCOLOR kTopGrade = 0xFF80FFFF;
inline constexpr D3DCOLOR kShort = 0xFFFF8080;
inline constexpr D3DCOLOR kBlack = 0xFF000000;
// The icon of assistant position 0; position k is drawn with kFirstPositionIcon + k.
inline constexpr DWORD kFirstPositionIcon = 265;
inline constexpr DWORD kNoValueText = 30101;

// The grade text and its colour of an aptitude (-1 = none).
struct SGrade {
    DWORD text;
    D3DCOLOR colour;
};
SGrade GradeOf(int aptitude);

// The low byte of a value read as a signed byte (0xFF is -1).
inline int SignedByte(DWORD value) { return (value & 0x80) != 0 ? int(value & 0xFF) - 256 : int(value & 0xFF); }

// "%3d" of the aptitude, or text 30101 for -1.
CString AptitudeText(int aptitude);

// The value cell (icon and value) and the grade cell (frame, then the
// grade text with a black shadow at its top-left + (0, 2)), both with the id
// and user value.
void AddAptitudeCells(CRyDrawLink& list, int aptitude, DWORD icon, const RECT& valueCell, const RECT& gradeCell,
                      DWORD id, DWORD user, UINT layer);

// The own character's gold (0 without one).
LONG OwnGold(const CGameCore* core);

// "%d" formatting as a window text.
CString Number(const char* format, int value);

// An assistant's look words as the previews read them: the packed
// appearance bytes, then the five worn item ids from byte 16, each word low
// byte first.
std::array<BYTE, 36> LookBytes(const DWORD (&look)[9]);

}  // namespace assistantcells

namespace assistantcells {

// One skill of an assistant as its lists carry it: id, list flag, state
// and the six values the skill tip shows.
struct SSkill {
    DWORD skillId = 0;
    DWORD listFlag = 0;
    DWORD state = 0;
    // The state the list order reads (the shown state unless the list
    // says otherwise).
    DWORD sortState = 0;
    DWORD values[6] = {0, 0, 0, 0, 0, 0};
};

// The skill's record has category 3 (a skill the table lacks has not).
BOOL HasCategory3(const CGameCore* core, DWORD skillId);
// The order of a skill in the lists: by list flag and state, -1 for an
// unknown flag or state.
int SortClass(const CGameCore* core, DWORD skillId, DWORD listFlag, DWORD state);
// Inserts keeping the list ordered by (sort class of the sort state, skill
// id), after equal keys.
void InsertSorted(std::vector<SSkill>& skills, const SSkill& skill, const CGameCore* core);
// The skill's icon in the cell by state: 1 the still (0, 0, 9999); 2 the
// skill's still, white with category 3, else grey under graphic 206; 3
// grey; 4 white; other states nothing.
void AddSkillIcon(CRyDrawLink& list, const CGameCore* core, DWORD skillId, DWORD state, const RECT& cell, DWORD id,
                  DWORD user, UINT layer);
// Opens the assistant skill tip for the skill under the owner.
void OpenSkillTip(const SSkill& skill, const RECT& screen, const DWORD* owner);
// The skill tip of the window's hovered skill icon (id bit, user value =
// index in the list): a newly hovered icon opens it, leaving the icons
// closes it. The primitive under the cursor, null for none.
const CDrawPrimitive* HoverSkills(const CRyBaseWindow& window, DWORD bit, const std::vector<SSkill>& skills,
                                  const CDrawPrimitive*& hovered);

}  // namespace assistantcells
