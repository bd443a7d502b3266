// The two screen-wide draw lists the frame draws over every window: the
// tooltip (one plain text box beside a rectangle of the screen, asked for
// again in every frame it stays) and the input-method indicator (the name of
// the active input method in the bottom-right corner of the screen). Both
// lie over the window system's screen area with origin (0, 0), so their
// local, client and screen coordinates coincide, and both are registered
// with the restore manager while they exist.
#pragma once

#include "draw2d/rydrawlink.h"
#include "win32/windef.h"

// The window system's screen area.
RECT GetDesktopRect();

// ---- Tooltip -------------------------------------------------------------------
// Places the tooltip of this frame for an anchor rectangle (screen
// coordinates): below the anchor, above it when there is no room below,
// moved left to stay inside the screen. Replaces a tooltip placed earlier in
// the frame. 1 when it placed one; 0 without a list or for a null or empty
// text (an earlier tooltip is gone all the same).
int ShowTooltip(const RECT& anchor, const WCHAR* text);
// After Present: the list takes the screen area and is emptied; made when
// there is none.
void StepTooltipOverlay();
// Device start-up: a new list.
void ResetTooltipOverlay();
void DrawTooltipOverlay(C3DDevice& device);
void DestroyTooltipOverlay();
CRyDrawLink* GetTooltipOverlay();

// ---- Input-method indicator ------------------------------------------------------
// Device start-up: a new list.
void InitImeIndicator();
// End of the frame step: the list is made, or resized and emptied.
void CreateImeIndicator();
// Before the lists update: the box and the input method's name, when the
// client shows the indicator (client flag 0x40) and the input method is open.
void UpdateImeIndicator();
// After the windows: the list, when the client shows the indicator; what
// the draw answers, else 0.
int DrawImeIndicator(C3DDevice& device);
void DestroyImeIndicator();
// Empties the list; answers it (null without one).
CRyDrawLink* ClearImeIndicator();
CRyDrawLink* GetImeIndicator();
// -1 when the main window's input method is closed or its conversion status
// cannot be read; otherwise its conversion mode.
int GetImeConversionMode();
