// The tables and rules of the event manager's script commands (class 0):
// the arguments as the commands read them, the text expansion, the message
// box layout, the animation presets, the timing codes, the stage's position
// tables, the music and sound tables and the facing codes. The commands
// themselves are members of the event manager (events/eventmanager.h).
#pragma once

#include <string>

#include "events/evwindows.h"
#include "win32/oleauto.h"
#include "win32/windef.h"

// The arguments of one call, read by position. A position past the count or
// a value of another type reads nothing: the command then answers
// E_INVALIDARG and does nothing.
class CEvArgs {
public:
    CEvArgs(LONG count, const VARIANT* values) : m_nCount(values ? count : 0), m_pValues(values) {}

    // An integer (32- or 16-bit).
    BOOL Int(int index, LONG* out) const;
    // A real (32-bit).
    BOOL Real(int index, float* out) const;
    // A text (a string value; a null string is the empty text).
    BOOL Text(int index, std::u16string* out) const;

private:
    const VARIANT* At(int index) const;

    LONG m_nCount;
    const VARIANT* m_pValues;
};

// The names the event texts put in for "$%1$s" to "$%5$s": the own
// character, the class of event parameter 1, the nations of event parameters
// 5 and 6, the town of event parameter 7.
struct SEvTextNames {
    std::u16string names[5];
};

// The escapes (backslash r backslash n, backslash n, backslash r as line
// ends, backslash f as a form feed), then the five names.
std::u16string ExpandEventText(const std::u16string& text, const SEvTextNames& names);
// The speaker's name before the first line end and the body after it; no
// line end: no name and the whole text. FALSE when there is no name.
BOOL SplitEventName(const std::u16string& text, std::u16string* name, std::u16string* body);

// The rectangle of a message position 0..5 in the zone's client coordinates;
// an empty rectangle for another position.
RECT GetEventMessageRect(LONG position);
// The box of a body of the measured width in a rectangle (already in the
// message window's coordinates): position -1 is the centred message. Only
// left and right change; a position above 5 gives an empty rectangle.
RECT LayOutEventMessage(LONG position, const RECT& rect, LONG width);

// The frames of an animation preset 0..11; FALSE (and no frames) for any
// other preset.
BOOL BuildEventAnimation(LONG preset, CEvAnimation* animation);

// The timing codes: fade and move times in ms; -1 for a code outside the
// table. The background's mode: 0 at once, 1 600 ms.
LONG GetEventFadeTime(LONG code);
LONG GetEventMoveTime(LONG code);
LONG GetEventBackgroundTime(LONG mode);

// The stage's places, in the stage's client coordinates: zone is the zone's
// top-left corner there, width and height the stage's size.
POINT GetEventBackgroundPoint(LONG position, POINT zone, LONG width, LONG height);
POINT GetEventCharacterPoint(LONG position, POINT zone);
POINT GetEventEdgePoint(LONG code, POINT zone, LONG width, LONG height);
// The message position of a character window's corner (the columns of the
// character positions), 0 for none.
LONG GetEventSpeakerPosition(POINT corner, POINT zone);

// The filter's and the curtain's colours by code; FALSE leaves the colour.
BOOL GetEventFilterColour(LONG code, D3DCOLOR* colour);
BOOL GetEventCurtainColour(LONG code, D3DCOLOR* colour);

// The music of a script's music number (0 to 34 themselves, others 0) and
// the volume of a volume code; the sound id of a script's sound number
// (0xFFFF for none).
LONG GetEventMusicNumber(LONG number);
float GetEventMusicVolume(LONG code);
WORD GetEventSoundId(LONG number);

// The direction of a facing code 2..9; FALSE for another code.
BOOL GetEventFacing(LONG code, float direction[4]);

// The subtype of category 21 an event request method sends and the number of
// values it carries; FALSE for a method that is no request.
BOOL GetEventRequest(LONG method, int* subtype, int* values);
