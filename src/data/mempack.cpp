/*
 * Moves little-endian values in and out of a bounded memory block, and fills such blocks from
 * plain, packed and per-region files. Fixed-size reads and writes reserve their bytes through
 * Take, while the string readers look for the terminator first and then move the cursor
 * themselves. The opening methods of the owning reader end in TakeBlock, which adopts a malloc
 * block that Close later frees. Packed and localized files get there by way of OpenPackedMemory
 * and InflatePackedData.
 */
#include "data/mempack.h"

#include "data/datacontext.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "data/datakeys.h"
#include "data/datapath.h"

namespace {

// Step size of the inflate loop, in and out.
constexpr DWORD kInflateStep = 8196;

// Built byte by byte, so the source needs no alignment and the host's byte order does not matter.
// Each byte is widened before its shift, which keeps a top byte of 0x80 or more out of the sign
// bit of an int.
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Reads the whole of a data file into a new heap block; false for a file that
// cannot be opened, is empty, or cannot be read or allocated.
bool ReadWholeFile(const std::string& path, BYTE** block, DWORD* size)
{
    CFile file;
    if (!OpenDataFile(file, path)) return false;
    ULONGLONG fileLength = 0;
    // Sizes are DWORDs throughout, so a file longer than 0xFFFFFFFF bytes is refused here before
    // the length is narrowed.
    bool ok = GetDataFileLength(file, fileLength) && fileLength > 0 && fileLength <= 0xFFFFFFFFULL;
    BYTE* buf = nullptr;
    const DWORD length = ok ? static_cast<DWORD>(fileLength) : 0;
    if (ok) {
        buf = static_cast<BYTE*>(std::malloc(length));
        ok = buf != nullptr && ReadDataFileAt(file, buf, length, 0);
    }
    // The outputs are set only on success; until then the buffer belongs to this function, and
    // freeing a null one does nothing.
    if (!ok) {
        std::free(buf);
        return false;
    }
    *block = buf;
    *size = length;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CMemPack

void CMemPack::Attach(void* block, DWORD size)
{
    // The former block is only forgotten, not freed. An owner has to release it first, as Close
    // does.
    m_pBase = static_cast<BYTE*>(block);
    m_pCurrent = m_pBase;
    m_pEnd = m_pBase ? m_pBase + size : nullptr;
    m_failed = false;
}

BYTE* CMemPack::Take(DWORD n)
{
    if (!m_pBase) return nullptr;
    // Compares the room left instead of advancing the pointer, so a huge n cannot run past the
    // block. With 3 bytes left a ReadDWord fails and the cursor stays, so a later ReadWord still
    // succeeds while the failure flag remains set.
    if (static_cast<size_t>(m_pEnd - m_pCurrent) < n) {
        m_failed = true;
        return nullptr;
    }
    BYTE* p = m_pCurrent;
    m_pCurrent += n;
    return p;
}

BYTE CMemPack::ReadByte()
{
    const BYTE* p = Take(1);
    return p ? p[0] : 0;
}

char CMemPack::ReadChar() { return static_cast<char>(ReadByte()); }

// A failed read gives 0, just like a stored 0; IsFailed tells them apart.
WORD CMemPack::ReadWord()
{
    const BYTE* p = Take(2);
    return p ? static_cast<WORD>(p[0] | p[1] << 8) : 0;
}

SHORT CMemPack::ReadShort() { return static_cast<SHORT>(ReadWord()); }

DWORD CMemPack::ReadDWord()
{
    const BYTE* p = Take(4);
    return p ? Le32(p) : 0;
}

LONG CMemPack::ReadLong() { return static_cast<LONG>(ReadDWord()); }

float CMemPack::ReadFloat()
{
    const DWORD bits = ReadDWord();
    float f;
    // Copies the bit pattern without converting the value; a failed read leaves bits at 0, which
    // is 0.0f.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool CMemPack::ReadBytes(void* buffer, DWORD count)
{
    // A count of 0 succeeds whenever there is a block and never touches buffer.
    if (count == 0) return m_pBase != nullptr;
    const BYTE* p = Take(count);
    if (!p) return false;
    std::memcpy(buffer, p, count);
    return true;
}

bool CMemPack::ReadStringA(std::string& text)
{
    if (!m_pBase) return false;
    const BYTE* zero = static_cast<const BYTE*>(std::memchr(m_pCurrent, 0, m_pEnd - m_pCurrent));
    text.clear();
    if (!zero) {
        m_failed = true;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(m_pCurrent), zero - m_pCurrent);
    // Steps over the zero byte too, so an empty string still consumes one byte.
    m_pCurrent = const_cast<BYTE*>(zero) + 1;
    return true;
}

bool CMemPack::ReadStringW(std::u16string& text)
{
    if (!m_pBase) return false;
    // Moves in whole units from the cursor, so two zero bytes that straddle a unit border do not
    // end the text. For 41 00 00 00 it stops at byte 2: one unit is read and the cursor moves 4
    // bytes.
    const BYTE* p = m_pCurrent;
    while (m_pEnd - p >= 2 && (p[0] | p[1]) != 0) p += 2;
    // A single odd byte left at the end counts as a missing terminator.
    if (m_pEnd - p < 2) {
        text.clear();
        m_failed = true;
        return false;
    }
    const size_t units = static_cast<size_t>(p - m_pCurrent) / 2;
    text.resize(units);
    for (size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(m_pCurrent[2 * i] | m_pCurrent[2 * i + 1] << 8);
    m_pCurrent = const_cast<BYTE*>(p) + 2;
    return true;
}

bool CMemPack::ReadDecodeString(std::u16string& text)
{
    // The terminator is searched for in the stored, still scrambled units; only the units before
    // it are XORed.
    if (!ReadStringW(text)) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unit i takes key bytes 2i and 2i + 1, low byte first, so unit 3 uses bytes 6 and 7. The
        // index starts again at 0 for each string.
        const unsigned lo = datakeys::ScrambleKeyByte(2 * i);
        const unsigned hi = datakeys::ScrambleKeyByte(2 * i + 1);
        text[i] = static_cast<char16_t>(text[i] ^ (lo | hi << 8));
    }
    return true;
}

bool CMemPack::WriteByte(BYTE v)
{
    BYTE* p = Take(1);
    if (!p) return false;
    p[0] = v;
    return true;
}

bool CMemPack::WriteChar(char v) { return WriteByte(static_cast<BYTE>(v)); }

bool CMemPack::WriteWord(WORD v)
{
    BYTE* p = Take(2);
    if (!p) return false;
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    return true;
}

bool CMemPack::WriteShort(SHORT v) { return WriteWord(static_cast<WORD>(v)); }

bool CMemPack::WriteDWord(DWORD v)
{
    BYTE* p = Take(4);
    if (!p) return false;
    // Lowest byte first, the mirror of Le32: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
    return true;
}

bool CMemPack::WriteLong(LONG v) { return WriteDWord(static_cast<DWORD>(v)); }

bool CMemPack::WriteFloat(float v)
{
    DWORD bits;
    std::memcpy(&bits, &v, sizeof bits);
    return WriteDWord(bits);
}

bool CMemPack::WriteStringW(const std::u16string& text)
{
    if (!m_pBase) return false;
    // Room for the whole text and its terminator is checked first, so a text that does not fit
    // writes nothing. With 7 bytes left there is room for 3 units, that is 2 characters and the
    // zero.
    if (GetRemaining() / 2 < text.size() + 1) {
        m_failed = true;
        return false;
    }
    for (char16_t c : text) WriteWord(c);
    return WriteWord(0);
}

bool CMemPack::WriteBytes(const void* data, DWORD count)
{
    if (count == 0) return m_pBase != nullptr;
    BYTE* p = Take(count);
    if (!p) return false;
    std::memcpy(p, data, count);
    return true;
}

bool CMemPack::Seek(DWORD position)
{
    if (!m_pBase) return false;
    // A position equal to the block size is allowed and puts the cursor at the end, where nothing
    // remains to read.
    if (position > GetBlockSize()) {
        m_failed = true;
        return false;
    }
    m_pCurrent = m_pBase + position;
    return true;
}

bool CMemPack::Skip(DWORD count) { return Take(count) != nullptr; }

DWORD CMemPack::GetPosition() const { return m_pBase ? static_cast<DWORD>(m_pCurrent - m_pBase) : 0; }

DWORD CMemPack::GetBlockSize() const { return m_pBase ? static_cast<DWORD>(m_pEnd - m_pBase) : 0; }

DWORD CMemPack::GetRemaining() const { return m_pBase ? static_cast<DWORD>(m_pEnd - m_pCurrent) : 0; }

// ---------------------------------------------------------------------------
// CMemPackReadFile

CMemPackReadFile::~CMemPackReadFile() { Close(); }

// Takes ownership of a block that must come from malloc, because Close passes it to free. It must
// not be the block already held, which is freed first.
void CMemPackReadFile::TakeBlock(BYTE* block, DWORD size)
{
    Close();
    Attach(block, size);
    m_dwSize = size;
}

// Can be called repeatedly: after the first call the base is null and free ignores it. Pointers
// obtained from GetData are invalid afterwards.
void CMemPackReadFile::Close()
{
    std::free(m_pBase);
    Attach(nullptr, 0);
    m_dwSize = 0;
}

bool CMemPackReadFile::OpenPlainFile(const std::string& path)
{
    Close();
    BYTE* block = nullptr;
    DWORD size = 0;
    if (!ReadWholeFile(path, &block, &size)) return false;
    TakeBlock(block, size);
    return true;
}

bool CMemPackReadFile::OpenPackedMemory(const BYTE* bytes, DWORD length)
{
    // The old block goes before the input is read, so bytes must not point into this reader's own
    // block.
    Close();
    BYTE* out = nullptr;
    DWORD outSize = 0;
    if (InflatePackedData(bytes, length, &out, &outSize) != PACKED_OK) {
        // InflatePackedData may return a block along with an error; it is released here, and the
        // reader stays closed.
        FreePackedData(out);
        return false;
    }
    TakeBlock(out, outSize);
    return true;
}

bool CMemPackReadFile::OpenPackedFile(const std::string& path)
{
    Close();
    BYTE* raw = nullptr;
    DWORD rawSize = 0;
    if (!ReadWholeFile(path, &raw, &rawSize)) return false;
    const bool ok = OpenPackedMemory(raw, rawSize);
    // The packed bytes are needed only while unpacking, as the reader keeps a separate block.
    std::free(raw);
    return ok;
}

bool CMemPackReadFile::OpenLocalizedFile(const std::string& path)
{
    Close();
    CFile file;
    if (!OpenDataFile(file, path)) return false;
    BYTE table[datakeys::kLocalizedTableSize];
    ULONGLONG fileLength = 0;
    bool ok = GetDataFileLength(file, fileLength) && ReadDataFileAt(file, table, sizeof table, 0);
    BYTE* section = nullptr;
    DWORD sectionSize = 0;
    if (ok) {
        // Each region has an 8-byte pair: region 2 reads its offset at byte 16 and its size at
        // byte 20.
        const BYTE* entry = table + 8 * static_cast<std::size_t>(GetDataRegion());
        const LONG offset = static_cast<LONG>(Le32(entry));
        sectionSize = Le32(entry + 4);
        // The offset is signed, so stored values from 0x80000000 up are negative and refused. The
        // end is summed in 64 bits to keep it from wrapping.
        ok = sectionSize != 0 && offset >= 0 && static_cast<ULONGLONG>(offset) + sectionSize <= fileLength;
        if (ok) {
            section = static_cast<BYTE*>(std::malloc(sectionSize));
            ok = section && ReadDataFileAt(file, section, sectionSize, static_cast<ULONGLONG>(offset));
        }
    }
    file.Abort();
    if (ok) ok = OpenPackedMemory(section, sectionSize);
    std::free(section);
    return ok;
}

// ---------------------------------------------------------------------------
// Inflate

int InflatePackedData(const BYTE* packed, DWORD length, BYTE** block, DWORD* size, IInflateProgress* progress)
{
    if (!packed || !block || !size || length == 0) return PACKED_BAD_ARGUMENT;
    // Four bytes are required before the magic is read, and the full header only after it. A short
    // input with a wrong magic therefore reports PACKED_BAD_MAGIC, not PACKED_BAD_ARGUMENT.
    if (length < 4) return PACKED_BAD_ARGUMENT;
    if (Le32(packed) != datakeys::kPackedMagic) return PACKED_BAD_MAGIC;
    if (length < datakeys::kPackedHeaderSize) return PACKED_BAD_ARGUMENT;
    const DWORD unpacked = Le32(packed + 4);
    const DWORD packedSize = Le32(packed + 8);
    if (static_cast<unsigned long long>(packedSize) + datakeys::kPackedHeaderSize != length) return PACKED_BAD_ARGUMENT;

    // Deflate cannot expand by more than about 1032 to 1: a larger stated size
    // would only fail after a huge allocation.
    if (static_cast<unsigned long long>(unpacked) > static_cast<unsigned long long>(packedSize) * 1040ULL + 64)
        return Z_DATA_ERROR;

    // malloc(0) may return null, which would pass for a lack of memory, so an empty result still
    // gets one byte.
    BYTE* out = static_cast<BYTE*>(std::malloc(unpacked ? unpacked : 1));
    if (!out) return PACKED_NO_MEMORY;

    // The zeroed allocator fields make zlib use its default allocator.
    z_stream zs{};
    zs.next_in = const_cast<Bytef*>(packed + datakeys::kPackedHeaderSize);
    zs.next_out = out;
    int result = inflateInit(&zs);
    if (result < 0) {
        *block = out;
        *size = unpacked;
        return result;
    }
    result = Z_OK;
    bool ended = false;
    // The steps exist for the progress report. Without one, the whole stream
    // is offered at once and inflated straight into the block: zlib then keeps
    // no window copy of the output and stays in its fast loop, where small
    // steps would copy every byte into the window and slow down at each edge.
    // The result codes are the same either way.
    const DWORD step = progress ? kInflateStep : 0xFFFFFFFFu;
    const int flush = progress ? Z_NO_FLUSH : Z_FINISH;
    // Ends on an error, at the end of the stream, or when output or input is used up. A stated
    // size of 0 skips the loop and leaves the whole check to the spare byte below.
    while (result == Z_OK && !ended && zs.total_out < unpacked && zs.total_in < packedSize) {
        // zlib advances the pointers itself; only the amounts are renewed, from its totals. With
        // 10000 packed bytes and 8196 consumed, the next step offers 1804.
        zs.avail_in = std::min<DWORD>(step, packedSize - static_cast<DWORD>(zs.total_in));
        zs.avail_out = std::min<DWORD>(step, unpacked - static_cast<DWORD>(zs.total_out));
        const int r = inflate(&zs, flush);
        // Z_NEED_DICT is the positive value 2, which a caller would read as PACKED_NO_MEMORY, so
        // it is turned into a data error.
        if (r == Z_STREAM_END)
            ended = true;
        else if (r == Z_BUF_ERROR || r == Z_NEED_DICT)
            result = Z_DATA_ERROR;  // no progress possible
        else if (r != Z_OK)
            result = r;
        if (progress) progress->OnInflateProgress();
    }
    if (result == Z_OK && !ended) {
        // The output is full or the input used up without the end of the
        // stream: the stream must end now and give no further byte.
        BYTE spare;
        // In steps, the output can fill up while the stream's trailer is still unread. This call
        // reads on to the end; if it fills the spare byte, the stream is longer than stated.
        zs.next_out = &spare;
        zs.avail_out = 1;
        zs.avail_in = packedSize - static_cast<DWORD>(zs.total_in);
        const int r = inflate(&zs, Z_NO_FLUSH);
        if (r != Z_STREAM_END || zs.avail_out == 0)
            result = Z_DATA_ERROR;
        else
            ended = true;
    }
    // Catches a stream that ended properly but too early, such as 90 bytes where 100 were stated.
    if (result == Z_OK && zs.total_out != unpacked) result = Z_DATA_ERROR;
    const int endResult = inflateEnd(&zs);
    // An error from the cleanup counts only if there was none before, so the first cause is kept.
    if (endResult < 0 && result == Z_OK) result = endResult;

    if (progress) progress->OnInflateProgress();
    *block = out;
    *size = unpacked;
    return result;
}

int FreePackedData(BYTE* block)
{
    std::free(block);
    return 0;
}

// A region code is also the index of a pair in a localized file's table, so these numbers follow
// the file layout: code 3 selects the pair at byte 24.
int RegionFromCodePage(UINT codePage)
{
    switch (codePage) {
    case 932: return 0;
    case 949: return 1;
    case 950: return 2;
    case 936: return 3;
    default: return 4;
    }
}

// Asked anew on each call, so a changed region affects the next OpenLocalizedFile but not blocks
// already loaded.
int GetDataRegion() { return CDataContext::Current().GetRegion(); }
