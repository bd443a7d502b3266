/*
 * Searches a text for each listed word in turn and can overwrite the hits with X. Check folds the
 * text into a separate buffer, and each entry scans that buffer by its word's last character,
 * stepping ahead by its table. Folding keeps one unit per unit, so a position found in the folded
 * text is also the position to mask in the caller's copy. Init has to make room before AddWord can
 * store anything.
 */
#include "data/wordcheck_scanner.h"

#include <algorithm>

int GetCharClass(WCHAR c)
{
    if ((c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x30 && c <= 0x39)) return 0;
    if (c >= 0xFF66 && c <= 0xFF9F) return 1;
    if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FC) return 2;
    return 3;
}

WCHAR FoldInspectorChar(WCHAR c)
{
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<WCHAR>(0x30 + (c - 0xFF10));
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<WCHAR>(0x41 + (c - 0xFF21));
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(0x41 + (c - 0xFF41));
    if (c >= 0x61 && c <= 0x7A) return static_cast<WCHAR>(0x41 + (c - 0x61));
    return c;
}

int CTiEntry::SetText(const WCHAR* word)
{
    Clear();
    if (!word || !*word) return 0;
    const WCHAR* end = word;
    while (*end) ++end;
    text_.assign(word, end);
    const int n = static_cast<int>(text_.size());
    steps_.resize(text_.size());
    // Distance from each character to the word's end: CAT gets 2, 1, 0.
    for (int i = 0; i < n; ++i) steps_[static_cast<std::size_t>(i)] = n - i - 1;
    return 1;
}

void CTiEntry::Clear()
{
    text_.clear();
    steps_.clear();
}

// The step after a candidate end whose text character is c. The rightmost
// position among the word's first n - 1 characters is taken, so that a word
// that repeats a character (AAB) is never stepped over; a character not in
// that part of the word steps by the whole length.
int CTiEntry::StepFor(WCHAR c) const
{
    const int n = static_cast<int>(text_.size());
    // Starts at n - 2 because the last character's own step is 0, which would keep Find at the
    // same place forever.
    for (int i = n - 2; i >= 0; --i)
        if (text_[static_cast<std::size_t>(i)] == c) return steps_[static_cast<std::size_t>(i)];
    return n;
}

// Decides whether the word ending at index end stands alone. The class of its last character is
// compared with the neighbours on both sides, so CAT is refused in CATS because S is class 0 as
// well. One-character words and words ending in class 3 pass anywhere; the index tests keep the
// lookups inside the text.
bool CTiEntry::IsWordBoundary(const WCHAR* folded, int length, int end) const
{
    const int n = static_cast<int>(text_.size());
    if (n == 1) return true;
    const int cls = GetCharClass(text_.back());
    if (cls == 3) return true;
    if (end + 1 < length && GetCharClass(folded[end + 1]) == cls) return false;
    if (end >= n && GetCharClass(folded[end - n]) == cls) return false;
    return true;
}

int CTiEntry::Find(const WCHAR* folded, int length, WCHAR* out) const
{
    const int n = static_cast<int>(text_.size());
    if (!folded || length <= 0 || n == 0 || length < n) return 1;
    const WCHAR last = text_.back();
    int result = 1;
    // e is the index where the word would end. For CAT in "A CAT", e = 2 holds C and steps by 2; e
    // = 4 holds T, the word matches and units 2 to 4 are masked.
    for (int e = n - 1; e < length;) {
        const WCHAR c = folded[e];
        if (c == last && IsWordBoundary(folded, length, e) &&
            std::equal(text_.begin(), text_.end(), folded + (e - n + 1))) {
            if (!out) return 0;
            // The mask goes to out and not to folded, so this hit cannot hide an overlapping one
            // or another word.
            std::fill(out + (e - n + 1), out + e + 1, static_cast<WCHAR>(u'X'));
            result = 0;
        }
        e += StepFor(c);
    }
    return result;
}

void CTextInspector::Init(int capacity)
{
    Clear();
    if (capacity > 0) entries_.resize(static_cast<std::size_t>(capacity));
}

int CTextInspector::AddWord(const WCHAR* word)
{
    if (count_ >= static_cast<int>(entries_.size())) return 0;
    if (!word || !*word) return 0;
    entries_[static_cast<std::size_t>(count_)].SetText(word);
    ++count_;
    return 1;
}

int CTextInspector::Check(const WCHAR* text, WCHAR* out) const
{
    if (!text || !*text) return 1;
    int length = 0;
    while (text[length]) ++length;
    std::vector<WCHAR> folded(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) folded[static_cast<std::size_t>(i)] = FoldInspectorChar(text[i]);
    // Copied from the unfolded text, so units outside a hit keep their case and width.
    if (out) std::copy(text, text + length + 1, out);
    int result = 1;
    for (int i = 0; i < count_; ++i) {
        if (entries_[static_cast<std::size_t>(i)].Find(folded.data(), length, out) == 0) {
            result = 0;
            // Without out one hit settles the answer; with it the remaining words still have to be
            // masked.
            if (!out) break;
        }
    }
    return result;
}

void CTextInspector::Clear()
{
    entries_.clear();
    count_ = 0;
}
