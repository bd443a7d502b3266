// The command controller's part of the scenes: the player character's land
// movement through its land controller, the attached main scene's camera
// and ship models, the targeted characters' extra lines, the facts of the
// own menus and the war declaration's test. The application registers it
// on the controller with the world map and the party it reads.
#pragma once

#include "game/commands/commandhost.h"

class ICommandRun;
class CRyCharacter;
class CRyMap;
class CRyParty;

class CSceneCommandWorld final : public ICommandWorld {
public:
    CSceneCommandWorld(const ICommandRun& controller, const CRyMap& map, const CRyParty& party)
        : m_controller(controller), m_map(map), m_party(party)
    {}

    // The own character's land controller stops it and reports the stop,
    // when the character is active, loaded and not at sea.
    void StopLandMovement() override;
    // The land controller sends the own character's placement again, when
    // the character may act.
    void ResumeLandMove() override;
    BOOL HasSceneCamera() override;
    // A character's position, or a field object's position (or one of the
    // corners of its rectangle shape), inside the screen through the main
    // scene's camera; an object's position besides within the screen
    // widened by a sixteenth of its width on both sides.
    BOOL IsInCameraView(DWORD kind, DWORD id) override;
    // The characters of the main scene's ship models that are not hidden.
    void CollectShipCrew(std::vector<DWORD>& ids) override;
    // The character's extra line; asked of the server first when the
    // character has one that has not come yet.
    CString GetCharacterStatusText(DWORD id) override;
    // The own character's state byte, the party, its menu flag byte and its
    // company; no answer keeps the further value that command 139 needs, so
    // that fact stays unset.
    SOwnMenuFacts GetOwnMenuFacts() override;
    BOOL CanDeclareWarOn(DWORD characterId) override;

private:
    CRyCharacter* OwnCharacter() const;

    const ICommandRun& m_controller;
    const CRyMap& m_map;
    const CRyParty& m_party;
};
