// The command windows of the player's dealings with others: parties,
// companies, friends, the player search, status, chat rooms, mail, the GM
// windows and the trade between two players. Until their windows are built
// each class is a least window (it keeps what it was opened with and the
// answers delivered to it); the trade window already follows the trade's
// steps, and the company windows are built (companywindows.h).
#pragma once

#include <functional>

#include "game/commands/commandwindowfactory.h"
#include "windows/social/companywindows.h"

// The trade window: the own and the partner's stage of the trade, set by
// the trade steps the server sends.
class CTradeWindow : public CLeastCommandWindow {
public:
    // Posts a trade message naming the partner (3421, 3422).
    using Announce = std::function<void(int messageId, DWORD partnerId)>;

    // The partner's id is the second extra value of the opener.
    CTradeWindow(const SCommandWindowInit& init, Announce announce);

    // Steps 1 to 7: (own stage, partner stage); FALSE for another step.
    static BOOL GetStepStages(int step, int& ownStage, int& partnerStage);
    // The message of a partner who went back from partnerBefore to
    // partnerNow while the own stage is ownNow: 3421 (stages 0 and 1), 3422
    // (stage 2), 0 when none.
    static int GetStepBackMessage(int ownNow, int partnerBefore, int partnerNow);

    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    int GetOwnStage() const { return m_nOwnStage; }
    int GetPartnerStage() const { return m_nPartnerStage; }
    BOOL IsTradeFlagSet() const { return m_bTradeFlag; }

private:
    void ApplyStep(int step);

    Announce m_announce;
    DWORD m_dwPartner = 0;
    int m_nOwnStage = 0;
    int m_nPartnerStage = 0;
    BOOL m_bTradeFlag = TRUE;
};

// The family's window classes, registered on the application's factory; the
// trade window announces through announce.
class CGameCore;

// The family's windows on the factory; the tavern and party windows read
// the own character through the core, the company windows work with the
// application's mirrored lists and socket.
void RegisterSocialWindows(CCommandWindowFactory& factory, CTradeWindow::Announce announce,
                           const CGameCore* core = nullptr, SCompanyWindowServices company = {});
