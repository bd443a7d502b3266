// The sea scene's sky: the scattering dome, the sun, the moon and the stars.
// Each frame step it turns the world's calendar (kept by the own character)
// and the ship's latitude into the directions of the sun and the moon, keeps
// a storm level that follows the weather, hands the sea's colour set to the
// dome, colours sun and moon and draws them. The sea scene reads the light
// direction, colours and fog colour back from it.
#pragma once

#include <memory>

#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "world/sea/celestial.h"
#include "world/sea/scatteringsky.h"

class CCamera;
class CSun;
class CMoon;
class CStar;

// The own character's calendar and weather as the sky reads them.
struct SSkyCalendar {
    float timeOfDay = 0.0f;  // 0 dawn, 0.5 sunset
    float month = 1.0f;      // 1 up to 13, fractional within the month
    int weather = 0;         // 0 and 1 clear, 2 to 7 bad weather
};

class CSkyManager {
public:
    CSkyManager();
    ~CSkyManager();
    CSkyManager(const CSkyManager&) = delete;
    CSkyManager& operator=(const CSkyManager&) = delete;

    int Create(C3DDevice* device);
    void Destroy(C3DDevice* device);
    void OnViewDistanceChanged(C3DDevice* device);
    void ResetWeather();
    // The own character's calendar and weather from the game core.
    void Update(float dt, float latitude);
    // The same with the calendar given (null: no own character).
    void Update(float dt, float latitude, const SSkyCalendar* calendar);
    void ApplyColourSet(const SSkyColourSetEx& colourSet);
    void UpdateSunAndMoon(C3DDevice* device, float cloudCover);
    void Draw(C3DDevice* device);
    void DrawStars(C3DDevice* device);

    float GetCelestialLight() const;
    float GetStormStrength() const { return m_fStorm < 1.0f ? m_fStorm : 1.0f; }
    void GetLightDirection(D3DXVECTOR4& out) const;
    void GetSunColour(D3DXVECTOR4& out) const;
    void GetSkyTint(D3DXVECTOR4& out) const;
    void GetFogColour(D3DXVECTOR4& out, const CCamera* camera) const;
    // The light source below the horizon (the light points upward).
    bool IsLightFromBelow() const;

    static float NightBlend(float timeOfDay);
    // The sun and the moon for a month value, before the celestial turn.
    static D3DXVECTOR4 SunPositionForMonth(float month);
    static D3DXVECTOR4 MoonPositionForMonth(float month);

    float GetStormLevel() const { return m_fStorm; }
    float GetStormHold() const { return m_fHold; }
    float GetTimeOfDay() const { return m_fTimeOfDay; }
    // The month the sun, the moon and the stars stand for (1 up to 13).
    float GetMonth() const { return m_fMonth; }
    int GetWeather() const { return m_nWeather; }
    const CEarthRotation& GetRotation() const { return m_rotation; }
    const D3DXVECTOR4& GetSunPosition() const { return m_sun; }
    const D3DXVECTOR4& GetMoonPosition() const { return m_moon; }
    CScatteringContinuousSky* GetSky() const { return m_pSky.get(); }
    CSun* GetSun() const { return m_pSun.get(); }
    CMoon* GetMoon() const { return m_pMoon.get(); }
    CStar* GetStars() const { return m_pStars.get(); }
    // The dome's mode for the options (0 shader, 1 fixed function).
    static int ChooseDomeMode();

private:
    void UpdateWeather(float dt);

    CEarthRotation m_rotation;
    std::unique_ptr<CSun> m_pSun;
    std::unique_ptr<CMoon> m_pMoon;
    std::unique_ptr<CStar> m_pStars;
    std::unique_ptr<CScatteringContinuousSky> m_pSky;
    float m_fStorm = 0.0f;
    float m_fHold = 0.0f;
    float m_fTimeOfDay = 0.6f;
    float m_fMonth = 1.0f;
    int m_nWeather = 0;
    D3DXVECTOR4 m_sun{0.0f, 1.0f, 0.0f, 0.0f};
    D3DXVECTOR4 m_moon{0.0f, -1.0f, 0.0f, 0.0f};
};
