/*
 * Turns numbers and texts into bytes of a block and texts and byte runs back out of one. Every
 * write ends in WriteBytes, which alone moves m_position, so a write that is turned away leaves
 * both block and position as they were. Reading advances through CMemPack, so values must be read
 * in the order and width in which they were written.
 */
#include "game/affairs/affairblock.h"

#include <algorithm>
#include <cstring>

void CAffairBlockWriter::WriteBytes(const void* data, DWORD count)
{
    // Subtracting cannot wrap, as m_position stays within the size; adding count to it could.
    if (count > GetSize() - m_position) return;
    if (count) std::memcpy(m_bytes.data() + m_position, data, count);
    m_position += count;
}

void CAffairBlockWriter::WriteByte(BYTE value) { WriteBytes(&value, 1); }

void CAffairBlockWriter::WriteWord(WORD value)
{
    const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    WriteBytes(bytes, 2);
}

void CAffairBlockWriter::WriteDWord(DWORD value)
{
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    WriteBytes(bytes, 4);
}

void CAffairBlockWriter::WriteText(const CString& text)
{
    const DWORD left = GetSize() - m_position;
    if (left < 2) return;
    // With 7 bytes left, 7 / 2 - 1 gives two characters, six bytes with the terminator.
    DWORD units = std::min<DWORD>(static_cast<DWORD>(text.GetLength()), left / 2 - 1);
    const LPCWSTR chars = text.GetString();
    // A cut between the halves of a surrogate pair drops the first half too.
    if (units < static_cast<DWORD>(text.GetLength()) && units > 0 && chars[units - 1] >= 0xD800 &&
        chars[units - 1] <= 0xDBFF)
        --units;
    for (DWORD i = 0; i < units; ++i) WriteWord(static_cast<WORD>(chars[i]));
    WriteWord(0);
}

CString CAffairReader::ReadText()
{
    CString text;
    while (GetRemaining() >= 2) {
        const WORD unit = ReadWord();
        if (unit == 0) return text;
        text += static_cast<char16_t>(unit);
    }
    // A lone last byte belongs to no character.
    if (GetRemaining() == 1) Skip(1);
    return text;
}

std::vector<BYTE> CAffairReader::ReadCountedBytes(LONG count)
{
    const DWORD take = count <= 0 ? 0u : std::min<DWORD>(static_cast<DWORD>(count), GetRemaining());
    std::vector<BYTE> bytes(take);
    if (take) ReadBytes(bytes.data(), take);
    return bytes;
}
