// The command windows of the harbour: ships, ship parts, supplies, repairs,
// building and the ship information.
#pragma once

class CCommandWindowFactory;
class IShipNamePrompt;

// The family's window classes, registered on the application's factory.
// The ship information window renames the ship through the name prompt
// (none: it offers no renaming).
void RegisterHarbourWindows(CCommandWindowFactory& factory, IShipNamePrompt* namePrompt = nullptr);
