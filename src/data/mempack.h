// Memory packs: the little-endian cursor every data loader reads with, and
// the readers that fill it from plain, packed and localized data files.
//
// Packed data file:    magic 0x1A43574D, unpacked size, packed size (all
//                      32-bit little-endian), then the zlib stream; the file
//                      is exactly packed size + 12 bytes long.
// Localized data file: five (offset, size) pairs, one per region, each
//                      section being a complete packed data file.
// Plain data file:     the bytes as they are.
//
// CMemPack is a bounded cursor: a read, write or seek past the end of its
// block does nothing (reads give 0 or leave the target unchanged) and sets
// the failure state, which stays set until ClearFailed. Loaders read their
// counts and check them against GetRemaining() before trusting them.
#pragma once

#include <string>

#include "win32/windef.h"

class CMemPack {
public:
    CMemPack() = default;
    // A cursor over the caller's block of size bytes; the block stays the
    // caller's.
    CMemPack(void* block, DWORD size) { Attach(block, size); }
    CMemPack(const void* block, DWORD size) { Attach(const_cast<void*>(block), size); }
    virtual ~CMemPack() = default;

    CMemPack(const CMemPack&) = delete;
    CMemPack& operator=(const CMemPack&) = delete;

    // Points the cursor at a new block (nullptr for none) and clears the
    // failure state.
    void Attach(void* block, DWORD size);

    BYTE ReadByte();
    char ReadChar();
    WORD ReadWord();
    SHORT ReadShort();
    DWORD ReadDWord();
    LONG ReadLong();
    float ReadFloat();
    // Copies count bytes; false (buffer untouched) when fewer remain.
    bool ReadBytes(void* buffer, DWORD count);
    // Empties text, then appends bytes up to the next zero byte, which is
    // consumed. Without a zero byte before the end the read fails, the
    // cursor stays and text is left empty.
    bool ReadStringA(std::string& text);
    // The same with 16-bit units and a zero unit.
    bool ReadStringW(std::u16string& text);
    // ReadStringW, then restores the scrambled text: its 2n bytes are XORed
    // with the scrambling key from byte 0 of the text.
    bool ReadDecodeString(std::u16string& text);

    bool WriteByte(BYTE v);
    bool WriteChar(char v);
    bool WriteWord(WORD v);
    bool WriteShort(SHORT v);
    bool WriteDWord(DWORD v);
    bool WriteLong(LONG v);
    bool WriteFloat(float v);
    // Writes each unit and a terminating zero unit.
    bool WriteStringW(const std::u16string& text);
    bool WriteBytes(const void* data, DWORD count);

    // Sets the cursor to base + position; a position beyond the block fails.
    bool Seek(DWORD position);
    // Moves the cursor count bytes forward.
    bool Skip(DWORD count);
    // Cursor - base in bytes; 0 without a block.
    DWORD GetPosition() const;
    BYTE* GetData() const { return m_pBase; }
    DWORD GetBlockSize() const;
    // Bytes between the cursor and the end of the block.
    DWORD GetRemaining() const;
    bool IsFailed() const { return m_failed; }
    void ClearFailed() { m_failed = false; }

protected:
    // Reserves n bytes at the cursor for a read or write; nullptr (failure
    // set, unless there is no block at all) when fewer remain.
    BYTE* Take(DWORD n);

    BYTE* m_pBase = nullptr;
    BYTE* m_pCurrent = nullptr;
    BYTE* m_pEnd = nullptr;
    bool m_failed = false;
};

// A memory pack that owns its block, read whole from a data file. Close
// releases the block; the destructor closes too, so a reader that goes out
// of scope never leaks its block.
class CMemPackReadFile : public CMemPack {
public:
    CMemPackReadFile() = default;
    ~CMemPackReadFile() override;

    // The file's bytes as they are. A missing or empty file fails.
    bool OpenPlainFile(const std::string& path);
    // A packed data file, unpacked.
    bool OpenPackedFile(const std::string& path);
    // The current region's section of a localized data file, unpacked. A
    // section of size 0, or one that lies outside the file, fails.
    bool OpenLocalizedFile(const std::string& path);
    // Unpacks a packed data file held in memory (the bytes stay the caller's).
    bool OpenPackedMemory(const BYTE* bytes, DWORD length);
    void Close();

    DWORD GetSize() const { return m_dwSize; }

private:
    void TakeBlock(BYTE* block, DWORD size);

    DWORD m_dwSize = 0;
};

// Loaders use these names for packed and localized files; they add nothing.
class CMemPackDecodeFile : public CMemPackReadFile {
public:
    ~CMemPackDecodeFile() override = default;
};

class CMemPackDecodeLocalizeFile : public CMemPackReadFile {
public:
    ~CMemPackDecodeLocalizeFile() override = default;
};

// Result codes of InflatePackedData. Negative values are zlib error codes.
enum : int {
    PACKED_OK = 0,
    PACKED_NO_MEMORY = 2,
    PACKED_BAD_MAGIC = 3,
    PACKED_BAD_ARGUMENT = 6,
};

// Called after every inflate step (and once at the end) for a progress bar.
struct IInflateProgress {
    virtual ~IInflateProgress() = default;
    virtual void OnInflateProgress() = 0;
};

// Checks and unpacks one packed data file into a new block of exactly the
// unpacked size. 0 on success; 2 no memory; 3 wrong magic; 6 a missing or
// zero argument, or a length other than packed size + 12; a negative zlib
// code when the stream is bad. The stream must end (Z_STREAM_END) and give
// exactly the unpacked size: a shorter or longer output is Z_DATA_ERROR.
// Once the block is allocated it is returned through block and size whatever
// the result, and the caller releases it with FreePackedData; the early
// refusals (2, 3, 6) write nothing.
int InflatePackedData(const BYTE* packed, DWORD length, BYTE** block, DWORD* size,
                      IInflateProgress* progress = nullptr);
// 0 when the block was released or was null.
int FreePackedData(BYTE* block);

// The region code from an ANSI code page: 932 gives 0, 949 gives 1, 950
// gives 2, 936 gives 3, any other 4.
int RegionFromCodePage(UINT codePage);
// The region whose section localized files yield: the current data
// context's (4 until the application sets it).
int GetDataRegion();
