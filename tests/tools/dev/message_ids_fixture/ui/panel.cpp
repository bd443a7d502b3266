/*
 * Passes ids to FormatGameMessage in different ways: as literals, through a conditional, a cast, a
 * table, a helper's result, a local and a parameter.
 */
#include "ui/panel.h"

namespace {
constexpr unsigned kQuestion = 702;
const unsigned kRowTexts[] = {710, 711, 712};

unsigned ReplyText(int code)
{
    switch (code) {
    case -1: return 720;
    default: return kQuestion;
    }
}

// A helper whose callers give the ids.
void Line(int style, unsigned id) { FormatGameMessage(id); }
}  // namespace

void Draw(int state, int row, int base)
{
    FormatGameMessage(100);
    FormatGameMessage(state ? 101u : 102);
    FormatGameMessage(static_cast<DWORD>(TEXT_TITLE));
    FormatGameMessage(kRowTexts[row]);
    // Asks for 720 when state is -1, and otherwise for 702.
    FormatGameMessage(ReplyText(state));
    // Both branches below replace the 0, so the call gets 730 or 701.
    DWORD message = 0;
    if (state == 2)
        message = 730;
    else
        message = TEXT_HELP;
    FormatGameMessage(message);
    Line(1, 740);
    Line(2, 100);
    FormatGameMessage(base + 5);
    FormatGameMessage(record.text);
    FormatGameMessage2(100);
    // FormatGameMessage(999) in a comment is no call.
    FormatGameMessage3(DWORD(kQuestion), &state);
}
