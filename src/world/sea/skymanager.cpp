/*
 * Turns the calendar, latitude and weather into sun and moon directions, a storm level and the
 * dome's constants, and draws the sky from them. Update has to run before ApplyColourSet, which
 * passes on the time of day and storm level it leaves; UpdateSunAndMoon then reads daylight and
 * light directions back from the dome. The storm level runs from 0 to 2, and sun, moon and stars
 * have faded out once it reaches 1. The dome's radius R, 0.9 of the camera's far distance, also
 * sets the distance and size of sun and moon.
 */
#include "world/sea/skymanager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "engine3d/core/camera.h"
#include "settings/options.h"
#include "world/characters/rycharacter.h"
#include "world/sea/starfield.h"
#include "world/sea/sunmoon.h"

namespace {

constexpr float kDegree = 0.017453292f;
// Change of the storm level and of the hold per unit of dt: the storm rises from 0 to 2 in 2 /
// 0.24 = 8.3 units, and the hold then fills in another 4.2.
constexpr float kWeatherRate = 0.24f;

// v turned about a unit axis by angle (right-handed).
D3DXVECTOR4 RotateAbout(const D3DXVECTOR4& v, const D3DXVECTOR4& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Rodrigues' formula: the part of v along the axis stays, the part across it turns towards
    // axis x v. For v = +z, axis = +y and a quarter turn the result is +x. The axis must have
    // length 1, or the result is scaled.
    const float along = axis.x * v.x + axis.y * v.y + axis.z * v.z;
    const D3DXVECTOR4 cross{axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x,
                            0.0f};
    return {v.x * c + cross.x * s + axis.x * along * (1.0f - c), v.y * c + cross.y * s + axis.y * along * (1.0f - c),
            v.z * c + cross.z * s + axis.z * along * (1.0f - c), 0.0f};
}

SSkyDomeDesc SeaSkyDescription()
{
    SSkyDomeDesc desc{};
    desc.light[1] = -1.0f;
    const float half = 0.5f;
    desc.D[0] = desc.D[1] = desc.D[2] = 255;
    desc.D[3] = 100;
    // D carries three floats in bytes 4 to 15, and A, B and C one each in bytes 4 to 7; memcpy
    // stores them in the byte arrays without alignment trouble.
    for (std::size_t i = 0; i < 3; ++i) std::memcpy(desc.D + 4 + 4 * i, &half, 4);
    const float distance = 0.1f;
    for (BYTE* c : {desc.A, desc.B, desc.C}) {
        c[0] = c[1] = c[2] = 128;
        c[3] = 100;
        std::memcpy(c + 4, &distance, 4);
    }
    desc.E[3] = 255;
    desc.rings = 10;
    desc.segments = 24;
    desc.flags = 7;
    return desc;
}

}  // namespace

CSkyManager::CSkyManager() = default;

CSkyManager::~CSkyManager() { Destroy(nullptr); }

int CSkyManager::ChooseDomeMode()
{
    return GetGameOptions().IsSkyVertexShader() ? CScatteringSkyDome::MODE_SHADER : CScatteringSkyDome::MODE_PER_FRAME;
}

// Returns 1 once the dome is up; whether sun, moon and stars succeeded is not reported. If the
// dome fails in both modes, m_pSky stays set while the other three are null, so each part is
// checked separately elsewhere.
int CSkyManager::Create(C3DDevice* device)
{
    Destroy(device);
    m_fTimeOfDay = 0.6f;
    m_fStorm = 0.0f;
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    const float R = (camera ? camera->GetFar() : 0.0f) * 0.9f;
    m_pSky = std::make_unique<CScatteringContinuousSky>();
    if (device) device->AddDeviceMemory(m_pSky.get());
    // A dome whose vertex shader cannot be loaded is coloured per frame.
    const int mode = ChooseDomeMode();
    if (!m_pSky->Init(device, SeaSkyDescription(), R, mode) &&
        (mode != CScatteringSkyDome::MODE_SHADER ||
         !m_pSky->Init(device, SeaSkyDescription(), R, CScatteringSkyDome::MODE_PER_FRAME)))
        return 0;
    CTextureCreator* creator = device ? device->GetTextureCreator() : nullptr;
    m_pSun = std::make_unique<CSun>();
    if (device) device->AddDeviceMemory(m_pSun.get());
    m_pSun->Create(device, creator, R * 0.94f, R * 0.05f, 0);
    m_pMoon = std::make_unique<CMoon>();
    if (device) device->AddDeviceMemory(m_pMoon.get());
    m_pMoon->Create(device, creator, R * 0.94f, R * 0.02f, 2);
    m_pStars = std::make_unique<CStar>();
    m_pStars->Create(device, creator);
    return 1;
}

// The device was handed raw pointers by AddDeviceMemory, so each object is unregistered before its
// owner frees it. The stars do this inside their own Release. Calling it twice is harmless, as the
// pointers are null the second time.
void CSkyManager::Destroy(C3DDevice* device)
{
    if (m_pSky) m_pSky->Unregister();
    m_pSky.reset();
    if (m_pSun) m_pSun->Unregister();
    m_pSun.reset();
    if (m_pMoon) m_pMoon->Unregister();
    m_pMoon.reset();
    if (m_pStars) m_pStars->Release(device);
    m_pStars.reset();
}

void CSkyManager::OnViewDistanceChanged(C3DDevice* device)
{
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!camera) return;
    const float R = camera->GetFar() * 0.9f;
    if (m_pSky) m_pSky->SetRadius(device, R);
    // The factors 0.94, 0.05 and 0.02 must match those in Create, or sun and moon would change
    // their apparent size with the view distance.
    if (m_pSun) m_pSun->CreateGeometry(device, R * 0.94f, R * 0.05f);
    if (m_pMoon) m_pMoon->CreateGeometry(device, R * 0.94f, R * 0.02f);
}

// Jumps straight to the end state UpdateWeather would reach for the current weather, so no storm
// fades in or out afterwards. Without an own character the last known weather decides.
void CSkyManager::ResetWeather()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    if (const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr) m_nWeather = own->GetWeatherCondition();
    if (m_nWeather == 0 || m_nWeather == 1) {
        m_fStorm = 0.0f;
        m_fHold = 0.0f;
    } else {
        m_fStorm = 2.0f;
        m_fHold = 1.0f;
    }
}

// Bad weather raises the storm to 2 first and then fills the hold; clear weather empties the hold
// before the storm falls. A storm that has lasted therefore lingers up to 1 / 0.24 = 4.2 units of
// dt before it starts to clear, while one cut short during its rise fades at once.
void CSkyManager::UpdateWeather(float dt)
{
    const float step = kWeatherRate * dt;
    if (m_nWeather != 0 && m_nWeather != 1) {
        if (m_fStorm < 2.0f)
            m_fStorm = std::min(m_fStorm + step, 2.0f);
        else
            m_fHold = std::min(m_fHold + step, 1.0f);
        return;
    }
    if (m_fHold > 0.0f)
        m_fHold = std::max(m_fHold - step, 0.0f);
    else
        m_fStorm = std::max(m_fStorm - step, 0.0f);
}

void CSkyManager::Update(float dt, float latitude)
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    const auto* own = core ? dynamic_cast<const CRyCharacter*>(core->GetMyCharacter()) : nullptr;
    // A missing character, or one that is not a CRyCharacter, gives a null calendar: the storm
    // level still moves on with the last weather, but the sun, moon and stars stay put.
    if (!own) {
        Update(dt, latitude, nullptr);
        return;
    }
    SSkyCalendar calendar;
    calendar.timeOfDay = own->GetDayFraction();
    calendar.month = own->GetMonthReal();
    calendar.weather = own->GetWeatherCondition();
    Update(dt, latitude, &calendar);
}

void CSkyManager::Update(float dt, float latitude, const SSkyCalendar* calendar)
{
    if (calendar) m_nWeather = calendar->weather;
    UpdateWeather(dt);
    if (!calendar) return;
    float m = calendar->month;
    // One wrap covers month values below 25: 13.2 becomes 1.2.
    if (m >= 13.0f) m -= 12.0f;
    m_fTimeOfDay = calendar->timeOfDay;
    m_fMonth = m;
    if (m_pStars) m_pStars->Update(latitude, m, 0.0f, dt);
    m_rotation.SetRotation(latitude, m, m_fTimeOfDay);
    m_sun = m_rotation.Rotate(SunPositionForMonth(m));
    m_moon = m_rotation.Rotate(MoonPositionForMonth(m));
    // m_sun and m_moon point from the world to the bodies, while the dome wants the way the light
    // travels, hence the negation.
    if (m_pSky)
        m_pSky->SetLightDirections(D3DXVECTOR4(-m_sun.x, -m_sun.y, -m_sun.z, 0.0f),
                                   D3DXVECTOR4(-m_moon.x, -m_moon.y, -m_moon.z, 0.0f));
}

// Starts at +z in month 3.7 and turns 30 degrees a month about an axis tilted by 23.4 degrees. The
// height is 0.397 * sin(angle): 0 at month 3.7, 0.397 at 6.7, 0 again at 9.7.
D3DXVECTOR4 CSkyManager::SunPositionForMonth(float month)
{
    const D3DXVECTOR4 axis{std::sin(-0.40840706f), std::cos(-0.40840706f), 0.0f, 0.0f};
    return RotateAbout(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f), axis, (month - 3.7f) * 30.0f * kDegree);
}

D3DXVECTOR4 CSkyManager::MoonPositionForMonth(float month)
{
    const D3DXVECTOR4 axis{std::sin(-0.09613984f), std::cos(-0.09613984f), 0.0f, 0.0f};
    // The fraction of the month adds one full turn to the sun's angle. At 5.0 the moon is close to
    // the sun's direction, apart from the different tilt; at 5.5 it is half a turn further,
    // roughly opposite.
    const float phase = (month - std::floor(month)) * 2.0f * D3DX_PI;
    return RotateAbout(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f), axis, phase + (month - 3.7f) * 30.0f * kDegree);
}

float CSkyManager::NightBlend(float t)
{
    if (t < 0.1f) return 0.5f - 5.0f * t;
    if (t <= 0.4f) return 0.0f;
    if (t < 0.6f) return 1.0f - (0.6f - t) * 4.9999995f;
    if (t <= 0.9f) return 1.0f;
    return (1.0f - t) * 5.0f + 0.5f;
}

void CSkyManager::ApplyColourSet(const SSkyColourSetEx& colourSet)
{
    if (!m_pSky) return;
    SSkyColourSetEx set = colourSet;
    // The strength in the caller's set is replaced by the raw storm level, which can reach 2; the
    // copy leaves the caller's set unchanged.
    set.set.C.strength = m_fStorm;
    m_pSky->SetColourSet(set);
    m_pSky->SetNightBlend(NightBlend(m_fTimeOfDay));
    m_pSky->UpdateConstants();
}

void CSkyManager::UpdateSunAndMoon(C3DDevice* device, float cloudCover)
{
    if (!m_pSky) return;
    // Refresh comes before the daylight, directions and constants are read below.
    m_pSky->Refresh();
    const float s = std::max(0.0f, 1.0f - m_fStorm);
    const float d = m_pSky->GetDaylight();
    const float c = cloudCover;
    const D3DXVECTOR4& light = m_pSky->GetLightDirection();
    const D3DXVECTOR4 sun{-light.x, -light.y, -light.z, 0.0f};
    if (m_pSun) {
        // With cloud cover 0.25 and storm 0.5 the sun keeps 0.75 * 0.5 = 0.375 of its colour. The
        // cover has to lie between 0 and 1, as it is not clamped here.
        const float t = (1.0f - c) * s;
        m_pSun->SetColour(D3DXVECTOR4(t, t, t, t * d));
        m_pSun->UpdatePosition(device, sun);
    }
    if (m_pMoon) {
        const D3DXVECTOR4& moonDir = m_pSky->GetMoonDirection();
        const D3DXVECTOR4 moon{-moonDir.x, -moonDir.y, -moonDir.z, 0.0f};
        D3DXVECTOR4 colour;
        m_pSky->ColourTowardsMoon(colour);
        // Overwrites whatever alpha the colour had: in full daylight the moon keeps a tenth of its
        // opacity, at night all of it, before clouds and storm take their share.
        colour.w = (1.0f - 0.9f * d) * (1.0f - c) * s;
        m_pMoon->SetColour(colour);
        const D3DXVECTOR4& c6 = m_pSky->GetConstants()[1];
        const D3DXVECTOR4 halo{c6.x * c6.w, c6.y * c6.w, c6.z * c6.w, (1.0f - c) * s * m_pSky->GetMoonlight()};
        m_pMoon->UpdateLight(device, moon, sun, halo);
    }
}

void CSkyManager::Draw(C3DDevice* device)
{
    if (!device) return;
    // The dome writes no depth, so whatever is drawn later covers it regardless of distance, and
    // fog is off so the distant sky keeps its colours. Both states are left switched on, not put
    // back to their former values.
    device->SetZWriteEnable(FALSE);
    device->SetFogEnable(FALSE);
    if (m_pSky) {
        const CCamera* camera = device->GetCamera();
        const D3DXVECTOR4 eye = camera ? camera->GetEye() : D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
        // The dome follows the eye sideways but keeps its centre at height 0, so the horizon stays
        // at the level of the water.
        m_pSky->Draw(device, D3DXVECTOR4(eye.x, 0.0f, eye.z, 1.0f));
    }
    device->SetZWriteEnable(TRUE);
    if (m_pSun) m_pSun->Draw(device);
    if (m_pMoon) m_pMoon->Draw(device);
    device->SetFogEnable(TRUE);
}

void CSkyManager::DrawStars(C3DDevice* device)
{
    if (!m_pStars) return;
    const float daylight = m_pSky ? m_pSky->GetDaylight() : 0.0f;
    const float v = (1.0f - daylight) * std::max(0.0f, 1.0f - m_fStorm);
    // Squaring lets the stars come out late: at half daylight and no storm they have 0.25 of their
    // strength.
    m_pStars->Draw(device, v * v);
}

float CSkyManager::GetCelestialLight() const
{
    return m_pSky ? std::max(m_pSky->GetDaylight(), m_pSky->GetMoonlight()) : 0.0f;
}

void CSkyManager::GetLightDirection(D3DXVECTOR4& out) const
{
    const D3DXVECTOR4 d = m_pSky ? m_pSky->GetConstants()[0] : D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Without a dome, or with a zero vector, the light points straight down; this avoids a
    // division by zero and makes IsLightFromBelow answer false.
    if (length <= 0.0f) {
        out = {0.0f, -1.0f, 0.0f, 0.0f};
        return;
    }
    out = {d.x / length, d.y / length, d.z / length, 0.0f};
}

void CSkyManager::GetSunColour(D3DXVECTOR4& out) const
{
    if (!m_pSky) {
        out = {1.0f, 1.0f, 1.0f, 1.0f};
        return;
    }
    const D3DXVECTOR4& c6 = m_pSky->GetConstants()[1];
    out = {c6.x, c6.y, c6.z, 1.0f};
}

void CSkyManager::GetSkyTint(D3DXVECTOR4& out) const
{
    if (!m_pSky) {
        out = {1.0f, 1.0f, 1.0f, 1.0f};
        return;
    }
    // The constants are indexed from c5, so entry 3 is c8, as entry 1 is c6 in GetSunColour.
    const D3DXVECTOR4& c8 = m_pSky->GetConstants()[3];
    out = {c8.x, c8.y, c8.z, 1.0f};
}

void CSkyManager::GetFogColour(D3DXVECTOR4& out, const CCamera* camera) const
{
    if (!m_pSky) {
        out = {1.0f, 1.0f, 1.0f, 1.0f};
        return;
    }
    m_pSky->GetFogColour(out, camera);
}

bool CSkyManager::IsLightFromBelow() const
{
    D3DXVECTOR4 d;
    GetLightDirection(d);
    return d.y > 0.0f;
}
