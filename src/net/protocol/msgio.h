// Reading and writing game messages over the middleware's marshalling
// primitives, shared by every message handler and request builder.
//
// Both cursors keep the first failure: after it every further call does
// nothing (outputs stay untouched) and answers false, and Error() gives the
// failing primitive's code (-2 no room or a capacity smaller than a count,
// -26 a malformed count prefix, -46 a message cut short) or the code a check
// chose. A handler reads all its fields and tests once:
//
//     CMsgReader in(data, length, 1);
//     BYTE subtype; SHORT serial, result;
//     in.Byte(subtype); in.Short(serial); in.Short(result);
//     if (!in.Ok()) return in.Error();
#pragma once

#include <cstdint>

#include "mfc/string.h"
#include "win32/windef.h"

// The packed position of the game protocol: x then z as unsigned 24-bit
// big-endian server units; 0xFFFFFF stands for -1 both ways.
enum : LONG { PACKED_COORD_NONE = 0xFFFFFF };

class CMsgReader {
public:
    CMsgReader(const void* data, int length, int position = 0);

    bool Ok() const { return m_nError == 0; }
    int Error() const { return m_nError; }
    int Position() const { return m_nPosition; }
    int Length() const { return m_nLength; }
    // The whole message the reader reads.
    const BYTE* Data() const { return m_pData; }
    int Remaining() const { return m_nError ? 0 : m_nLength - m_nPosition; }
    // Makes the reader fail with code (negative); the first failure stays.
    void Fail(int code);

    bool Byte(BYTE& out);
    bool Byte(signed char& out);
    bool Word(WORD& out);
    bool Short(SHORT& out);
    bool Dword(DWORD& out);
    bool Long(LONG& out);
    // Widening forms: the value sign-extended (S) or zero-extended (U).
    bool ByteS(LONG& out);
    bool ByteU(LONG& out);
    bool ShortS(LONG& out);
    bool WordU(LONG& out);
    // A 32-bit IEEE single sent as its bit pattern.
    bool Float(float& out);

    // A counted byte block into out (capacity bytes); *read gets its size.
    // A block longer than the capacity fails with -2 before anything is
    // written.
    bool Block(void* out, int capacity, int* read = nullptr);
    // A counted block of at most capacity bytes, zero-padded into out, which
    // holds capacity + 1 bytes and ends with a zero.
    bool Text(char* out, int capacity, int* read = nullptr);
    // A counted UTF-8 string of at most capacity bytes, as wide text.
    bool String(CString& out, int capacity);
    // A counted block of at most capacity bytes of narrow text in the given
    // code page (0: the system's), taken up to its first zero byte.
    bool AnsiString(CString& out, int capacity, UINT codePage = 0);

    // Counted arrays of 16-bit and 32-bit values: a count larger than
    // capacity fails with -2 before anything is written; *count gets the
    // number read.
    bool WordArray(WORD* out, int capacity, int* count);
    bool DwordArray(DWORD* out, int capacity, int* count);
    // A count field of the message (8, 16 or 32 bits) that the caller will
    // read that many elements for: above capacity the reader fails with
    // failCode (the handlers' own check, -1) and count is untouched.
    bool Count8(int& count, int capacity, int failCode = -1);
    bool Count16(int& count, int capacity, int failCode = -1);
    bool Count32(int& count, int capacity, int failCode = -1);

    // Packed position (6 bytes) in server units, 0xFFFFFF read as -1.
    bool PackedPosition(LONG& x, LONG& z);
    // The direction byte: signed steps of 2 degrees.
    bool Direction(signed char& out);
    // Skips bytes that the client does not keep.
    bool Skip(int bytes);

private:
    bool Take(int result);
    // A count value read: kept in count when it is within capacity, else
    // the reader fails with failCode.
    bool AcceptCount(DWORD value, int& count, int capacity, int failCode);

    const BYTE* m_pData;
    int m_nLength;
    int m_nPosition;
    int m_nError = 0;
};

class CMsgWriter {
public:
    // Writes into buffer (capacity bytes) from position 0.
    CMsgWriter(void* buffer, int capacity);

    bool Ok() const { return m_nError == 0; }
    int Error() const { return m_nError; }
    // The bytes written so far.
    int Length() const { return m_nPosition; }
    const BYTE* Data() const { return m_pBuffer; }
    void Fail(int code);

    bool Byte(int value);
    bool Word(int value);
    bool Dword(DWORD value);
    bool Long(LONG value) { return Dword(static_cast<DWORD>(value)); }
    bool Float(float value);
    // A counted byte block.
    bool Block(const void* data, int length);
    // Wide text as a counted UTF-8 block (length in units, -1: to its end).
    bool String(LPCWSTR text, int length = -1);
    bool String(const CString& text) { return String(text.GetString(), text.GetLength()); }
    // Narrow text in the system's code page, turned into wide text and sent
    // as UTF-8; a backslash becomes the currency sign of codePage (U+00A5
    // under 932, U+20A9 under 949).
    bool AnsiString(LPCSTR text, UINT codePage);
    bool WordArray(const WORD* values, int count);
    bool DwordArray(const DWORD* values, int count);
    // Packed position from server units; a value outside 0..0xFFFFFF is sent
    // as 0xFFFFFF.
    bool PackedPosition(LONG x, LONG z);

private:
    bool Take(int result);

    BYTE* m_pBuffer;
    int m_nCapacity;
    int m_nPosition = 0;
    int m_nError = 0;
};
