/*
 * Loads an effect file into one shared buffer and reads parts, elements and program headers from
 * it by byte offset. The creator first checks the file header, then reads the whole file into
 * memory, and later wraps that buffer in the resource object. From then on a part is found through
 * the offset table behind the header, and its elements are walked one after another, each ending
 * in a program block. Records are copied out, while program code is handed out as a view into the
 * buffer.
 */
#include "engine3d/particles/effectdata.h"

#include <cstring>

#include "engine3d/core/sharedarray.h"

IMPLEMENT_TYPEID_BASE(CEffectData, C3DResource)

namespace {

// Copies the bytes because offsets from the file need not be aligned; the caller must have made
// sure that four bytes are readable.
DWORD ReadU32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

bool CheckEffectFileHeader(const BYTE* header, DWORD available, DWORD* total)
{
    if (!header || available < kEffectFileHeaderSize) return false;
    if (std::memcmp(header, "VSEF", 4) != 0) return false;
    // Versions 0120 to 0131, compared character by character.
    const DWORD version = ReadU32(header + 4);
    if (!TagNotAfter(MakeTag("0120"), version) || !TagNotAfter(version, MakeTag("0131"))) return false;
    const DWORD size = ReadU32(header + 8);
    const DWORD parts = ReadU32(header + 12);
    // A size below the header would leave a buffer smaller than the header
    // and an underflowing remainder; the part offset table must fit.
    if (size < kEffectFileHeaderSize || size > available) return false;
    // Dividing instead of multiplying keeps a huge part count from wrapping: with 40 bytes after
    // the header, at most 10 parts pass.
    if (parts > (size - kEffectFileHeaderSize) / 4) return false;
    if (total) *total = size;
    return true;
}

CEffectData::CEffectData(void* buffer, DWORD size) : m_dwSize(size) { AssignSharedArray(&m_pBuffer, buffer); }

CEffectData::~CEffectData() { ReleaseSharedArray(&m_pBuffer); }

// Compares before subtracting, so an offset near the top of the DWORD range cannot wrap. In an
// image of 100 bytes, offset 96 passes and 97 fails; on failure *out is left untouched.
bool CEffectData::Word(DWORD offset, DWORD* out) const
{
    if (!m_pBuffer || offset > m_dwSize || m_dwSize - offset < 4) return false;
    *out = ReadU32(GetImage() + offset);
    return true;
}

DWORD CEffectData::GetVersion() const
{
    if (m_dwSize < kEffectFileHeaderSize) return 0;
    const BYTE* v = GetImage() + 4;
    DWORD n = 0;
    // Builds the number digit by digit: "0131" goes through 0, 1 and 13 to 131.
    for (int i = 0; i < 4; ++i) n = n * 10 + static_cast<DWORD>(v[i] - '0');
    return n;
}

DWORD CEffectData::GetPartCount() const
{
    DWORD n = 0;
    return Word(12, &n) ? n : 0;
}

bool CEffectData::GetPartOffset(DWORD index, DWORD* offset) const
{
    if (index >= GetPartCount()) return false;
    return Word(kEffectFileHeaderSize + 4 * index, offset);
}

// The head takes 80 bytes: a 64-byte matrix, three 4-byte times and the flags word.
bool CEffectData::ReadTimedHead(DWORD offset, SEffectTimedHead* out) const
{
    if (offset > m_dwSize || m_dwSize - offset < 80) return false;
    const BYTE* p = GetImage() + offset;
    std::memcpy(&out->matrix, p, 64);
    std::memcpy(&out->elapsed, p + 64, 4);
    std::memcpy(&out->delay, p + 68, 4);
    std::memcpy(&out->duration, p + 72, 4);
    out->flags = ReadU32(p + 76);
    return true;
}

// Elements have no offset table, so each one is found only from the end of the one before. One bad
// element therefore fails the whole part, and *out may then be partly filled.
bool CEffectData::ReadPart(DWORD index, SEffectPartRecord* out) const
{
    DWORD offset = 0, count = 0;
    if (!GetPartOffset(index, &offset) || !ReadTimedHead(offset, &out->head) || !Word(offset + 80, &count))
        return false;
    out->offset = offset;
    out->elements.clear();
    DWORD at = offset + kEffectPartHeadSize;
    for (DWORD i = 0; i < count; ++i) {
        SEffectElementRecord e{};
        e.offset = at;
        if (!Word(at, &e.kind) || e.kind != 1) return false;
        if (!ReadTimedHead(at + 4, &e.head)) return false;
        e.programOffset = at + 4 + kEffectElementHeadSize;
        if (!Word(e.programOffset, &e.programSize)) return false;
        SEffectProgramHeader header;
        SEffectCode code;
        // Besides checking the block, this guarantees that programSize covers at least a program
        // header and stays inside the image, so the step to the next element moves forward.
        if (!ReadProgramHeader(e.programOffset, e.programSize, &header, &code)) return false;
        out->elements.push_back(e);
        at = e.programOffset + e.programSize;
    }
    return true;
}

// *code points into the image, so it must not outlive the buffer.
bool CEffectData::ReadProgramHeader(DWORD offset, DWORD size, SEffectProgramHeader* out, SEffectCode* code) const
{
    if (offset > m_dwSize || size > m_dwSize - offset || !ReadEffectProgramHeader(GetImage() + offset, size, out))
        return false;
    if (code) *code = SEffectCode{GetImage() + offset, size};
    return true;
}

bool ReadEffectProgramHeader(const BYTE* p, DWORD size, SEffectProgramHeader* out)
{
    if (!p || size < kEffectProgramHeaderSize || (size & 3) != 0) return false;
    // The block's first word repeats its size and must agree with the size passed in.
    if (ReadU32(p) != size) return false;
    out->size = size;
    out->relocated = ReadU32(p + 4);
    for (int i = 0; i < 4; ++i) {
        out->counts[i] = ReadU32(p + 8 + std::ptrdiff_t{4} * i);
        out->arrays[i] = ReadU32(p + 24 + std::ptrdiff_t{4} * i);
    }
    out->owner = ReadU32(p + 40);
    std::memcpy(&out->fading, p + 44, 2);
    std::memcpy(&out->fadeMode, p + 46, 2);
    std::memcpy(&out->fadeTime, p + 48, 4);
    std::memcpy(&out->fadeElapsed, p + 52, 4);
    std::memcpy(&out->fadeFactor, p + 56, 4);
    // Each offset array and each object offset it holds lie inside the
    // block (a zero entry is no object).
    for (int i = 0; i < 4; ++i) {
        const DWORD n = out->counts[i], array = out->arrays[i];
        // An empty array's offset is not looked at, so it may hold any value.
        if (n == 0) continue;
        // For a block of 200 bytes and an array at 180, at most 5 entries fit.
        if (array == 0 || array > size || n > (size - array) / 4) return false;
        for (DWORD k = 0; k < n; ++k) {
            const DWORD entry = ReadU32(p + array + std::size_t{4} * k);
            if (entry != 0 && (entry < kEffectProgramHeaderSize || entry >= size)) return false;
        }
    }
    return true;
}

C3DResource* CEffectDataCreator::CreateFromMemory(void* buffer, DWORD size)
{
    DWORD total = 0;
    if (!buffer || !CheckEffectFileHeader(static_cast<const BYTE*>(buffer), size, &total)) return nullptr;
    // Passes the size from the header, not the buffer's, so bytes after the stated end are out of
    // reach.
    return new CEffectData(buffer, total);
}

// Returns 1 on success and 0 on failure, with *size set only once everything has been read.
int CEffectDataCreator::ReadFileData(IFile& file, void** buffer, DWORD* size)
{
    *buffer = nullptr;
    *size = 0;
    BYTE header[kEffectFileHeaderSize];
    if (file.Read(header, kEffectFileHeaderSize) != kEffectFileHeaderSize) return 0;
    // Checked against what the file holds before anything is allocated.
    const DWORD available = file.GetSize() >= file.GetPosition() - kEffectFileHeaderSize
                                ? file.GetSize() - (file.GetPosition() - kEffectFileHeaderSize)
                                : 0;
    DWORD total = 0;
    if (!CheckEffectFileHeader(header, available, &total)) return 0;
    if (!AllocateSharedArray(buffer, total)) return 0;
    std::memcpy(*buffer, header, kEffectFileHeaderSize);
    const DWORD rest = total - kEffectFileHeaderSize;
    // A file that is only a header has no rest to read; a short read gives the buffer back.
    if (rest && file.Read(static_cast<BYTE*>(*buffer) + kEffectFileHeaderSize, rest) != rest) {
        ReleaseSharedArray(buffer);
        return 0;
    }
    *size = total;
    return 1;
}
