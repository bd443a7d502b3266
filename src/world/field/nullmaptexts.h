// The world map's texts while the map holds no key texts yet: none is
// found, so an affair that quotes one shows nothing. The application
// registers it on the affair queue; the map's own texts replace it there,
// in the one line that registers it.
#pragma once

#include "game/affairs/affairoutlets.h"

class CNullMapTexts final : public IAffairMapTexts {
public:
    BOOL GetMapText(LONG, CString&) override { return FALSE; }
};
