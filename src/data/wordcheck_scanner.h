// The text inspector: finds listed words in 16-bit texts and masks them.
//
// Before the search the text is folded: full-width digits become ASCII
// digits, full-width and lower-case Latin letters become ASCII upper case.
// Words are stored as given, so only words written with ASCII digits, ASCII
// upper-case letters and characters the folding leaves alone can match.
// A word whose last character is a letter or digit, a half-width katakana or
// a katakana counts only where its neighbours are not of that same class.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "win32/windef.h"

// Character classes of the boundary rule: 0 ASCII letters and digits,
// 1 half-width katakana, 2 katakana and the prolonged sound mark, 3 the rest.
int GetCharClass(WCHAR c);
// The folding of one character (full-width and lower case to ASCII upper case).
WCHAR FoldInspectorChar(WCHAR c);

// One listed word with its search step table.
class CTiEntry {
public:
    CTiEntry() = default;
    virtual ~CTiEntry() = default;

    // Stores a copy of the word; 0 (and an empty entry) for a null or empty word.
    int SetText(const WCHAR* word);
    void Clear();
    // 1 when the word does not occur in the folded text of `length` units,
    // 0 when it does. With `out` (a copy of the original text) every
    // character of every occurrence is overwritten by 'X'.
    int Find(const WCHAR* folded, int length, WCHAR* out) const;

    const std::vector<WCHAR>& Text() const { return text_; }

private:
    bool IsWordBoundary(const WCHAR* folded, int length, int end) const;
    int StepFor(WCHAR c) const;

    std::vector<WCHAR> text_;
    // Entry i holds length - i - 1.
    std::vector<std::int32_t> steps_;
};

class CTextInspector {
public:
    CTextInspector() = default;
    virtual ~CTextInspector() { Clear(); }
    CTextInspector(const CTextInspector&) = delete;
    CTextInspector& operator=(const CTextInspector&) = delete;

    // Drops the list and makes room for `capacity` words.
    void Init(int capacity);
    // Adds a word while there is room; 0 when full or the word is null or empty.
    int AddWord(const WCHAR* word);
    // 1 when the text holds no listed word, 0 when it holds one. With `out`
    // (room for the text and its terminator) the text is copied there with
    // every occurrence of every word masked by 'X'. A null or empty text is
    // clean and leaves `out` untouched.
    int Check(const WCHAR* text, WCHAR* out) const;
    void Clear();

    int GetWordCount() const { return count_; }
    int GetCapacity() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<CTiEntry> entries_;
    int count_ = 0;
};
