// The parameter blocks of the affairs: little-endian numbers and zero-ended
// UTF-16 texts, written with bounds and read without ever passing the
// block's length.
#pragma once

#include <vector>

#include "data/mempack.h"
#include "mfc/string.h"
#include "win32/windef.h"

// Writes into a block of a fixed size. A number that does not fit is left
// out; a text is cut at a character boundary so that it and its terminator
// fit in what is left (a surrogate pair is never split).
class CAffairBlockWriter {
public:
    explicit CAffairBlockWriter(DWORD size) : m_bytes(size, 0) {}

    void WriteByte(BYTE value);
    void WriteWord(WORD value);
    void WriteDWord(DWORD value);
    void WriteLong(LONG value) { WriteDWord(static_cast<DWORD>(value)); }
    void WriteText(const CString& text);
    void WriteBytes(const void* data, DWORD count);

    DWORD GetPosition() const { return m_position; }
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }
    const BYTE* GetData() const { return m_bytes.data(); }
    DWORD GetSize() const { return static_cast<DWORD>(m_bytes.size()); }

private:
    std::vector<BYTE> m_bytes;
    DWORD m_position = 0;
};

// The bytes a text with its terminator takes.
inline DWORD AffairTextBytes(const CString& text) { return 2u * static_cast<DWORD>(text.GetLength() + 1); }

// Reads a block front to back: a number past the end reads as 0, a text
// without its terminator ends at the end of the block, and a byte count
// larger than what is left is cut to it. Over no block every number is 0.
class CAffairReader : public CMemPack {
public:
    CAffairReader(const BYTE* block, DWORD length) : CMemPack(block, block ? length : 0) {}

    CString ReadText();
    // Up to count bytes (never past the end).
    std::vector<BYTE> ReadCountedBytes(LONG count);
};
