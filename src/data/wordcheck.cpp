/*
 * Loads forbidden word lists into an inspector and checks or masks texts against them. Each load,
 * from files, memory or file numbers, ends in Finish, which records success or failure and empties
 * a list that failed. The checks first pass through NoteCheck, which reports a failed load, and
 * then ask the inspector. The free functions work on the checkers of the current data context.
 */
#include "data/wordcheck.h"

#include <cstdio>
#include <vector>

#include "data/datacontext.h"
#include "data/datakeys.h"
#include "data/datapath.h"
#include "data/mempack.h"

namespace {

bool SkipHeader(CMemPack& pack)
{
    const LONG length = pack.ReadLong();
    // A negative length is refused before the cast, which would turn it into a huge skip.
    return !pack.IsFailed() && length >= 0 && pack.Skip(static_cast<DWORD>(length));
}

}  // namespace

bool CRyWordListChecker::LoadFiles(const std::string& offsetsPath, const std::string& wordsPath)
{
    CMemPackDecodeLocalizeFile offsets, words;
    const bool opened = offsets.OpenLocalizedFile(offsetsPath) && words.OpenLocalizedFile(wordsPath);
    return Finish(opened && ReadList(offsets, words));
}

bool CRyWordListChecker::LoadFromMemory(const BYTE* offsets, DWORD offsetsSize, const BYTE* words, DWORD wordsSize)
{
    CMemPack offsetsPack(offsets, offsetsSize), wordsPack(words, wordsSize);
    return Finish(offsets && words && ReadList(offsetsPack, wordsPack));
}

bool CRyWordListChecker::Finish(bool ok)
{
    // Cleared on each load, so a later failed load gets its own log line.
    m_failureLogged = false;
    m_loadFailed = !ok;
    // A list that could not be read whole is not used at all.
    if (m_loadFailed) m_inspector.Clear();
    return ok;
}

bool CRyWordListChecker::ReadList(CMemPack& offsets, CMemPack& words)
{
    m_inspector.Clear();
    if (!SkipHeader(offsets) || !SkipHeader(words)) return false;

    const LONG maxUnits = offsets.ReadLong();
    const LONG count = offsets.ReadLong();
    // An end offset takes 4 bytes, so a count above a quarter of the remaining bytes cannot be
    // true; this also bounds what Init allocates.
    if (offsets.IsFailed() || count < 0 || static_cast<DWORD>(count) > offsets.GetRemaining() / 4) return false;
    // In 64 bits, so doubling cannot overflow. A negative maximum stops the loop at the first word
    // and leaves an empty list that counts as loaded.
    const long long maxBytes = 2LL * maxUnits;
    m_inspector.Init(count);

    std::vector<BYTE> buffer;
    DWORD previousEnd = 0;
    for (LONG i = 0; i < count; ++i) {
        const DWORD end = offsets.ReadDWord();
        // Ends must not decrease, or the unsigned difference would wrap. Ends 4 and 10 mean words
        // of 4 and 6 bytes, that is 2 and 3 units.
        if (end < previousEnd) return false;
        const DWORD length = end - previousEnd;
        // A word longer than the declared maximum ends the list.
        if (static_cast<long long>(length) > maxBytes) break;
        if (length > words.GetRemaining()) return false;
        previousEnd = end;
        buffer.assign(static_cast<std::size_t>(length) + 2, 0);
        if (length && !words.ReadBytes(buffer.data(), length)) return false;
        datakeys::ScrambleBytes(buffer.data(), length);
        // One unit more than the word, left 0 as the terminator AddWord needs; an odd last byte is
        // dropped.
        std::vector<WCHAR> word(length / 2 + 1, 0);
        for (std::size_t u = 0; u < length / 2; ++u)
            word[u] = static_cast<WCHAR>(buffer[2 * u] | (buffer[2 * u + 1] << 8));
        m_inspector.AddWord(word.data());
    }
    return true;
}

bool CRyWordListChecker::LoadByNumber(unsigned offsetsFile, unsigned wordsFile)
{
    std::string offsetsPath, wordsPath;
    if (!GetDataFilePath(offsetsFile, offsetsPath) || !GetDataFilePath(wordsFile, wordsPath)) return Finish(false);
    return LoadFiles(offsetsPath, wordsPath);
}

bool CRyWordListChecker::Clear()
{
    m_inspector.Clear();
    // A list emptied on purpose is not a failed one, so later checks log nothing.
    m_loadFailed = false;
    m_failureLogged = false;
    return true;
}

void CRyWordListChecker::NoteCheck()
{
    if (!m_loadFailed || m_failureLogged) return;
    m_failureLogged = true;
    char line[128];
    std::snprintf(line, sizeof line, "forbidden %s list not loaded: every text is allowed", m_listName);
    CDataContext::Current().WriteWordCheckLog(line);
}

bool CRyWordListChecker::IsAllowed(LPCWSTR text)
{
    NoteCheck();
    return m_inspector.Check(text, nullptr) != 0;
}

bool CRyWordListChecker::Filter(CString& text)
{
    NoteCheck();
    const int length = text.GetLength();
    // The extra unit takes the terminator that Check copies. Masking replaces unit for unit, so
    // the length stays the same.
    std::vector<WCHAR> masked(static_cast<std::size_t>(length) + 1, 0);
    if (m_inspector.Check(text.GetString(), masked.data()) != 0) return true;
    text.SetString(masked.data(), length);
    return false;
}

bool CRyBadNameChecker::Load() { return LoadByNumber(DATA_FILE_NAMES_END, DATA_FILE_NAMES); }
bool CRyBadWordChecker::Load() { return LoadByNumber(DATA_FILE_WORDS_END, DATA_FILE_WORDS); }

CRyBadNameChecker& GetBadNameChecker() { return CDataContext::Current().GetBadNameChecker(); }

CRyBadWordChecker& GetBadWordChecker() { return CDataContext::Current().GetBadWordChecker(); }

bool IsAllowedName(LPCWSTR text) { return GetBadNameChecker().IsAllowed(text); }
bool IsAllowedText(LPCWSTR text) { return GetBadWordChecker().IsAllowed(text); }

CString MaskBadWords(LPCWSTR text)
{
    CString copy(text);
    // The result is not needed: the copy is either masked or already free of listed words.
    GetBadWordChecker().Filter(copy);
    return copy;
}
