/*
 * Creates and ends a draw list in matching order: it is registered once set up, and unregistered
 * before the delete, while its pointer still is valid.
 */
#include "hud/overlays/screenlink.h"

std::unique_ptr<CRyDrawLink> NewScreenLink(const RECT& screen)
{
    auto link = std::make_unique<CRyDrawLink>();
    link->SetScreenRect(screen);
    link->SetOriginXY(0, 0);
    if (CRestoreManager* restore = GetRestoreManager()) restore->Register(link.get());
    return link;
}

void ReleaseScreenLink(std::unique_ptr<CRyDrawLink>& link)
{
    if (!link) return;
    link->RemoveAll(TRUE);
    if (CRestoreManager* restore = GetRestoreManager()) restore->Unregister(link.get());
    link.reset();
}
