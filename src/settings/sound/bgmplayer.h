// The background music player: the music switch, the numbering of the
// music pieces (2 to 34, files "0006\\0000NN.bin" in the program folder)
// and the volume, over the stream player pair.
#pragma once

#include <string>

#include "settings/sound/sndstrplayer.h"

class CBgmPlayer : public CSndStrPlayerEx {
public:
    enum { MUSIC_COUNT = 35 };
    static constexpr DWORD kStopFadeMs = 1500;
    static constexpr DWORD kVolumeFadeMs = 2000;
    static constexpr DWORD kCrossFadeMs = 4000;

    // At the opening of the sound device: switch on, no music, player
    // volume 1.0 (given to the library halved, as every later change).
    HRESULT Start(IDirectSound8* device, DWORD creationFlags);
    HRESULT Close();
    void SetEnabled(BOOL on);
    // Stores the player volume and gives the library half of it; answers
    // the previous one.
    float SetVolume(float volume);
    // 1 when the number became the current one, 0 for one that plays nothing.
    int Play(int number, float volume, DWORD crossFadeMs, BOOL crossFade);
    int Stop(DWORD fadeMs);

    // The file of a music number ("" for 0, 1 and 35 on).
    static std::string GetMusicPath(int number);

    BOOL IsEnabled() const { return m_bEnabled; }
    int GetCurrentNumber() const { return m_nNumber; }
    float GetPlayerVolume() const { return m_fPlayerVolume; }
    float GetMusicVolume() const { return m_fMusicVolume; }
    BOOL IsStopping() const { return m_bStopping; }

private:
    int StartNumber(int number, float volume, DWORD fadeMs);

    BOOL m_bEnabled = FALSE;
    int m_nNumber = 0;
    float m_fPlayerVolume = 1.0f;
    float m_fMusicVolume = 0.0f;
    BOOL m_bStopping = FALSE;
};
