// The affairs' cues while the HUD, the characters' plates and effects, the
// ships' sounds and the sound player do not show them yet: each cue is
// dropped. The application registers it on the affair queue; the HUD's own
// cues replace it there, in the one line that registers it.
#pragma once

#include "game/affairs/silentaffaircues.h"

class CNullAffairCues final : public CSilentAffairCues {};
