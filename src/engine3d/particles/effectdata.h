// Effect data files ("VSEF"): one whole file per visual effect, kept in memory
// as an effect data resource. The engine reads its headers through bounded
// accessors: the part offset table, each part's head and element records,
// and the element program blocks, whose offsets stay as they are in the
// image (a program block is copied out and relocated by the element that
// uses it). A malformed part, element or program block is refused when it is
// read, so that the effect object built from it fails instead of reading
// outside the image.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/particles/effectcode.h"
#include "engine3d/resources/resources.h"
#include "win32/windef.h"

inline constexpr DWORD kEffectDataIdBase = 0x2000000;
inline constexpr DWORD kEffectFileHeaderSize = 16;
inline constexpr DWORD kEffectPartHeadSize = 84;     // matrix, four values, element count
inline constexpr DWORD kEffectElementHeadSize = 80;  // matrix and four values before the program block
inline constexpr DWORD kEffectProgramHeaderSize = 60;

// The resource id of effect data number n.
inline DWORD EffectDataId(DWORD n) { return kEffectDataIdBase + n; }

// The head shared by parts and kind-1 elements.
struct SEffectTimedHead {
    D3DXMATRIX matrix;
    float elapsed;
    float delay;
    float duration;  // parts: negative lives while an element is alive
    DWORD flags;     // bit 0 enabled, bit 1 running
};

// A kind-1 element and where its program block lies in the image.
struct SEffectElementRecord {
    DWORD kind;
    DWORD offset;  // of the element record (its kind word)
    SEffectTimedHead head;
    DWORD programOffset;
    DWORD programSize;
};

struct SEffectPartRecord {
    DWORD offset;
    SEffectTimedHead head;
    std::vector<SEffectElementRecord> elements;
};

// The header of a program block.
struct SEffectProgramHeader {
    DWORD size;
    DWORD relocated;
    DWORD counts[4];  // emitters, second list, particle groups, fourth list
    DWORD arrays[4];  // offsets of the four offset arrays (0 none)
    DWORD owner;
    WORD fading;
    WORD fadeMode;  // 0 never fades, 1 linear, other exponential
    float fadeTime;
    float fadeElapsed;
    float fadeFactor;
};

// The header of the program block of size bytes at p, its offset arrays and
// their entries checked against the block.
bool ReadEffectProgramHeader(const BYTE* p, DWORD size, SEffectProgramHeader* out);

class CEffectData : public C3DResource {
    DECLARE_TYPEID()
public:
    // Takes a reference of its own to the shared buffer holding size bytes.
    CEffectData(void* buffer, DWORD size);

    const BYTE* GetImage() const { return static_cast<const BYTE*>(m_pBuffer); }
    DWORD GetSize() const { return m_dwSize; }
    // The four version digits as a number (120 to 131).
    DWORD GetVersion() const;
    DWORD GetPartCount() const;
    // Offset of part i from the start of the image; false outside the table.
    bool GetPartOffset(DWORD index, DWORD* offset) const;
    // Part i with its elements; false for an offset, element record or
    // program block outside the image, or an element kind other than 1.
    bool ReadPart(DWORD index, SEffectPartRecord* out) const;
    // The program block at offset: its header, its four offset arrays and
    // their entries inside the block. The view of its code is *code.
    bool ReadProgramHeader(DWORD offset, DWORD size, SEffectProgramHeader* out, SEffectCode* code) const;

protected:
    ~CEffectData() override;

private:
    bool ReadTimedHead(DWORD offset, SEffectTimedHead* out) const;
    bool Word(DWORD offset, DWORD* out) const;

    void* m_pBuffer = nullptr;
    DWORD m_dwSize = 0;
};

// Reads and checks effect data files and makes their resources.
class CEffectDataCreator : public CResourceCreator {
public:
    // A resource over the buffer (checked once more); null when it is no
    // effect data image.
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
    // The 16-byte header must carry "VSEF", a version from 0120 to 0131 and
    // a total size of at least 16 that the file holds, with room for the part
    // offset table; then the whole image is read. 0 (no buffer left) on any
    // failure.
    int ReadFileData(IFile& file, void** buffer, DWORD* size) override;
};

// Checks a 16-byte header against the bytes available; the total size.
bool CheckEffectFileHeader(const BYTE* header, DWORD available, DWORD* total);
