// Forbidden name and word checks. Each list lives in a checker singleton
// holding a text inspector, loaded from two localized data files:
//
// offsets file: header (LONG length h, h bytes), the maximum word length in
//               16-bit units (LONG), the word count (LONG), then per word
//               the byte offset in the word area where the word ends.
// words file:   header as above, then the words one after another, UTF-16
//               without terminators, each scrambled from its own byte 0.
//
// A list that failed to load stays empty: every text is allowed, and the
// first check after the failure writes one log line.
#pragma once

#include <string>

#include "data/mempack.h"
#include "data/wordcheck_scanner.h"
#include "mfc/string.h"

// The checkers write their log line where the current data context says
// (CDataContext::SetWordCheckLog).

class CRyWordListChecker {
public:
    virtual ~CRyWordListChecker() = default;

    // Loads the list from the two files (client paths); false, with an empty
    // list, when a file does not open or its counts run past the data. A word
    // longer than the declared maximum ends the list there, and the load
    // still succeeds.
    bool LoadFiles(const std::string& offsetsPath, const std::string& wordsPath);
    // The same from the unpacked contents of the two files.
    bool LoadFromMemory(const BYTE* offsets, DWORD offsetsSize, const BYTE* words, DWORD wordsSize);
    // Empties the list; true.
    bool Clear();
    // True when the text holds no listed word.
    bool IsAllowed(LPCWSTR text);
    // Masks every listed word of the text with X and returns false when one
    // was found; otherwise leaves the text and returns true.
    bool Filter(CString& text);

    const CTextInspector& GetInspector() const { return m_inspector; }

protected:
    explicit CRyWordListChecker(const char* listName) : m_listName(listName) {}
    bool LoadByNumber(unsigned offsetsFile, unsigned wordsFile);

private:
    bool ReadList(CMemPack& offsets, CMemPack& words);
    bool Finish(bool ok);
    void NoteCheck();

    CTextInspector m_inspector;
    const char* m_listName;
    bool m_loadFailed = false;
    bool m_failureLogged = false;
};

class CRyBadNameChecker : public CRyWordListChecker {
public:
    CRyBadNameChecker() : CRyWordListChecker("name") {}
    // Data files 21 and 22.
    bool Load();
};

class CRyBadWordChecker : public CRyWordListChecker {
public:
    CRyBadWordChecker() : CRyWordListChecker("word") {}
    // Data files 19 and 20.
    bool Load();
};

// The lists of the current data context.
CRyBadNameChecker& GetBadNameChecker();
CRyBadWordChecker& GetBadWordChecker();

bool IsAllowedName(LPCWSTR text);
bool IsAllowedText(LPCWSTR text);
// A copy of the text with the word list's words masked.
CString MaskBadWords(LPCWSTR text);
