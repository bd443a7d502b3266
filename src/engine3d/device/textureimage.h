// Texture image containers: the "XFTX" file (one or more images, each with
// its mip levels and its animation frames or palettes) read through the
// read-only image interface CTextureImage, and the "MFTF" directory of XFTX
// files that hold one texture in several pixel formats.
//
// An image is built over a shared buffer holding the whole file; it keeps
// one reference to the buffer. Every offset, count and range of the file is
// checked against the buffer when the image is built (IsValid); the readers
// below assume a valid image and answer null or 0 for indices outside it.
#pragma once

#include <cstddef>

#include "d3d9/d3d9.h"
#include "data/datafile.h"
#include "win32/windef.h"

// "XFTX", "MFTF" as little-endian words.
constexpr DWORD TEXTURE_TAG_XFTX = 0x58544658u;
constexpr DWORD TEXTURE_TAG_MFTF = 0x4654464Du;
// Container limits: levels of one image (a 16-bit side has at most 17).
constexpr DWORD TEXTURE_MAX_LEVELS = 17;

// The fixed part of an image header; the offset table follows it.
#pragma pack(push, 1)
struct SXFT2ImageHeader {
    WORD width;
    WORD height;
    DWORD format;
    BYTE paletteCode;
    BYTE levels;
    BYTE multiplier;
    BYTE frames;
};
#pragma pack(pop)
static_assert(sizeof(SXFT2ImageHeader) == 12);

// One entry of an MFTF table.
struct SMFTFEntry {
    DWORD format;
    DWORD offset;
    DWORD size;
    DWORD reserved;
};

// The read-only image interface of all texture code.
class CTextureImage {
public:
    // Takes one reference to the shared buffer of size bytes.
    CTextureImage(void* buffer, DWORD size);
    virtual ~CTextureImage();
    CTextureImage(const CTextureImage&) = delete;
    CTextureImage& operator=(const CTextureImage&) = delete;

    virtual void GetTag(DWORD* tag) const = 0;
    virtual DWORD GetImageCount() const = 0;
    virtual const char* GetImageName(DWORD image) const;
    virtual DWORD GetLevelCount(DWORD image) const = 0;
    virtual DWORD GetFrameCount(DWORD image) const = 0;
    virtual DWORD GetPixelDesc(DWORD image) const = 0;
    virtual DWORD GetPaletteDesc(DWORD image) const = 0;
    virtual DWORD GetWidth(DWORD image, DWORD level) const = 0;
    virtual DWORD GetHeight(DWORD image, DWORD level) const = 0;
    virtual const BYTE* GetLevelData(DWORD image, DWORD level, DWORD frame) const = 0;
    virtual const BYTE* GetPaletteData(DWORD image, DWORD frame) const = 0;
    // Copies frame's palette as PALETTEENTRY bytes; 0 without copying when
    // capacity (entries) is below the palette size.
    virtual int CopyPalette(PALETTEENTRY* destination, DWORD image, DWORD frame, DWORD capacity) const = 0;
    virtual DWORD GetPaletteSize(DWORD image) const = 0;
    virtual DWORD GetLevelSize(DWORD image, DWORD level) const;
    virtual DWORD GetPitch(DWORD image, DWORD level) const;
    virtual DWORD GetPaletteBytes(DWORD image) const;
    virtual int GetCodeFlag(DWORD image) const = 0;
    virtual D3DFORMAT GetD3DFormat(DWORD image) const;
    virtual int GetNativeFormat(DWORD image) const;
    virtual int GetStorageMode(DWORD image) const;

    void* GetBuffer() const { return m_pBuffer; }
    DWORD GetBufferSize() const { return m_dwSize; }

protected:
    void* m_pBuffer = nullptr;
    DWORD m_dwSize;
};

// An image over an XFTX file.
class CXFT2Image : public CTextureImage {
public:
    CXFT2Image(void* buffer, DWORD size);

    // The layout checks passed: every header, offset table, level, palette
    // and name lies inside the buffer, each image has 1 to 17 levels and a
    // pixel format with a descriptor.
    bool IsValid() const { return m_bValid; }
    // The version word ("0200" as four characters).
    DWORD GetVersion() const;
    DWORD GetCodeSet() const;

    void GetTag(DWORD* tag) const override;
    DWORD GetImageCount() const override;
    const char* GetImageName(DWORD image) const override;
    DWORD GetLevelCount(DWORD image) const override;
    DWORD GetFrameCount(DWORD image) const override;
    DWORD GetPixelDesc(DWORD image) const override;
    DWORD GetPaletteDesc(DWORD image) const override;
    DWORD GetWidth(DWORD image, DWORD level) const override;
    DWORD GetHeight(DWORD image, DWORD level) const override;
    const BYTE* GetLevelData(DWORD image, DWORD level, DWORD frame) const override;
    const BYTE* GetPaletteData(DWORD image, DWORD frame) const override;
    int CopyPalette(PALETTEENTRY* destination, DWORD image, DWORD frame, DWORD capacity) const override;
    DWORD GetPaletteSize(DWORD image) const override;
    int GetCodeFlag(DWORD image) const override;
    D3DFORMAT GetD3DFormat(DWORD image) const override;
    int GetNativeFormat(DWORD image) const override;

private:
    bool Validate() const;
    // The image's header, or null for an index outside the file.
    const SXFT2ImageHeader* Header(DWORD image) const;
    DWORD HeaderOffset(DWORD image) const;
    // Entries of the image's offset table.
    DWORD OffsetCount(const SXFT2ImageHeader& header) const;
    DWORD TableEntry(DWORD image, DWORD slot) const;
    bool IsPaletteImage(const SXFT2ImageHeader& header) const;

    bool m_bValid = false;
};

// 1 when the buffer starts with "XFTX", a version of at least "0200" and
// code set 0.
int IsEngineXFTXFile(const void* buffer, DWORD size);

// Reads an MFTF header and its entry table from the file: a new block of
// 20 + 16 x N bytes that the caller frees with FreeMFTFHeader. Null when the
// file is not an MFTF file of version "0100" (the file is rewound and can be
// read as a plain XFTX file) or when its table is cut short (*truncated is
// then set; such a file is refused).
BYTE* ReadMFTFHeader(IFile& file, bool* truncated = nullptr);
void FreeMFTFHeader(BYTE* table);
// The table's entry count and entries.
DWORD GetMFTFEntryCount(const BYTE* table);
SMFTFEntry GetMFTFEntry(const BYTE* table, DWORD index);
// The word at offset 12, which must be 0.
DWORD GetMFTFReservedWord(const BYTE* table);
