/*
 * Takes the launcher's flag out of the command line and gets its plain value in two stages: the
 * encoding library decodes the text into a buffer whose size that library names, then
 * DecryptLauncherValue deciphers it into a second buffer of the same size. The value is cleared
 * before the library is looked at, so an early return leaves it empty, not at the address that the
 * CRyCmdLineInfo constructor sets.
 */
#include "app/services/cmdline.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/services/launcher.h"
#include "app/services/services.h"
#include "app/services/services_maker.h"

void CMMORPGBaseCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast)
{
    // The order matters: the null test guards pszParam[0], and pszParam[1] is read only after a
    // letter was found before it.
    if (!bFlag || !pszParam || (pszParam[0] != 'a' && pszParam[0] != 'A') || pszParam[1] != ':') {
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
        return;
    }
    m_strLauncherValue.Empty();
    const char* text = pszParam + 2;
    const SMakerLibrary& lib = GetMakerLibrary();
    if (!lib.decode || !lib.decodedSize) return;
    const int size = lib.decodedSize(static_cast<int>(std::strlen(text)));
    if (size <= 0) return;
    std::vector<BYTE> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return;  // the option is dropped
    }
    const int decoded = lib.decode(text, buffer.data(), size);
    if (decoded <= 0) return;
    std::vector<BYTE> output(static_cast<std::size_t>(size), 0);
    // Goes in as the room in output and comes back as the plain length.
    DWORD length = static_cast<DWORD>(size);
    const int ok = DecryptLauncherValue(buffer.data(), static_cast<std::size_t>(decoded), output.data(), &length);
    if (!ok) return;
    const std::size_t end = std::min<std::size_t>(length, output.size());
    std::size_t cut = 0;
    while (cut < end && output[cut] != 0) ++cut;
    m_strLauncherValue = CStringA(reinterpret_cast<const char*>(output.data()), static_cast<int>(cut));
}

CRyCmdLineInfo::CRyCmdLineInfo()
{
    m_strLauncherValue = OPERATOR_SERVER_ADDRESS;
    m_strLauncherValue += "/servlet/opcmd";
}

void CRyCmdLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast)
{
    CMMORPGBaseCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}
