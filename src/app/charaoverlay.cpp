/*
 * Forwards the overlay requests of the character controllers to the marker functions and to the
 * HUD's sea canvas, reading the own character's heading where a turn needs its start.
 */
#include "app/charaoverlay.h"

#include "data/gamecore.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/targetmarkers.h"

// The leading :: picks the free function; without it the method would call itself.
void CAppCharaControlOverlay::ShowMoveTarget(const float position[4]) { ::ShowMoveTarget(position); }

void CAppCharaControlOverlay::ShowTurnArc(const float direction[4], float radius, BOOL otherSide)
{
    const CCoreCharacter* own = m_core.GetMyCharacter();
    if (!own) return;
    TurnTurnTarget(own->m_vHeading, direction, DWORD(radius), otherSide ? 1 : 0);
}

void CAppCharaControlOverlay::ShowHeadingIndicator(const float direction[4], float radius)
{
    ShowTurnTarget(direction, DWORD(radius));
}

void CAppCharaControlOverlay::HideTurnIndicator() { EndTurnTarget(); }

void CAppCharaControlOverlay::SailPanelCommand(int command)
{
    if (COperationManager* hud = COperationManager::Find())
        hud->SendPartCommand(PARTS_SEA_CANVAS, unsigned(command), 0);
}
