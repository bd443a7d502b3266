// The event manager's script commands: the dispatch of methods 0 to 181,
// the text commands (messages, pop-ups, choices, cut-ins, notice lines), the
// stage commands (pictures, curtain, filter, blocks, waits) and the world
// commands (music and sounds, camera, characters, server requests, the own
// character's values and affairs); and the tables they use.

#include <algorithm>
#include <array>
#include <cstring>

#include "data/datacontext.h"
#include "data/eventstop.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/fontmanager.h"
#include "events/eventcommands.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/worldconv.h"
#include "settings/options.h"

// ---------------------------------------------------------------------------
// Arguments

const VARIANT* CEvArgs::At(int index) const { return index >= 0 && index < m_nCount ? &m_pValues[index] : nullptr; }

// Takes 32-bit and 16-bit integers and widens the short. A missing index or another type returns
// FALSE and leaves *out untouched, so a default the caller has set there survives.
BOOL CEvArgs::Int(int index, LONG* out) const
{
    const VARIANT* v = At(index);
    if (!v) return FALSE;
    if (v->vt == VT_I4)
        *out = v->lVal;
    else if (v->vt == VT_I2)
        *out = v->iVal;
    else
        return FALSE;
    return TRUE;
}

// Only a single-precision float passes; nothing is converted, so a script that gives the integer 2
// where 2.0 is wanted fails here.
BOOL CEvArgs::Real(int index, float* out) const
{
    const VARIANT* v = At(index);
    if (!v || v->vt != VT_R4) return FALSE;
    *out = v->fltVal;
    return TRUE;
}

BOOL CEvArgs::Text(int index, std::u16string* out) const
{
    const VARIANT* v = At(index);
    if (!v || v->vt != VT_BSTR) return FALSE;
    // A null BSTR stands for an empty string and becomes empty text, which is a success and not a
    // missing argument. The copy goes by the pointer, so it ends at the first null character.
    out->assign(v->bstrVal ? v->bstrVal : u"");
    return TRUE;
}

// ---------------------------------------------------------------------------
// Texts

namespace {

void ReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to)
{
    // The search goes on behind the inserted text. A replacement that contains the searched string
    // is therefore not expanded again, and the loop ends. The searched string must not be empty.
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

// Turns the escapes that scripts write as a backslash and a letter into real control characters,
// then puts the five names in place of their marks. The marks come last, so a backslash sequence
// inside a name stays as it is.
std::u16string ExpandEventText(const std::u16string& text, const SEvTextNames& names)
{
    std::u16string out = text;
    // The pair must go before the single escapes. Done later, each half would give its own line
    // break and "a\r\nb" would show an empty line between a and b.
    ReplaceAll(out, u"\\r\\n", u"\n");
    ReplaceAll(out, u"\\n", u"\n");
    ReplaceAll(out, u"\\r", u"\n");
    ReplaceAll(out, u"\\f", u"\f");
    static const char16_t* const kMarks[5] = {u"$%1$s", u"$%2$s", u"$%3$s", u"$%4$s", u"$%5$s"};
    for (int i = 0; i < 5; ++i) ReplaceAll(out, kMarks[i], names.names[i]);
    return out;
}

// Cuts at the first line break, which goes to neither part: "Ann\nHello\nthere" gives the name
// "Ann" and the body "Hello\nthere". A text that begins with a break gives an empty name and still
// TRUE.
BOOL SplitEventName(const std::u16string& text, std::u16string* name, std::u16string* body)
{
    const std::size_t end = text.find(u'\n');
    if (end == std::u16string::npos) {
        // Without a break the whole text is body. The name is cleared so that nothing from an
        // earlier use remains in it.
        name->clear();
        *body = text;
        return FALSE;
    }
    *name = text.substr(0, end);
    *body = text.substr(end + 1);
    return TRUE;
}

// The area for a message, in zone coordinates. Position 0 is the wide one, from 80 to 720; 1 to 5
// are 320 wide and go from left to right, for example 3 from 240 to 560. Another position gives an
// empty rectangle.
RECT GetEventMessageRect(LONG position)
{
    static constexpr LONG kLeft[6] = {80, 16, 32, 240, 448, 456};
    if (position < 0 || position > 5) return RECT{0, 0, 0, 0};
    const LONG width = position == 0 ? 640 : 320;
    return RECT{kLeft[position], 348, kLeft[position] + width, 348 + 70};
}

// Fits a box of the measured width into the area and keeps its top and bottom. Position 1 leans
// left and position 5 leans right; the rest, with the -1 of a plain message, are centred: 80 to
// 720 with width 200 gives 300 to 500.
RECT LayOutEventMessage(LONG position, const RECT& rect, LONG width)
{
    if (position > 5) return RECT{0, 0, 0, 0};
    RECT box = rect;
    const LONG l = rect.left, r = rect.right;
    if (position == 1) {
        // The box sits 32 left of the centre as long as it fits so. Area 16 to 336 with width 200
        // gives 44 to 244. From width 256 on, the left edge stays at 16 and the box grows to the
        // right; both formulas give 16 at 256, so the box does not jump.
        if (width < r - l - 64) {
            box.left = (l + r - width - 64) / 2;
            box.right = box.left + width;
        } else {
            box.right = l + width;
        }
    } else if (position == 5) {
        // The counterpart on the right, 40 beyond the centre. Area 456 to 776 with width 200 gives
        // 556 to 756. From width 240 on, the right edge stays at 776 and the box grows to the
        // left; both formulas give a left edge of 536 at 240.
        if (width < r - l - 80) {
            box.left = (l + r - width + 80) / 2;
            box.right = box.left + width;
        } else {
            box.left = r - width;
        }
    } else {
        box.left = (l + r - width) / 2;
        box.right = box.left + width;
    }
    return box;
}

// Copies a preset's loop flag and its frame pairs into the animation. It removes no frames that
// are already there, so callers pass a new CEvAnimation.
BOOL BuildEventAnimation(LONG preset, CEvAnimation* animation)
{
    struct SPreset {
        BOOL loop;
        std::initializer_list<std::array<LONG, 2>> frames;
    };
    static const SPreset kPresets[12] = {
        {TRUE, {{0, 600}, {1, 1000}}},
        {FALSE, {{19, 1000}, {20, 600}, {21, 1000}}},
        {TRUE, {{22, 600}, {23, 1000}, {22, 300}, {24, 100}, {25, 100}, {26, 100}, {27, 100}, {28, 1000}}},
        {TRUE, {{0, 600}, {2, 600}, {3, 100}, {4, 100}, {5, 100}, {6, 100}}},
        {TRUE, {{0, 600}, {2, 600}, {11, 100}, {12, 100}, {13, 100}, {14, 100}}},
        {FALSE, {{29, 1000}, {30, 600}, {31, 1000}}},
        {FALSE, {{32, 0}}},
        {TRUE, {{33, 600}, {34, 600}}},
        {TRUE, {{35, 600}, {36, 600}}},
        {TRUE, {{38, 1000}, {37, 600}, {39, 1000}, {40, 200}, {41, 200}, {42, 1000}}},
        {TRUE, {{43, 600}, {44, 200}, {45, 200}, {46, 200}, {47, 1000}}},
        {TRUE, {{48, 1000}, {49, 600}, {50, 300}, {51, 600}, {52, 300}, {53, 1000}}},
    };
    // An unknown preset adds no frames. The callers in this file do not look at the FALSE and show
    // their window with the animation as it is.
    if (preset < 0 || preset >= 12) {
        animation->SetLoop(FALSE);
        return FALSE;
    }
    const SPreset& p = kPresets[preset];
    animation->SetLoop(p.loop);
    for (const auto& frame : p.frames) animation->AddFrame(frame[0], frame[1]);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Timing and places

LONG GetEventFadeTime(LONG code)
{
    // -1 marks an unknown code, because 0 is a valid time (at once). The commands test for a value
    // below 0 and turn it into E_FAIL.
    static constexpr LONG kTimes[4] = {0, 300, 600, 900};
    return code >= 0 && code < 4 ? kTimes[code] : -1;
}

LONG GetEventMoveTime(LONG code)
{
    // Not the same order as the fade times: code 1 is 600 here and 300 there, code 2 the other way
    // round. The two tables cannot stand in for each other.
    static constexpr LONG kTimes[4] = {0, 600, 300, 900};
    return code >= 0 && code < 4 ? kTimes[code] : -1;
}

// Backgrounds know only two modes, at once and 600 ms; codes 2 and 3, which are valid for the
// other pictures, give -1 here.
LONG GetEventBackgroundTime(LONG mode) { return mode == 0 ? 0 : (mode == 1 ? 600 : -1); }

// Finds the corner of a background from its place number. The zone's corner counts only on an axis
// whose code is 0; the other codes tie the picture to the stage's size, given as width and height.
POINT GetEventBackgroundPoint(LONG position, POINT zone, LONG width, LONG height)
{
    // {x, y, code}: the code's low four bits choose x (0 Z.x + x, 1 0, 2 -512,
    // 3 W - 512, 4 W), bits 4 to 7 choose y (0 Z.y + y, 1 0, 2 -256,
    // 3 H - 256, 4 H).
    struct SRow {
        LONG x, y;
        WORD code;
    };
    // A row's x or y is used only when its part of the code is 0. Place 2 has code 0x03: x is
    // width - 512, which is 288 on a stage 800 wide, and y is zone.y + 40.
    static constexpr SRow kRows[9] = {
        {144, 40, 0x00}, {0, 40, 0x01}, {0, 40, 0x03},  {144, 0, 0x10}, {144, 0, 0x30},
        {0, 40, 0x02},   {0, 40, 0x04}, {144, 0, 0x20}, {144, 0, 0x40},
    };
    // {0, 0} is also a possible place, so a caller cannot tell an unknown position from a real one
    // by the result.
    if (position < 0 || position >= 9) return POINT{0, 0};
    const SRow& row = kRows[position];
    POINT p{0, 0};
    switch (row.code & 0x0F) {
    case 0: p.x = zone.x + row.x; break;
    case 2: p.x = -512; break;
    case 3: p.x = width - 512; break;
    case 4: p.x = width; break;
    default: p.x = 0; break;
    }
    switch ((row.code >> 4) & 0x0F) {
    case 0: p.y = zone.y + row.y; break;
    case 2: p.y = -256; break;
    case 3: p.y = height - 256; break;
    case 4: p.y = height; break;
    default: p.y = 0; break;
    }
    return p;
}

namespace {
// The grid for characters, five columns by three rows, relative to the zone's corner. The column
// distances are uneven, so a place cannot be computed from a step width.
constexpr LONG kColumns[5] = {16, 64, 272, 480, 528};
constexpr LONG kRows[3] = {-24, 104, 232};
}  // namespace

// Places run row by row: place 7 is column 2 and row 1, which is {272, 104} for a zone at {0, 0}.
// GetEventSpeakerPosition relies on this numbering.
POINT GetEventCharacterPoint(LONG position, POINT zone)
{
    if (position < 0 || position >= 15) return POINT{0, 0};
    return POINT{zone.x + kColumns[position % 5], zone.y + kRows[position / 5]};
}

// The 16 places around the stage from which a character comes in or to which it leaves. The free
// coordinate is borrowed from the character grid, so that a slide between an edge and a grid place
// can run straight. Code 7 with a zone at {0, 0} is {-256, 104}, level with the middle row.
POINT GetEventEdgePoint(LONG code, POINT zone, LONG width, LONG height)
{
    const auto p = [&](LONG k) { return GetEventCharacterPoint(k, zone); };
    switch (code) {
    case 0: return POINT{-256, -384};
    case 1: return POINT{p(0).x, -384};
    case 2: return POINT{p(2).x, -384};
    case 3: return POINT{p(4).x, -384};
    case 4: return POINT{width, -384};
    case 5: return POINT{-256, p(0).y};
    case 6: return POINT{width, p(0).y};
    case 7: return POINT{-256, p(5).y};
    case 8: return POINT{width, p(5).y};
    case 9: return POINT{-256, p(10).y};
    case 10: return POINT{width, p(10).y};
    case 11: return POINT{-256, height};
    // The bottom row borrows columns 1, 2 and 3, while the top row (codes 1 to 3) borrows columns
    // 0, 2 and 4. The codes above and below are therefore not in line.
    case 12: return POINT{p(1).x, height};
    case 13: return POINT{p(2).x, height};
    case 14: return POINT{p(3).x, height};
    case 15: return POINT{width, height};
    default: return POINT{0, 0};
    }
}

// The way back from a picture's corner to its grid column, as the message positions 1 to 5. A
// corner at {272, 104} with a zone at {0, 0} is place 7 and gives 3.
LONG GetEventSpeakerPosition(POINT corner, POINT zone)
{
    for (LONG k = 0; k < 15; ++k) {
        const POINT p = GetEventCharacterPoint(k, zone);
        // Both coordinates must match exactly. A character put at free coordinates off the grid
        // matches no place and gives 0, the wide centred message.
        if (p.x == corner.x && p.y == corner.y) return k % 5 + 1;
    }
    return 0;
}

BOOL GetEventFilterColour(LONG code, D3DCOLOR* colour)
{
    // The top byte is the opacity: 0x40 lets most of the picture through, 0xFF covers it and 0x00
    // shows nothing.
    static constexpr D3DCOLOR kColours[4] = {0x40000000, 0xFF000000, 0x40F0C891, 0x00000000};
    // *colour is left alone on an unknown code. RunScreenCommand then sets no colour, and the
    // window fades with the one it has.
    if (code < 0 || code >= 4) return FALSE;
    *colour = kColours[code];
    return TRUE;
}

BOOL GetEventCurtainColour(LONG code, D3DCOLOR* colour)
{
    if (code != 0 && code != 1) return FALSE;
    *colour = code == 0 ? 0xFF000000 : 0xFFFFFFFF;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Music, sounds and facing

LONG GetEventMusicNumber(LONG number) { return number >= 0 && number <= 34 ? number : 0; }

float GetEventMusicVolume(LONG code)
{
    // Quarter steps from full to silent. A code outside the table plays at full volume and does
    // not fail the command.
    static constexpr float kVolumes[5] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    return code >= 0 && code < 5 ? kVolumes[code] : 1.0f;
}

// Turns the script's running number into a sound id. Within a run the ids follow each other, so 43
// is 0xD04 + 1 = 0xD05. The runs join without gaps from 0 to 120; a number outside them gives
// 0xFFFF.
WORD GetEventSoundId(LONG number)
{
    struct SRun {
        LONG first, last;
        WORD id;
    };
    static constexpr SRun kRuns[] = {
        {0, 24, 0x600},  {25, 30, 0x800}, {31, 41, 0x903}, {42, 44, 0xD04},  {45, 45, 0xD0B},
        {46, 49, 0xD0D}, {50, 51, 0xB00}, {52, 56, 0xB03}, {57, 120, 0xC00},
    };
    for (const SRun& run : kRuns)
        if (number >= run.first && number <= run.last) return static_cast<WORD>(run.id + (number - run.first));
    return 0xFFFF;
}

// Codes 2 to 9 are eight fixed directions in the ground plane, 45 degrees apart. Codes 0 and 1 are
// missing because method 155 handles them itself. The factor r, the root of one half, gives the
// diagonals the same length 1 as the straight ones.
BOOL GetEventFacing(LONG code, float direction[4])
{
    constexpr float r = 0.70710677f;
    static constexpr float kDirections[8][3] = {
        {0, 0, -1}, {r, 0, -r}, {1, 0, 0}, {r, 0, r}, {0, 0, 1}, {-r, 0, r}, {-1, 0, 0}, {-r, 0, -r},
    };
    if (code < 2 || code > 9) return FALSE;
    for (int i = 0; i < 3; ++i) direction[i] = kDirections[code - 2][i];
    direction[3] = 0.0f;
    return TRUE;
}

// Looks a method up among the server requests and gives its subtype and the number of values it
// takes from the script. RunCommand uses it only to learn whether the method is a request;
// RunRequest asks again for the numbers.
BOOL GetEventRequest(LONG method, int* subtype, int* values)
{
    struct SRequest {
        LONG method;
        int subtype;
        int values;
    };
    // 160 and 161 share subtype 11 and take no argument, because RunRequest derives their value
    // from the method number.
    static constexpr SRequest kRequests[] = {
        {151, 2, 1},  {160, 11, 0}, {161, 11, 0}, {162, 12, 1}, {163, 13, 1}, {164, 14, 0},
        {165, 19, 1}, {166, 15, 1}, {167, 16, 1}, {168, 18, 1}, {169, 20, 1}, {175, 4, 1},
        {176, 5, 1},  {177, 6, 1},  {178, 7, 0},  {179, 8, 2},  {180, 9, 2},  {181, 10, 1},
    };
    for (const SRequest& r : kRequests) {
        if (r.method != method) continue;
        *subtype = r.subtype;
        *values = r.values;
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// The dispatch

namespace {

// Method numbers of the families.
constexpr LONG kFirstText = 23;
// 13 families of 8 variants each fill 23 to 126 exactly (13 * 8 = 104). Another family would run
// into the sound commands, which begin at 127.
constexpr LONG kLastText = 126;
// The order is the numbering of the methods: RunCommand computes the family as (method - 23) / 8.
// The three choices must stay next to each other, since their distance from FAMILY_CHOICE_2 gives
// the number of choices.
enum : int {
    FAMILY_MESSAGE,
    FAMILY_MESSAGE_SPEAKER,
    FAMILY_MESSAGE_AT,
    FAMILY_POPUP,
    FAMILY_POPUP_PICTURE,
    FAMILY_POPUP_ANIMATION,
    FAMILY_CHOICE_2,
    FAMILY_CHOICE_3,
    FAMILY_CHOICE_4,
    FAMILY_CUTIN,
    FAMILY_CUTIN_BODY,
    FAMILY_CUTIN_ANIMATION,
    FAMILY_NOTICE,
};
// The message id's table of variants 2 to 7.
constexpr int kVariantTables[6] = {2, 6, 1, 3, 4, 5};
// The result notice line's first sound.
constexpr WORD kNoticeSound = 1541;
// The camera's swing to the default view.
constexpr float kOrbitPitch = -0.5235988f;
constexpr float kOrbitDistance = 800.0f;
// The script's music fades out over this time when it stops it.
constexpr DWORD kMusicFadeMs = 1500;
// Window effects of the stage commands.
constexpr LONG kShakeMs = 600;
constexpr LONG kFlashMs = 600;
constexpr LONG kFlashInterval = 30;
constexpr LONG kContrastMs = 200;

// The test also keeps negative values out of the conversion, which is undefined for an unsigned
// target. Fractions of a millisecond are cut off: 0.25 gives 250.
DWORD SecondsToMs(float seconds) { return seconds > 0.0f ? static_cast<DWORD>(seconds * 1000.0f) : 0; }

// Asks the current data context at each call and keeps nothing. The result can be null, and the
// callers then treat the own character as absent.
CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

}  // namespace

// The script's entry into the commands. It checks the method number, wraps the arguments and takes
// care of who owns the result while RunCommand works.
HRESULT CEventManager::Invoke(LONG method, LONG argCount, VARIANT* args, VARIANT* result)
{
    if (method < 0 || method >= kMethodCount) return E_NOTIMPL;
    // The result moves into the command and back: only the value commands
    // write it.
    VARIANT local;
    VariantInit(&local);
    if (result) {
        // A plain copy of a VARIANT does not duplicate a string in it. Emptying the source with
        // VariantInit, which frees nothing, leaves one owner, so that the string is not freed
        // twice.
        local = *result;
        VariantInit(result);
    }
    const HRESULT hr = RunCommand(method, CEvArgs(argCount, args), &local);
    // The content goes back the same way. When the caller wants no result, it must be freed here,
    // or the string that method 157 allocates would leak.
    if (result)
        *result = local;
    else
        VariantClear(&local);
    return hr;
}

// Sorts a method into its group by number ranges, then by the request table; what is left goes to
// the switch and at last to RunScreenCommand, which also answers unknown numbers with E_NOTIMPL.
HRESULT CEventManager::RunCommand(LONG method, const CEvArgs& args, VARIANT* result)
{
    // No lower bound is needed, since Invoke has already turned negative numbers away.
    if (method <= 22) return RunPictureCommand(method, args);
    // Quotient and remainder choose the family and the variant. Method 80 is 57 beyond the first:
    // 57 / 8 = 7 is FAMILY_CHOICE_3 and the remainder 1 is the variant.
    if (method >= kFirstText && method <= kLastText)
        return RunTextCommand(static_cast<int>((method - kFirstText) / 8), static_cast<int>((method - kFirstText) % 8),
                              args);
    if (method >= 127 && method <= 131) return RunSoundCommand(method, args);
    if (method >= 138 && method <= 140) return RunCameraCommand(method, args);
    if (method >= 152 && method <= 156) return RunCharacterCommand(method, args);
    if (method >= 157 && method <= 159) return ReadOwnValue(method, result);
    if (method >= 170 && method <= 174) return RunOwnAffair(method, args);
    int subtype = 0, values = 0;
    // The two numbers are not used here; the return value alone decides.
    if (GetEventRequest(method, &subtype, &values)) return RunRequest(method, args);
    switch (method) {
    case 135: {
        LONG value = 0;
        if (!args.Int(0, &value)) return E_INVALIDARG;
        SetEndReport(value);
        return S_OK;
    }
    // Show or hide the own character (147, 148) or the others (149, 150);
    // the other flag stays.
    case 147: SetHideFlags(FALSE, m_bHideOthers); return S_OK;
    case 148: SetHideFlags(TRUE, m_bHideOthers); return S_OK;
    case 149: SetHideFlags(m_bHideOwn, FALSE); return S_OK;
    case 150: SetHideFlags(m_bHideOwn, TRUE); return S_OK;
    default: return RunScreenCommand(method, args);
    }
}

// ---------------------------------------------------------------------------
// Text commands

SEvTextNames CEventManager::GetTextNames()
{
    SEvTextNames names;
    const CGameCore* core = Core();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    // Without an own character the names are returned unfilled. From here on core needs no test,
    // because own can only come from it.
    if (!own) return names;
    const auto text = [](const CString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); };
    // The index is the number of the mark less one: $%1$s is the character's name, $%2$s the
    // class, $%3$s and $%4$s the two nations and $%5$s the town. TakeText passes its parameters in
    // the same order.
    names.names[0] = text(own->GetName());
    names.names[1] = text(core->GetCharaClassName(own->m_nCachedValue[1]));
    names.names[2] = text(core->GetNationName(own->m_nCachedValue[5]));
    names.names[3] = text(core->GetNationName(own->m_nCachedValue[6]));
    names.names[4] = text(core->GetTownName(own->m_nCachedValue[7]));
    return names;
}

// Gets a text argument in the form the variant asks for: variant 0 carries the text itself, 1 to 7
// a message id that is formatted with the own character's names. FALSE means a missing or wrongly
// typed argument.
BOOL CEventManager::TakeText(int variant, const CEvArgs& args, int index, std::u16string* text)
{
    if (variant == 0) return args.Text(index, text);
    LONG id = 0;
    if (!args.Int(index, &id)) return FALSE;
    const CGameCore* core = Core();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    // The id is read before this test, so a wrong argument fails even without an own character. A
    // valid one gives empty text and success, and the command goes on with it.
    if (!own) {
        text->clear();
        return TRUE;
    }
    const SEvTextNames names = GetTextNames();
    const CParamString chara(*own);
    const CParamString className(names.names[1].c_str()), nation1(names.names[2].c_str()),
        nation2(names.names[3].c_str()), town(names.names[4].c_str());
    // Variant 1 uses the general message function. The others look in a numbered table through
    // kVariantTables: variant 2 reads table 2, variant 3 table 6 and variant 4 table 1.
    const WCHAR* formatted = variant == 1
                                 ? FormatGameMessage3(DWORD(id), &chara, &className, &nation1, &nation2, &town)
                                 : core->FormatGameMessageFromMap(kVariantTables[variant - 2], DWORD(id), &chara,
                                                                  &className, &nation1, &nation2, &town);
    // A null result of the formatting becomes empty text, so an id that yields nothing does not
    // fail the command.
    text->assign(formatted ? formatted : u"");
    return TRUE;
}

// Goes from the zone's coordinates through those of the screen to those of the window. With a null
// window, such as the parent of a window that has none, the screen coordinates are the result.
POINT CEventManager::FromZone(LONG x, LONG y, const CDxWindow* to)
{
    POINT p{x, y};
    m_zone.ClientToScreen(&p);
    if (to) to->ScreenToClient(&p);
    return p;
}

RECT CEventManager::FromZone(const RECT& rect, const CDxWindow* to)
{
    const POINT a = FromZone(rect.left, rect.top, to);
    const POINT b = FromZone(rect.right, rect.bottom, to);
    return RECT{a.x, a.y, b.x, b.y};
}

// RunCommand's range keeps the family between 0 and 12, so the default branch can only be
// FAMILY_NOTICE.
HRESULT CEventManager::RunTextCommand(int family, int variant, const CEvArgs& args)
{
    switch (family) {
    case FAMILY_MESSAGE:
    case FAMILY_MESSAGE_SPEAKER:
    case FAMILY_MESSAGE_AT: return ShowMessage(family, variant, args);
    case FAMILY_POPUP:
    case FAMILY_POPUP_PICTURE:
    case FAMILY_POPUP_ANIMATION: return ShowPopUp(family, variant, args);
    case FAMILY_CHOICE_2:
    case FAMILY_CHOICE_3:
    case FAMILY_CHOICE_4: return ShowChoice(family - FAMILY_CHOICE_2 + 2, variant, args);
    case FAMILY_CUTIN:
    case FAMILY_CUTIN_BODY:
    case FAMILY_CUTIN_ANIMATION: return ShowCutIn(family, variant, args);
    default: return AddNoticeLine(variant, args);
    }
}

// Reads the arguments, expands the text, splits off the name, finds the position and then fits the
// box to the measured body. The arguments are checked before the window is touched, so a wrong
// call leaves the old message standing.
HRESULT CEventManager::ShowMessage(int family, int variant, const CEvArgs& args)
{
    std::u16string text;
    if (!TakeText(variant, args, 0, &text)) return E_INVALIDARG;
    LONG position = 0;
    if (family == FAMILY_MESSAGE_AT && !args.Int(1, &position)) return E_INVALIDARG;
    text = ExpandEventText(text, GetTextNames());
    std::u16string name, body = text;
    // A plain message keeps its first line in the body, even when it looks like a name; only the
    // other two families are split.
    const BOOL named = family != FAMILY_MESSAGE && SplitEventName(text, &name, &body);
    // The message follows the picture of the speaking character. With no speaker, or a speaker
    // without a window, the position stays 0. The search must not allocate, or asking for a
    // position would occupy a window.
    if (family == FAMILY_MESSAGE_SPEAKER) {
        position = 0;
        if (m_nSpeaker != -1)
            if (CEvPictureWindow* speaker = FindPicture(WINDOW_CHARACTER_1, 4, m_nSpeaker, FALSE))
                position = GetEventSpeakerPosition(speaker->GetPosition(), m_zone.GetPosition());
    }
    m_message.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    const RECT rect = FromZone(GetEventMessageRect(position), &m_message);
    RECT measured{0, 0, 0, 0};
    GetFontManager().MeasureText(body.c_str(), &measured, 0, rect.right - rect.left, 0);
    // The area starts at 0 in the measurement, so measured.right serves as the width. Only the
    // body is measured; a long name does not widen the box.
    const RECT box = LayOutEventMessage(family == FAMILY_MESSAGE ? -1 : position, rect, measured.right);
    m_message.SetText(named ? name.c_str() : nullptr, body.c_str(), box);
    return IsUnlocked();
}

// Sizes the pop-up around a fixed centre to the text and, in the other two families, a picture.
// Those take the picture or preset number first and the text second.
HRESULT CEventManager::ShowPopUp(int family, int variant, const CEvArgs& args)
{
    const int textIndex = family == FAMILY_POPUP ? 0 : 1;
    LONG picture = 0;
    if (family != FAMILY_POPUP && !args.Int(0, &picture)) return E_INVALIDARG;
    std::u16string text;
    if (!TakeText(variant, args, textIndex, &text)) return E_INVALIDARG;
    text = ExpandEventText(text, GetTextNames());
    RECT measured{0, 0, 0, 0};
    GetFontManager().MeasureText(text.c_str(), &measured, 0, 0, 0);
    const LONG tw = measured.right - measured.left, th = measured.bottom - measured.top;
    // A 32 by 32 core around {400, 266} that grows equally to both sides. A text of 200 by 44
    // gives dx 100 and dy 20, and so {284, 230, 516, 302}.
    RECT rect{384, 250, 416, 282};
    LONG dx = 0, dy = 0;
    if (family == FAMILY_POPUP) {
        dx = tw / 2;
        dy = (th - 4) / 2;
    } else {
        // The picture form reserves at least 128 in each direction and 140 more in width. The same
        // text gives dx 170 and dy 64, and so {214, 186, 586, 346}.
        dx = (std::max<LONG>(128, tw) + 140) / 2;
        dy = std::max<LONG>(128, th - 4) / 2;
    }
    rect.left -= dx;
    rect.right += dx;
    rect.top -= dy;
    rect.bottom += dy;
    m_popup.SetWindowRect(FromZone(rect, m_popup.GetParent()));
    if (family == FAMILY_POPUP) {
        m_popup.Show(text.c_str(), 0.0f);
    } else if (family == FAMILY_POPUP_PICTURE) {
        m_popup.ShowPicture(picture, text.c_str(), 0.0f);
    } else {
        CEvAnimation animation;
        // Here the number is a preset of BuildEventAnimation and not a picture.
        BuildEventAnimation(picture, &animation);
        m_popup.ShowAnimation(animation, text.c_str(), 0.0f);
    }
    return IsUnlocked();
}

// The first text stands apart from the choices, and count choices follow it. All are read before
// the window changes. The array's five places are enough for the largest family, with four
// choices.
HRESULT CEventManager::ShowChoice(int count, int variant, const CEvArgs& args)
{
    std::u16string texts[5];
    for (int i = 0; i <= count; ++i)
        if (!TakeText(variant, args, i, &texts[i])) return E_INVALIDARG;
    std::size_t chars = texts[0].size();
    // A choice counts two characters more than its own length, the first text does not. Lengths
    // are in UTF-16 units and not in measured pixels.
    for (int i = 1; i <= count; ++i) chars = std::max(chars, texts[i].size() + 2);
    // Each choice lifts the top by 24 while the bottom stays at 320: two choices start at 192,
    // four at 144.
    RECT rect{272, 240 - 24 * count, 528, 320};
    if (chars > 14) {
        // The growth starts from nothing: 14 characters would give 0, and each one beyond adds 8
        // on both sides. 20 characters give 48, so the window reaches from 224 to 576.
        const LONG grow = static_cast<LONG>(chars) * 8 - 112;
        rect.left -= grow;
        rect.right += grow;
    }
    m_choice.SetWindowRect(FromZone(rect, m_choice.GetParent()));
    if (count == 2)
        m_choice.SetChoices2(texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
    else if (count == 3)
        m_choice.SetChoices3(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str());
    else
        m_choice.SetChoices4(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str());
    return IsUnlocked();
}

HRESULT CEventManager::ShowCutIn(int family, int variant, const CEvArgs& args)
{
    LONG picture = 0;
    float seconds = 0.0f;
    std::u16string text;
    if (!args.Int(0, &picture) || !TakeText(variant, args, 1, &text)) return E_INVALIDARG;
    // The animated form takes no time from the script; it is shown with 0.0 below.
    if (family != FAMILY_CUTIN_ANIMATION && !args.Real(2, &seconds)) return E_INVALIDARG;
    text = ExpandEventText(text, GetTextNames());
    const LONG height = family == FAMILY_CUTIN ? 112 : 160;
    // The window is placed with its bottom edge at 0, so its whole height of 112 or 160 lies above
    // that line before the cut-in starts.
    m_cutIn.SetWindowRect(RECT{0, -height, 464, 0});
    std::u16string name, body;
    const BOOL named = SplitEventName(text, &name, &body);
    // The three forms differ in what becomes of the name line: the first shows it as the name, the
    // second drops it and passes only the body, and the third passes the whole text.
    if (family == FAMILY_CUTIN) {
        m_cutIn.SetCutIn(picture, named ? name.c_str() : nullptr, body.c_str(), seconds);
    } else if (family == FAMILY_CUTIN_BODY) {
        m_cutIn.SetCutInBody(picture, body.c_str(), seconds);
    } else {
        CEvAnimation animation;
        BuildEventAnimation(picture, &animation);
        m_cutIn.SetCutInAnimation(animation, text.c_str(), 0.0f);
    }
    return IsUnlocked();
}

HRESULT CEventManager::AddNoticeLine(int variant, const CEvArgs& args)
{
    std::u16string text;
    if (!TakeText(variant, args, 0, &text)) return E_INVALIDARG;
    // The sound belongs to the sentence that AddSentence has just made, so its result goes
    // straight into SetSound.
    CFlowManager::SetSound(GetFlowManager().AddSentence(text.c_str()), kNoticeSound);
    QueueNoticeLine(text, u"");
    return S_OK;
}

// ---------------------------------------------------------------------------
// Stage commands

CEvPictureWindow* CEventManager::FindPicture(int first, int count, LONG picture, BOOL allocate)
{
    // A window that already has the picture comes first, so showing a picture again reuses its
    // window and does not take up a second one.
    for (int i = first; i < first + count; ++i) {
        auto* window = static_cast<CEvPictureWindow*>(GetWindow(i));
        if (window->GetImage() == picture) return window;
    }
    if (!allocate) return nullptr;
    for (int i = first; i < first + count; ++i) {
        auto* window = static_cast<CEvPictureWindow*>(GetWindow(i));
        // The image -1 marks a free window. When each window of the group holds another picture,
        // the result is null and the command fails.
        if (window->GetImage() != -1) continue;
        window->SetImage(picture);
        return window;
    }
    return nullptr;
}

// Lifts a window just above the highest shown window of its group that now lies over it. The other
// groups are not consulted, and a window that already lies on top is not moved.
void CEventManager::Raise(CEvWindow* window, int first, int count)
{
    CEvWindow* top = nullptr;
    for (int i = first; i < first + count; ++i) {
        CEvWindow* other = GetWindow(i);
        if (other == window || !other->IsShown() || !window->IsBelow(other)) continue;
        // Keeps the highest found so far: a candidate replaces it only when it lies above it.
        if (!top || top->IsBelow(other)) top = other;
    }
    if (top) window->MoveAbove(top);
}

// Makes the stage visible at full opacity without a fade. The picture commands need this, since
// method 146 may have faded the stage out before.
void CEventManager::ShowStageNow()
{
    m_stage.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    m_stage.SetAlpha(255);
}

// Works in two parts. The first translates the method and its arguments into a shape, a place and
// a code; the second finds the window and carries the shape out. A new method usually needs only a
// line in the first part.
HRESULT CEventManager::RunPictureCommand(LONG method, const CEvArgs& args)
{
    // The group: backgrounds (0 to 3), characters (4 to 13), effects (14 to
    // 22); the effect commands share the characters' layout one method on.
    int first = WINDOW_BACKGROUND_1, count = 2;
    LONG op = method;
    if (method >= 4 && method <= 13) {
        first = WINDOW_CHARACTER_1;
        count = 4;
    } else if (method >= 14) {
        first = WINDOW_EFFECT_1;
        count = 2;
        op = method - 10;  // 14..22 as the characters' 4..12
    }
    const BOOL background = method <= 3;
    const BOOL character = first == WINDOW_CHARACTER_1;

    // This must test the method and not op: effect method 22 also has the op 12, but it is a shake
    // with a picture argument.
    if (method == 12) {
        // No character speaks: every shown character brightens together.
        m_nSpeaker = -1;
        BOOL any = FALSE;
        Lock();
        // The call stands left of the ||, so it runs for each shown window. The other way round,
        // the first success would keep the remaining characters from brightening.
        for (int i = WINDOW_CHARACTER_1; i < WINDOW_CHARACTER_1 + 4; ++i)
            if (GetWindow(i)->IsShown()) any = GetWindow(i)->Brighten(kContrastMs, EV_KEY_BRIGHTEN, TRUE) || any;
        Unlock();
        // Nothing to wait for when no character shows.
        return any ? IsUnlocked() : S_OK;
    }

    LONG picture = 0;
    if (!args.Int(0, &picture)) return E_INVALIDARG;
    const POINT zone = m_zone.GetPosition();
    const LONG w = m_stage.GetRect().right - m_stage.GetRect().left;
    const LONG h = m_stage.GetRect().bottom - m_stage.GetRect().top;

    // The commands' shapes: the place argument, then the timing.
    enum EShape { SHOW, HIDE, MOVE, SHAKE, SPEAK, CONTRAST };
    EShape shape = SHOW;
    POINT point{0, 0};
    LONG code = 0;
    // The index of the code argument. It follows the picture and the place: 1 without a place, 2
    // with a place number, 3 with free x and y.
    int timing = 2;
    if (background) {
        static constexpr EShape kShapes[4] = {SHOW, HIDE, MOVE, SHAKE};
        shape = kShapes[method];
        LONG position = 0;
        if (shape == SHOW || shape == MOVE) {
            if (!args.Int(1, &position)) return E_INVALIDARG;
            point = GetEventBackgroundPoint(position, zone, w, h);
        }
        timing = shape == HIDE || shape == SHAKE ? 1 : 2;
    } else {
        switch (op) {
        case 4:
        case 8:
        case 5:
        case 9: {
            LONG place = 0;
            if (!args.Int(1, &place)) return E_INVALIDARG;
            point = op == 4 || op == 8 ? GetEventCharacterPoint(place, zone) : GetEventEdgePoint(place, zone, w, h);
            shape = op <= 5 ? SHOW : MOVE;
            timing = 2;
            break;
        }
        case 6:
        case 10:
            // Free coordinates are used as given; unlike the places of the grid, they do not get
            // the zone's corner added.
            if (!args.Int(1, &point.x) || !args.Int(2, &point.y)) return E_INVALIDARG;
            shape = op == 6 ? SHOW : MOVE;
            timing = 3;
            break;
        case 7:
            shape = HIDE;
            timing = 1;
            break;
        case 11:
            // Methods 11 (character speaks) and 21 (effect contrast).
            shape = character ? SPEAK : CONTRAST;
            timing = 1;
            break;
        default:
            // Methods 13 and 22.
            shape = SHAKE;
            timing = 1;
            break;
        }
    }
    // For a show, hide or move the code chooses the time; for a shake or contrast it chooses which
    // effect runs. A speaking character has none.
    if (shape != SPEAK && !args.Int(timing, &code)) return E_INVALIDARG;

    ShowStageNow();
    // Only a show may take a free window. Hiding, moving or shaking a picture that no window holds
    // ends in E_FAIL.
    CEvPictureWindow* window = FindPicture(first, count, picture, shape == SHOW);
    if (!window) return E_FAIL;
    switch (shape) {
    case SHOW: {
        Raise(window, first, count);
        // The move comes before the fade, or the picture would become visible at the place its
        // window had before.
        window->MoveTo(point.x, point.y);
        const LONG ms = background ? GetEventBackgroundTime(code) : GetEventFadeTime(code);
        if (ms < 0) return E_FAIL;
        window->FadeIn(ms, EV_KEY_FADE_IN, TRUE);
        // The first character shown becomes the speaker when there is none, so a speaker message
        // has a position without method 11. The speaker is kept as a picture number, not as a
        // window.
        if (character && m_nSpeaker == -1) m_nSpeaker = picture;
        return IsUnlocked();
    }
    case HIDE: {
        const LONG ms = background ? GetEventBackgroundTime(code) : GetEventFadeTime(code);
        if (ms < 0) return E_FAIL;
        window->FadeOut(ms, EV_KEY_FADE_OUT, TRUE);
        // Hiding the speaker leaves no speaker, so later speaker messages go to the wide centre
        // and the next character shown takes the role.
        if (character && m_nSpeaker == picture) m_nSpeaker = -1;
        return IsUnlocked();
    }
    case MOVE: {
        Raise(window, first, count);
        const LONG ms = GetEventMoveTime(code);
        if (ms < 0) return E_FAIL;
        window->Slide(point.x, point.y, ms, EV_KEY_SLIDE, TRUE);
        return IsUnlocked();
    }
    case SHAKE:
        // Code 0 moves the picture, code 1 makes it blink; both last a fixed 600 ms.
        if (code == 0)
            window->Shake(kShakeMs, EV_KEY_SHAKE, TRUE);
        else if (code == 1)
            window->Flash(kFlashMs, kFlashInterval, EV_KEY_FLASH, TRUE);
        else
            return E_FAIL;
        return IsUnlocked();
    case CONTRAST:
        if (code == 0)
            window->Brighten(kContrastMs, EV_KEY_BRIGHTEN, TRUE);
        else if (code == 1)
            window->Darken(kContrastMs, EV_KEY_DARKEN, TRUE);
        else
            return E_FAIL;
        return IsUnlocked();
    // Brightens the speaker, darkens the other shown characters and remembers the picture, from
    // which ShowMessage then finds its position.
    case SPEAK:
        m_nSpeaker = picture;
        Raise(window, first, count);
        Lock();
        window->Brighten(kContrastMs, EV_KEY_BRIGHTEN, TRUE);
        for (int i = first; i < first + count; ++i) {
            CEvWindow* other = GetWindow(i);
            if (other != window && other->IsShown()) other->Darken(kContrastMs, EV_KEY_DARKEN, TRUE);
        }
        Unlock();
        return IsUnlocked();
    }
    return E_FAIL;
}

HRESULT CEventManager::RunScreenCommand(LONG method, const CEvArgs& args)
{
    switch (method) {
    case 132: return Lock();
    case 133: return Unlock();
    case 134: {
        float seconds = 0.0f;
        if (!args.Real(0, &seconds)) return E_INVALIDARG;
        m_main.Wait(static_cast<LONG>(SecondsToMs(seconds)), EV_KEY_WAIT, TRUE);
        return IsUnlocked();
    }
    default: break;
    }
    // The colour windows and the panels: a colour code first for the shows
    // of the curtain and the filter, then the timing.
    CEvWindow* window = nullptr;
    BOOL in = FALSE;
    int timing = 0;
    // Sorts the methods into showing and hiding. The two with a colour argument fall through after
    // moving the timing to index 1, so they are shows as well.
    switch (method) {
    case 136:
    case 141: timing = 1; [[fallthrough]];
    case 143:
    case 145: in = TRUE; break;
    case 137:
    case 142:
    case 144:
    case 146: break;
    // The end of the dispatch for numbers that no group knows. It must come before the choice of
    // the window, whose last branch would take such a number for the stage.
    default: return E_NOTIMPL;
    }
    window = method == 136 || method == 137   ? static_cast<CEvWindow*>(&m_curtain)
             : method == 141 || method == 142 ? static_cast<CEvWindow*>(&m_filter)
             : method == 143 || method == 144 ? static_cast<CEvWindow*>(&m_message)
                                              : static_cast<CEvWindow*>(&m_stage);
    LONG colourCode = 0, speed = 0;
    // The colour is read only when there is one. For the other methods argument 0 is already the
    // timing.
    if ((timing == 1 && !args.Int(0, &colourCode)) || !args.Int(timing, &speed)) return E_INVALIDARG;
    if (timing == 1) {
        D3DCOLOR colour = 0;
        // The cast below holds because only the curtain and the filter reach this branch.
        if (method == 136 ? GetEventCurtainColour(colourCode, &colour) : GetEventFilterColour(colourCode, &colour))
            static_cast<CEvColourWindow*>(window)->SetColour(colour);
    }
    const LONG ms = GetEventFadeTime(speed);
    if (ms < 0) return E_FAIL;
    if (in)
        window->FadeIn(ms, EV_KEY_FADE_IN, TRUE);
    else
        window->FadeOut(ms, EV_KEY_FADE_OUT, TRUE);
    return IsUnlocked();
}

// ---------------------------------------------------------------------------
// World commands

HRESULT CEventManager::RunSoundCommand(LONG method, const CEvArgs& args)
{
    CSoundSystem& sound = GetSoundSystem();
    if (method == 128) {
        // -1 means that the script plays no music. The test keeps a second stop, or a stop without
        // a start, from ending music that the script did not start.
        if (m_nEventMusic != -1) {
            m_nEventMusic = -1;
            sound.StopBgm(kMusicFadeMs);
        }
        return S_OK;
    }
    LONG number = 0;
    if (!args.Int(0, &number)) return E_INVALIDARG;
    if (method == 127) {
        LONG volume = 0;
        if (!args.Int(1, &volume)) return E_INVALIDARG;
        // The number is kept as the script gave it, while the sound system gets the checked one,
        // with 0 in place of a number above 34.
        m_nEventMusic = number;
        sound.PlayBgm(static_cast<int>(GetEventMusicNumber(number)), GetEventMusicVolume(volume));
        return S_OK;
    }
    const WORD id = GetEventSoundId(number);
    if (method == 129) {
        sound.PlayEffectEx(id, 0, 0);
        return S_OK;
    }
    if (method == 130) {
        // A sound loops only once. A second request for it changes nothing and succeeds.
        for (const SLoopSe& s : m_loopSounds)
            if (s.sound == id) return S_OK;
        SSoundSlot* slot = AcquireSoundSlot();
        // With no slot to be had, the loop is left out and the script goes on; nothing is entered
        // in the list.
        if (!slot) return S_OK;
        const WORD parameter = static_cast<WORD>(m_loopSounds.size() + 100);
        slot->RequestPlay(id, parameter, 0);
        m_loopSounds.push_back({slot, id, parameter});
        return S_OK;
    }
    // 131: every entry of the sound stops and gives its slot back.
    for (auto it = m_loopSounds.begin(); it != m_loopSounds.end();) {
        if (it->sound != id) {
            ++it;
            continue;
        }
        if (it->slot) {
            it->slot->RequestStop();
            ReleaseSoundSlot(it->slot);
        }
        // The erase gives the next entry, so this path must not step on by itself; the other path
        // does so above.
        it = m_loopSounds.erase(it);
    }
    return S_OK;
}

HRESULT CEventManager::RunCameraCommand(LONG method, const CEvArgs& args)
{
    float values[7] = {};
    // Method 139 has two groups of three values before the time, so its time is argument 6 and its
    // wait flag argument 7. The other two methods have them at 0 and 1.
    const int timeIndex = method == 139 ? 6 : 0;
    for (int i = 0; i <= timeIndex; ++i)
        if (!args.Real(i, &values[i])) return E_INVALIDARG;
    LONG wait = 0;
    if (!args.Int(timeIndex + 1, &wait)) return E_INVALIDARG;
    const DWORD ms = SecondsToMs(values[timeIndex]);
    BOOL moved = FALSE;
    if (method == 138)
        moved = m_pHost->OrbitEventCamera(kOrbitPitch, kOrbitDistance, ms);
    else if (method == 139)
        moved = m_pHost->MoveEventCamera(&values[0], &values[3], ms);
    else
        moved = m_pHost->RestoreEventCamera(ms);
    if (!moved) return E_FAIL;
    if (!wait) return S_OK;
    const CGameCore* core = Core();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    // The wait is tied to the own character's id, or to 0 without one. S_FALSE in place of S_OK
    // tells this outcome from a command that is over at once.
    SetWorldWait(WAIT_CAMERA, own ? own->GetId() : 0);
    return S_FALSE;
}

CCoreCharacter* CEventManager::FindEventCharacter(LONG number)
{
    CGameCore* core = Core();
    if (!core) return nullptr;
    // Both the event mark and the number must fit, so a character without the mark is passed over
    // even if its number is equal. The first match in the list's order wins.
    for (const auto& [id, character] : core->GetCharacterList())
        if (character && character->HasEventMark() && character->GetEventNumber() == number) return character;
    return nullptr;
}

HRESULT CEventManager::RunCharacterCommand(LONG method, const CEvArgs& args)
{
    LONG number = 0;
    if (!args.Int(0, &number)) return E_INVALIDARG;
    // The values after the number and the wait flag last.
    LONG values[3] = {};
    // 152 takes only the number; 153 to 155 a value and the wait flag; 156 the stop, the hurry
    // flag and the wait flag.
    const int count = method == 152 ? 0 : (method == 156 ? 3 : 2);
    for (int i = 0; i < count; ++i)
        if (!args.Int(i + 1, &values[i])) return E_INVALIDARG;
    CCoreCharacter* character = FindEventCharacter(number);
    if (!character) return E_FAIL;
    // The id is read first, because the removal in 152 works by id and the pointer is not used
    // after it. Core needs no test here, since the character was found through it.
    const int id = character->GetId();
    CGameCore* core = Core();
    int wait = WAIT_NONE;
    // The flag is the last value read. The condition keeps the index from becoming -1 for method
    // 152, which has no values.
    LONG waitFlag = values[count - 1 < 0 ? 0 : count - 1];
    switch (method) {
    case 152:
        core->DetachCharacterModels(id);
        core->RemoveCharacter(id);
        return S_OK;
    case 153:
        character->SetEventMotion(static_cast<int>(values[0]));
        wait = WAIT_MOTION;
        break;
    case 154:
        character->SetActionCode(static_cast<int>(values[0]));
        wait = WAIT_ACTION;
        break;
    case 155: {
        float direction[4];
        // 0 and 1 are handled here, 2 to 9 by GetEventFacing, for example 4 as the direction {1,
        // 0, 0}.
        if (values[0] == 0)
            character->FaceFront();
        else if (values[0] == 1)
            character->FaceOwnCharacter();
        else if (GetEventFacing(values[0], direction))
            character->FaceDirection(direction);
        wait = WAIT_TURN;
        break;
    }
    default: {
        const CDataEventBusStop* stop = nullptr;
        // The stop is looked up by its number together with the current area. Without one the
        // command fails before the character moves.
        if (FAILED(FindEventStop(core->GetEventBusStops(), DWORD(values[0]), m_pHost->GetCurrentAreaId(), &stop)) ||
            !stop)
            return E_FAIL;
        float position[4];
        GetEventStopPosition(*stop, position);
        D3DXVECTOR4 direction;
        AngleToDirection(&direction, stop->GetDirectionByte());
        const float facing[4] = {direction.x, direction.y, direction.z, direction.w};
        character->MoveTo(position, facing, EVENT_STOP_WALK_SPEED, 1);
        // Comes after MoveTo, so that it acts on the walk just begun.
        if (values[1]) character->HurryWalk();
        waitFlag = values[2];
        wait = WAIT_WALK;
        break;
    }
    }
    if (!waitFlag) return S_OK;
    SetWorldWait(wait, id);
    return S_FALSE;
}

HRESULT CEventManager::RunRequest(LONG method, const CEvArgs& args)
{
    int subtype = 0, count = 0;
    GetEventRequest(method, &subtype, &count);
    LONG values[2] = {0, 0};
    if (method == 160 || method == 161) {
        // 21/11 with the value the method names.
        values[0] = method - 160;
    } else {
        for (int i = 0; i < count; ++i)
            if (!args.Int(i, &values[i])) return E_INVALIDARG;
    }
    // Both values are sent in each case; those the script does not give are 0. A result of -1
    // means the request failed, and the script then gets E_FAIL.
    if (m_pHost->SendEventRequest(subtype, DWORD(values[0]), DWORD(values[1])) == -1) return E_FAIL;
    return S_FALSE;
}

HRESULT CEventManager::RunOwnAffair(LONG method, const CEvArgs& args)
{
    // The number of arguments for methods 170 to 174, which become the affairs 293 to 297.
    static constexpr int kCounts[5] = {2, 2, 1, 3, 1};
    const int index = static_cast<int>(method - 170);
    LONG values[3] = {};
    for (int i = 0; i < kCounts[index]; ++i)
        if (!args.Int(i, &values[i])) return E_INVALIDARG;
    // The parameter blocks: 293 {32, 16}, 294 {16, 16}, 295 {32}, 296
    // {32, 16, 16}, 297 {32} bits.
    BYTE block[8] = {};
    DWORD length = 0;
    // Appends a value with its lowest byte first: 0x0102 in two bytes becomes 02 01. A 16-bit
    // field keeps only the lower half of the script's value.
    const auto put = [&](LONG value, DWORD bytes) {
        const DWORD v = DWORD(value);
        for (DWORD i = 0; i < bytes; ++i) block[length++] = BYTE(v >> (8 * i));
    };
    switch (index) {
    case 0: put(values[0], 4), put(values[1], 2); break;
    case 1: put(values[0], 2), put(values[1], 2); break;
    // The longest block: 4 + 2 + 2 bytes fill the eight bytes exactly. A further field would need
    // a larger block.
    case 3: put(values[0], 4), put(values[1], 2), put(values[2], 2); break;
    default: put(values[0], 4); break;
    }
    CGameCore* core = Core();
    CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    DispatchAffair(own, static_cast<WORD>(293 + index), block, length);
    SetWorldWait(WAIT_AFFAIR, own ? own->GetId() : 0);
    return S_FALSE;
}

HRESULT CEventManager::ReadOwnValue(LONG method, VARIANT* result)
{
    const CGameCore* core = Core();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    // Frees what the variant held before the type is overwritten, or an old string would be lost.
    VariantClear(result);
    if (method == 157) {
        const CString name = own ? own->GetName() : CString();
        // Allocates a new string that passes to the caller with the result. An empty name also
        // gives a string, so null can only mean that memory ran out.
        result->bstrVal = SysAllocStringLen(name.GetString(), UINT(name.GetLength()));
        if (result->bstrVal) {
            result->vt = VT_BSTR;
        } else {
            result->vt = VT_ERROR;
            result->scode = E_OUTOFMEMORY;
        }
        return S_OK;
    }
    result->vt = VT_I4;
    result->lVal = !own ? 0 : (method == 158 ? own->GetMoney() : LONG(own->m_values.wSkillValue));
    return S_OK;
}

// ---------------------------------------------------------------------------
// Properties

HRESULT CEventManager::GetProperty(LONG property, VARIANT* value)
{
    // The property number is checked before the pointer, so an unknown property gives E_NOTIMPL
    // even with a null value.
    if (property < 0 || property > 4) return E_NOTIMPL;
    if (!value) return E_INVALIDARG;
    const CGameCore* core = Core();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    LONG v = 0;
    if (own) {
        switch (property) {
        case 0: v = own->GetFormFlag(); break;
        case 1: v = own->m_values.byBaseCode; break;
        case 2: v = own->m_nCachedValue[0]; break;
        case 3: v = own->m_nCachedValue[1]; break;
        // Property 4 is the sum of three cached values; the others each hand on one value. Without
        // an own character the result is 0 and still a success.
        default: v = own->m_nCachedValue[2] + own->m_nCachedValue[3] + own->m_nCachedValue[4]; break;
        }
    }
    // VariantClear looks at the old content, so the caller must pass an initialised variant.
    VariantClear(value);
    value->vt = VT_I4;
    value->lVal = v;
    return S_OK;
}

// The properties can only be read; an attempt to set one is refused whatever its number.
HRESULT CEventManager::SetProperty(LONG, const VARIANT*) { return E_NOTIMPL; }
