// The screen-wide draw list of an overlay that draws in 2D (the hover
// label, the battle boxes): made over the screen rectangle with origin
// (0, 0) and known to the restore manager; and its end: its primitives
// released, the list unregistered and deleted.
#pragma once

#include <memory>

#include "draw2d/rydrawlink.h"

std::unique_ptr<CRyDrawLink> NewScreenLink(const RECT& screen);
void ReleaseScreenLink(std::unique_ptr<CRyDrawLink>& link);
