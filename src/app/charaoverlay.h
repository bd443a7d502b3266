// The application's overlay of the own character's controllers: a walk
// order shows the move marker, the sea controller's rudder and turn orders
// drive the heading indicator, and the sail keys go to the sea canvas of
// the HUD. The application registers the one object on the controllers'
// share for its whole life.
#pragma once

#include "world/characters/characontroller.h"

class CGameCore;

class CAppCharaControlOverlay final : public ICharaControlOverlay {
public:
    explicit CAppCharaControlOverlay(CGameCore& core) : m_core(core) {}

    void ShowMoveTarget(const float position[4]) override;
    // A turn from the own ship's heading to the direction; the other side
    // turns the indicator the other way round.
    void ShowTurnArc(const float direction[4], float radius, BOOL otherSide) override;
    void ShowHeadingIndicator(const float direction[4], float radius) override;
    void HideTurnIndicator() override;
    void SailPanelCommand(int command) override;

private:
    CGameCore& m_core;
};
