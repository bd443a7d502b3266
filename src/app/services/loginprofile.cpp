/*
 * Keeps three ids between runs as one enciphered profile entry, and the account name and password
 * in memory as enciphered strings. Save prints the ids as 24 hexadecimal digits and enciphers
 * them; Load deciphers the entry and splits it again. Load also empties both strings, so it has to
 * run before SetAccountName and SetPassword, not after them.
 */
#include "app/services/loginprofile.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "app/services/services_maker.h"
#include "win32/profile.h"

namespace {

CStringA Enciphered(const char* text)
{
    std::string out;
    if (!text || !*text || !MakerEncipher(text, CLoginProfile::kProfileKey, out)) return CStringA();
    return CStringA(out.c_str());
}

CStringA Deciphered(const CStringA& text)
{
    std::string out;
    if (text.GetLength() == 0 || !MakerDecipher(text.GetString(), CLoginProfile::kProfileKey, out)) return CStringA();
    return CStringA(out.c_str());
}

}  // namespace

DWORD CLoginProfile::ParseHexGroup(const char* text, int length)
{
    DWORD result = 0;
    for (int i = 0; i < 8; ++i) {
        if (i >= length || text[i] == '\0') return result;
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return 0;
        // Eight digits fill the 32 bits exactly, so nothing is shifted out. "1A" gives 1 * 16 + 10
        // = 26.
        result = result * 16 + static_cast<DWORD>(d);
    }
    return result;
}

void CLoginProfile::Load(const char* section)
{
    m_strAccountName.Empty();
    m_strPassword.Empty();
    // The world becomes 0 here, not the -1 of a newly built profile.
    m_dwAccount = m_dwWorld = m_dwCharacter = 0;
    const std::string stored = GetProfileStringA(section, "prof", "");
    if (stored.empty()) return;
    std::string plain;
    if (!MakerDecipher(stored.c_str(), kProfileKey, plain) || plain.size() != 24) return;
    for (char& c : plain) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    m_dwCharacter = ParseHexGroup(plain.c_str(), 8);
    m_dwWorld = ParseHexGroup(plain.c_str() + 8, 8);
    m_dwAccount = ParseHexGroup(plain.c_str() + 16, 8);
}

void CLoginProfile::Save(const char* section) const
{
    char plain[32];
    // Each * takes the width 8 from the arguments. The group order must stay the one Load reads,
    // and the 24 digits with their zero fit the 32 bytes.
    std::snprintf(plain, sizeof plain, "%0*X%0*X%0*X", 8, m_dwCharacter, 8, m_dwWorld, 8, m_dwAccount);
    std::string stored;
    // The empty value replaces the old entry, and Load treats it as no entry.
    if (!MakerEncipher(plain, kProfileKey, stored)) stored.clear();
    WriteProfileStringA(section, "prof", stored.c_str());
}

void CLoginProfile::SetAccountName(const char* text) { m_strAccountName = Enciphered(text); }
void CLoginProfile::SetPassword(const char* text) { m_strPassword = Enciphered(text); }
CStringA CLoginProfile::GetAccountName() const { return Deciphered(m_strAccountName); }
CStringA CLoginProfile::GetPassword() const { return Deciphered(m_strPassword); }

CLoginProfile& GetLoginProfile()
{
    static CLoginProfile profile;
    return profile;
}
