// The application's outlets of the affair queue: chat lines go to the chat
// line store (system lines to the system message display as well), result
// notices to the flow manager, and the map answers from the world map and
// the main scene. What the affairs show over characters and ships goes to
// the cues registered on the queue (IAffairCues).
#pragma once

#include "game/affairs/affairoutlets.h"

class CAppAffairOutlets : public IAffairOutlets {
public:
    void AddChatLine(const CNoticeTextPair& line) override;
    BOOL ShowNotice(const SAffairNotice& notice) override;
    // The sea scene's map coordinates of a sea position; FALSE outside the
    // sea scene.
    BOOL GetSeaMapCoordinates(float x, float z, LONG& c1, LONG& c2) override;
    CString GetCurrentAreaName() override;
};
