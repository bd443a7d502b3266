// Small records kept apart from the code that uses them: the sound option
// values and their defaults, the town map's place elements with their point
// test, and the result of a pick under the cursor.
#pragma once

#include <string>

#include "mfc/collections.h"
#include "win32/windef.h"

class CCoreCharacter;
class CCoreFieldObject;

// ---- Sound options ----------------------------------------------------------

// The values of the "sound" settings section, in this order. The settings
// and sound code keeps them (loading, saving and applying them); the
// defaults live here.
class CSoundOptionRecord {
public:
    CSoundOptionRecord() { SetDefaults(); }

    // Writes the nine integer defaults; the device name is kept.
    void SetDefaults();

    // Volumes reach the sound system as value * 0.05 (13 gives 0.65).
    static float VolumeToLevel(int volume) { return static_cast<float>(volume) * 0.05f; }

    int m_nMusicAvailable;    // set to 0 when no sound device opens
    int m_nMusicMute;         // "bgm_mute"
    int m_nMusicVolume;       // "bgm"
    int m_nEffectsAvailable;  // as music available, for the sound effects
    int m_nEffectsMute;       // "se_mute"
    int m_nEffectsVolume;     // "se"
    int m_nMovieSetting;      // "movie_set": not 0 plays the opening, logo and credit movies
    int m_nLocSoftware;       // "se_loc_software"
    int m_n3dAlgorithm;       // "se_3d_algo"
    std::string m_deviceName;  // "device_name"; empty for the default device
};

// ---- Town map ---------------------------------------------------------------

// One marked place of the town map panel, in the pixels of the panel's map
// rectangle.
class CRyTownMapElement {
public:
    CRyTownMapElement() = default;
    // An element as the world map data reads it: the radius becomes a float
    // and the bounds are the centre plus and minus the radius.
    CRyTownMapElement(LONG id, LONG centreX, LONG centreY, LONG radius);

    LONG m_nId = 0;
    LONG m_nCentreX = 0;
    LONG m_nCentreY = 0;
    float m_fRadius = 0.0f;
    RECT m_rcBounds = {0, 0, 0, 0};
};

class CRyTownMapArray : public CArray<CRyTownMapElement, const CRyTownMapElement&> {
public:
    // The id of the first element whose bounds (right and bottom edges
    // excluded) and circle hold the point; 0 when none does.
    LONG HitTest(POINT point) const;
};

// ---- Pick results -----------------------------------------------------------

// One hit of a pick: a character or a field object.
class CHitListParam {
public:
    CHitListParam() = default;
    void Clear() { *this = CHitListParam(); }
    // The hit character's id; 0 when the hit is not a character.
    int GetCharacterId() const;
    // The hit field object's id; 0 when the hit is not a field object.
    int GetObjectId() const;

    // View-space z of a field object's position (negative in front of the
    // camera; nearer is closer to 0); 0 for a character.
    float m_fDepth = 0.0f;
    // 1, 2 or 3 from near to far as the own character's controller rates the
    // distance; 0 is no hit.
    int m_nRangeClass = 0;
    CCoreCharacter* m_pCharacter = nullptr;
    CCoreFieldObject* m_pFieldObject = nullptr;
};

// The result of one pick: the front hit and every hit, ordered by range class
// ascending and, within a class, by depth descending (nearest first).
class CHitList : public CHitListParam {
public:
    CHitList() : m_hits(10) { Clear(); }

    // Zeroes the front hit and empties the list.
    void Clear()
    {
        CHitListParam::Clear();
        m_hits.RemoveAll();
    }
    // Puts a hit into its place in the order (after hits equal in both keys)
    // and makes the head of the list the front hit. A hit of range class 0 is
    // not a hit and is not added.
    void AddHit(const CHitListParam& hit);
    // Non-zero when the list holds at least two hits whose range class is not 3.
    BOOL HasSeveralHits() const;

    const CList<CHitListParam, const CHitListParam&>& GetHits() const { return m_hits; }

private:
    CList<CHitListParam, const CHitListParam&> m_hits;
};
