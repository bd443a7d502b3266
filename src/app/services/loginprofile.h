// The saved login profile: the last selected account, world and character
// (kept between runs as the application profile's entry "prof"), and the
// account name and password typed in the authentication dialog, held only in
// enciphered form while the login runs.
#pragma once

#include "mfc/string.h"
#include "win32/windef.h"

class CLoginProfile {
public:
    // The key the profile passes to the encoding library for all its texts.
    static constexpr DWORD kProfileKey = 47815239;

    CLoginProfile() = default;
    CLoginProfile(const CLoginProfile&) = delete;
    CLoginProfile& operator=(const CLoginProfile&) = delete;

    // Clears the strings and the ids, then reads entry "prof" of the section:
    // a 24-character text of three 8-digit hexadecimal groups (character,
    // world, account). Any other text leaves the ids 0.
    void Load(const char* section);
    // Writes the three ids enciphered as entry "prof" (an empty value when
    // enciphering fails).
    void Save(const char* section) const;

    // Hold the text enciphered (empty for an empty text or when enciphering
    // fails); the getters answer the plain text (empty likewise).
    void SetAccountName(const char* text);
    void SetPassword(const char* text);
    CStringA GetAccountName() const;
    CStringA GetPassword() const;

    // At most 8 characters of hexadecimal digits; the first other character
    // makes the group 0.
    static DWORD ParseHexGroup(const char* text, int length);

    DWORD m_dwAccount = 0;
    DWORD m_dwWorld = static_cast<DWORD>(-1);
    DWORD m_dwCharacter = 0;
    CStringA m_strAccountName;  // enciphered
    CStringA m_strPassword;     // enciphered
};

// The single profile, built on first use.
CLoginProfile& GetLoginProfile();
