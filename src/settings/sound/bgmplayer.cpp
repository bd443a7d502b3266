/*
 * Turns music numbers into file paths and into play, stop and volume requests on the stream player
 * pair, whose worker carries them out later. The current number and its volume are remembered even
 * while the switch is off, so switching on starts the piece chosen last. Start must succeed before
 * requests have any effect.
 */
#include "settings/sound/bgmplayer.h"

#include <cstdio>

#include "data/datapath.h"

HRESULT CBgmPlayer::Start(IDirectSound8* device, DWORD creationFlags)
{
    m_bEnabled = TRUE;
    m_nNumber = 0;
    m_fPlayerVolume = 1.0f;
    m_fMusicVolume = 0.0f;
    m_bStopping = FALSE;
    static constexpr DWORD kParameters[3] = {12, 0x100000, 15};
    const HRESULT hr = Open(device, kParameters, creationFlags);
    // The pair accepts a volume only while open, so this follows Open; 1.0 is handed on as 0.5.
    if (SUCCEEDED(hr)) CSndStrPlayerEx::SetVolume(m_fPlayerVolume * 0.5f);
    return hr;
}

HRESULT CBgmPlayer::Close()
{
    m_bEnabled = FALSE;
    m_nNumber = 0;
    return CSndStrPlayerEx::Close();
}

float CBgmPlayer::SetVolume(float volume)
{
    const float previous = m_fPlayerVolume;
    m_fPlayerVolume = volume;
    CSndStrPlayerEx::SetVolume(volume * 0.5f);
    return previous;
}

std::string CBgmPlayer::GetMusicPath(int number)
{
    if (number < 2 || number >= MUSIC_COUNT) return {};
    char name[16];
    // Number 7 becomes "000007".
    std::snprintf(name, sizeof name, "%06d", number);
    return MakeProgramPath(std::string("0006\\") + name + ".bin");
}

int CBgmPlayer::StartNumber(int number, float volume, DWORD fadeMs)
{
    const std::string path = GetMusicPath(number);
    if (path.empty()) return 0;
    m_bStopping = FALSE;
    RequestPlay(path.c_str(), 0, 0, 0, -1, volume, fadeMs, 0.0f);
    return 1;
}

void CBgmPlayer::SetEnabled(BOOL on)
{
    if (on && !m_bEnabled) {
        m_bEnabled = TRUE;
        if (m_nNumber != 0) StartNumber(m_nNumber, m_fMusicVolume, 0);
    } else if (!on && m_bEnabled) {
        RequestStop(kStopFadeMs);
    }
    m_bEnabled = on;
}

int CBgmPlayer::Play(int number, float volume, DWORD crossFadeMs, BOOL crossFade)
{
    if (number >= MUSIC_COUNT) {
        Stop(0);
        return 0;
    }
    if (number == 0) return Stop(kStopFadeMs);
    int result = 1;
    if (m_bEnabled) {
        if (number != m_nNumber) {
            // The stop must come before the play request, because RequestStop discards a pending
            // play. In this order the worker fades the old piece out first and then starts the new
            // one.
            if (!crossFade || crossFadeMs == 0) RequestStop(kStopFadeMs);
            result = StartNumber(number, volume, crossFadeMs);
        } else if (volume != m_fMusicVolume) {
            RequestVolume(volume, kVolumeFadeMs);
        }
    }
    m_nNumber = number;
    m_fMusicVolume = volume;
    return result;
}

int CBgmPlayer::Stop(DWORD fadeMs)
{
    m_nNumber = 0;
    if (!m_bEnabled) return 1;
    if (fadeMs > 0) {
        // A fading stop is already under way; asking again would restart its fade time.
        if (m_bStopping) return 1;
        m_bStopping = TRUE;
        return RequestStop(fadeMs) == 0 ? 1 : 0;
    }
    m_bStopping = FALSE;
    return RequestStop(0) == 0 ? 1 : 0;
}
