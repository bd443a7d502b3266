// The client's texture creator: it picks the best entry of an MFTF file for
// the card and the texture options, and on the file-read worker converts
// every image that is not block-compressed into a fresh XFTX image in a
// 32-bit or 16-bit format (ordered dithering), so that the main thread only
// copies rows into textures.
//
// The worker decides on the target format from a snapshot of the card's
// format support and the options, taken at device start-up and refreshed by
// the frame step under one lock.
#pragma once

#include "engine3d/resources/textureset.h"

// What the snapshot takes from the options.
struct STextureOptionValues {
    DWORD textureSize = 0;  // "3dtexsize", 0..2
    DWORD videoMemoryMB = 0;
};

// The published record: q, support of P8, A8R8G8B8, A4R4G4B4, A1R5G5B5 and
// DXT3 as textures, and the video memory in MiB.
struct STextureFormatSnapshot {
    DWORD words[7] = {};
};

void InitTextureFormatSnapshot(C3DDevice* device, const STextureOptionValues& options);
void UpdateTextureFormatSnapshot(C3DDevice* device, const STextureOptionValues& options);
void ShutdownTextureFormatSnapshot();
bool IsTextureFormatSnapshotReady();
// A copy of the published record, taken inside the lock.
STextureFormatSnapshot GetTextureFormatSnapshot();
// The conversion target the snapshot prefers (A8R8G8B8 when it takes none).
D3DFORMAT ChooseTargetFormat();

// Converts the images of an XFTX buffer into a new shared buffer (*out, of
// *outSize bytes) in the target format (A8R8G8B8, A4R4G4B4 or A1R5G5B5).
// 0 for any other target, an invalid source or a source format other than
// A8R8G8B8 and P8.
int ConvertTextureImage(void* source, DWORD sourceSize, void** out, DWORD* outSize, D3DFORMAT target);

// The 4 x 4 ordered-dither matrix.
extern const BYTE kTextureDitherMatrix[4][4];

class CRyTextureCreator : public CTextureCreator {
public:
    // On the worker: the chosen entry, converted unless it is DXT3 (or in
    // another format the card takes that cannot be converted).
    int ReadFileData(IFile& file, void** buffer, DWORD* size) override;
    int ChooseMFTFEntry(const BYTE* table) override;

    void SetNoCompression(BOOL on) { m_bNoCompression = on; }
    BOOL GetNoCompression() const { return m_bNoCompression; }

private:
    BOOL m_bNoCompression = FALSE;
};
