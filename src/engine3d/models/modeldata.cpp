/*
 * Turns XKMD model files into drawable models. The creator's ReadFileData loads the image (the
 * file without its vertex and index data) and the two data sections as shared arrays chained into
 * one buffer; CreateFromMemory takes the chain apart, and CreateModelData copies the image and
 * fills the device buffers. Offsets inside the image stay offsets, and CModelImage reads records
 * through them, relying on the ranges ValidateModelImage has checked. Creation also writes usage,
 * address modes and layer plans into the model's copy, so that copy is validated again afterwards.
 */
#include "engine3d/models/modeldata.h"

#include <cstring>
#include <new>

#include "engine3d/core/sharedarray.h"
#include "engine3d/resources/loadstages.h"

IMPLEMENT_TYPEID_BASE(CDXModelData, C3DResource)
IMPLEMENT_TYPEID_BASE(CModelData, CDXModelData)

std::atomic<int> CModelData::s_nLive{0};

namespace {

using U64 = unsigned long long;

DWORD ReadWord(const BYTE* p) { return ReadLE32(p); }
WORD ReadHalf(const BYTE* p) { return ReadLE16(p); }
void WriteWord(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }

constexpr DWORD kTagXKMD = 0x444D4B58u;  // "XKMD"

// Indices a draw call of the primitive type reads.
U64 IndexCountOf(DWORD type, DWORD primitives)
{
    // The widest count, 3 times a 32-bit number, fits in 64 bits, so ~0 can only mean an unknown
    // type, which the validator refuses. Ten primitives read 30 indices as a triangle list and 12
    // as a strip.
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return 2ull * primitives;
    case D3DPT_LINESTRIP: return primitives + 1ull;
    case D3DPT_TRIANGLELIST: return 3ull * primitives;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2ull;
    default: return ~0ull;
    }
}

// Sizes of a lighting material and a texture animation by kind.
constexpr DWORD kLightingSize[4] = {4, 20, 32, 48};
constexpr DWORD kAnimationSize = 12;

// Range checks over a raw image. Word and Half read without checking, so the range must have been
// accepted by In before they are called.
class Checker {
public:
    Checker(const BYTE* image, DWORD size) : m_image(image), m_size(size) {}
    // Subtracting from the size keeps the sum of offset and length from wrapping. With 100 bytes,
    // offset 96 takes length 4 but not 5, and offset 101 fails before the subtraction.
    bool In(U64 at, U64 length) const { return at <= m_size && length <= m_size - at; }
    DWORD Word(DWORD at) const { return ReadWord(m_image + at); }
    WORD Half(DWORD at) const { return ReadHalf(m_image + at); }
    // A table of count u32 entries at the offset in field, each item of at
    // least minimum bytes inside the image; its items in items.
    bool Table(DWORD field, DWORD count, DWORD minimum, std::vector<DWORD>& items, bool optional) const
    {
        items.clear();
        const DWORD table = Word(field);
        if (table == 0) return optional || count == 0;
        if (!In(table, 4ull * count)) return false;
        for (DWORD i = 0; i < count; ++i) {
            // Entries count from the start of the table, not of the image: a table at 200 with an
            // entry of 16 gives an item at 216. The sum is 64-bit so that a large entry fails the
            // check instead of wrapping.
            const U64 item = static_cast<U64>(table) + Word(table + 4 * i);
            if (!In(item, minimum)) return false;
            items.push_back(static_cast<DWORD>(item));
        }
        return true;
    }

private:
    const BYTE* m_image;
    DWORD m_size;
};

DWORD WeightCountOfFVF(DWORD fvf)
{
    // The blend position formats are two apart, with one weight more at each step: D3DFVF_XYZB3 is
    // 4 above D3DFVF_XYZB1 and gives 4 / 2 + 1 = 3. Formats without weights give 0.
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    return position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5 ? (position - D3DFVF_XYZB1) / 2 + 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The image view

DWORD CModelImage::Word(DWORD at) const { return at + 4 <= m_dwSize ? ReadWord(m_pImage + at) : 0; }
WORD CModelImage::Half(DWORD at) const { return at + 2 <= m_dwSize ? ReadHalf(m_pImage + at) : 0; }
BYTE CModelImage::Byte(DWORD at) const { return at < m_dwSize ? m_pImage[at] : 0; }
float CModelImage::Float(DWORD at) const
{
    float v = 0.0f;
    if (at + 4 <= m_dwSize) std::memcpy(&v, m_pImage + at, 4);
    return v;
}

DWORD CModelImage::TableItem(DWORD tableField, DWORD index) const
{
    const DWORD table = Word(tableField);
    return table ? table + Word(table + 4 * index) : 0;
}

SModelMeshBuffer CModelImage::GetMeshBuffer(DWORD index) const
{
    // The words at +16 to +24 are left out; CreateModelData writes the usage into +20. The order
    // of the rest must match the record built in ValidateModelImage.
    const DWORD at = MeshBufferAt(index);
    return {Word(at), Word(at + 4), Word(at + 8), Word(at + 12), Word(at + 28), Word(at + 32), Word(at + 36)};
}

SModelFrameDef CModelImage::GetFrame(DWORD index) const
{
    SModelFrameDef frame{};
    const DWORD at = Word(XKMD_FRAMES) + MODEL_FRAME_SIZE * index;
    if (index < GetFrameCount() && at + MODEL_FRAME_SIZE <= m_dwSize) std::memcpy(&frame, m_pImage + at, sizeof frame);
    return frame;
}

const char* CModelImage::GetFrameName(DWORD index) const
{
    if (!Word(XKMD_FRAME_NAMES) || index >= GetFrameCount()) return "";
    // The name can be handed out as a C string because validation found a terminating zero inside
    // the image for each name.
    return reinterpret_cast<const char*>(m_pImage + TableItem(XKMD_FRAME_NAMES, index));
}

D3DXMATRIX CModelImage::GetBoneMatrix(DWORD index) const
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    const DWORD at = BoneMatrixAt(index);
    if (static_cast<U64>(at) + 64 <= m_dwSize) std::memcpy(&m, m_pImage + at, 64);
    return m;
}

// ---------------------------------------------------------------------------
// Validation

int ValidateModelImage(const BYTE* image, DWORD size, DWORD vertexBytes, DWORD indexBytes)
{
    // The header size is checked first because the counts and offsets below are read from the
    // header without a check. The first rule that fails ends the validation with 0, so later
    // checks may build on earlier ones.
    if (!image || size < MODEL_HEADER_SIZE) return 0;
    const Checker c(image, size);
    const DWORD meshes = c.Half(XKMD_MESH_BUFFER_COUNT);
    const DWORD frames = c.Half(XKMD_FRAME_COUNT);
    const DWORD lightings = c.Half(XKMD_LIGHTING_COUNT);
    const DWORD layers = c.Half(XKMD_LAYER_COUNT);
    const DWORD animations = c.Half(XKMD_ANIMATION_COUNT);
    std::vector<DWORD> items;

    // Mesh buffers and their ranges in the data sections.
    const DWORD meshAt = c.Word(XKMD_MESH_BUFFERS);
    if (!c.In(meshAt, static_cast<U64>(MODEL_MESH_BUFFER_SIZE) * meshes)) return 0;
    std::vector<SModelMeshBuffer> buffers;
    for (DWORD i = 0; i < meshes; ++i) {
        const DWORD at = meshAt + MODEL_MESH_BUFFER_SIZE * i;
        const SModelMeshBuffer m{c.Word(at),      c.Word(at + 4),  c.Word(at + 8), c.Word(at + 12),
                                 c.Word(at + 28), c.Word(at + 32), c.Word(at + 36)};
        if (m.stride == 0 || m.vertexCount == 0) return 0;
        // A mesh's vertices must lie within the vertex section: offset 100, stride 32 and 10
        // vertices need at least 420 bytes. CreateModelData relies on this when it multiplies
        // stride and count in 32 bits and copies the result.
        if (static_cast<U64>(m.vertexOffset) + static_cast<U64>(m.stride) * m.vertexCount > vertexBytes) return 0;
        const DWORD indexSize = m.indexFormat == D3DFMT_INDEX16 ? 2 : (m.indexFormat == D3DFMT_INDEX32 ? 4 : 0);
        if (indexSize && static_cast<U64>(m.indexOffset) + static_cast<U64>(indexSize) * m.indexCount > indexBytes)
            return 0;
        buffers.push_back(m);
    }
    // Frames: parents come before their children.
    const DWORD frameAt = c.Word(XKMD_FRAMES);
    if (!c.In(frameAt, static_cast<U64>(MODEL_FRAME_SIZE) * frames)) return 0;
    for (DWORD i = 0; i < frames; ++i) {
        const WORD parent = c.Half(frameAt + MODEL_FRAME_SIZE * i + 2);
        // A parent must have a lower number than its child, so a cycle is impossible and a walk up
        // the parents ends. Frame 3 may have parent 0, 1, 2 or none.
        if (parent != MODEL_NO_INDEX && parent >= i) return 0;
    }
    // Frame names end inside the image.
    if (!c.Table(XKMD_FRAME_NAMES, frames, 1, items, true)) return 0;
    for (DWORD item : items)
        if (!std::memchr(image + item, 0, size - item)) return 0;
    // Lighting materials by kind.
    if (!c.Table(XKMD_LIGHTING, lightings, 4, items, true)) return 0;
    for (DWORD item : items) {
        // The table check covered 4 bytes, enough to read the kind at +2; the full size depends on
        // it, for example 32 bytes for kind 2.
        const WORD kind = c.Half(item + 2);
        if (kind > 3 || !c.In(item, kLightingSize[kind])) return 0;
    }
    // Texture animations by kind; no step may divide by zero.
    if (!c.Table(XKMD_ANIMATIONS, animations, kAnimationSize, items, true)) return 0;
    for (DWORD item : items) {
        const BYTE kind = image[item + 2];
        if (kind > 2) return 0;
        // Kind 1 has two 16-bit divisors at +4 and +6, and kind 2 one 32-bit divisor at +4. Bit 0
        // of the byte at +3 brings another at +8 into use for both kinds.
        if (kind == 1 && (c.Half(item + 4) == 0 || c.Half(item + 6) == 0)) return 0;
        if (kind == 2 && c.Word(item + 4) == 0) return 0;
        if (kind != 0 && (image[item + 3] & 1) && c.Word(item + 8) == 0) return 0;
    }
    const bool hasAnimations = c.Word(XKMD_ANIMATIONS) != 0;
    // Layer materials.
    const DWORD layerAt = c.Word(XKMD_LAYERS);
    if (!c.In(layerAt, static_cast<U64>(MODEL_LAYER_SIZE) * layers)) return 0;
    for (DWORD i = 0; i < layers; ++i) {
        const DWORD at = layerAt + MODEL_LAYER_SIZE * i;
        const DWORD flags = c.Word(at);
        if ((flags & 0x3) == 0x3 && (!hasAnimations || c.Half(at + 6) >= animations)) return 0;
    }
    // A bone of this model: its records inside the image, its frames ours.
    auto boneOk = [&](DWORD bone, bool rigidFromParent) {
        const U64 record = static_cast<U64>(c.Word(XKMD_BONES)) + MODEL_BONE_SIZE * static_cast<U64>(bone);
        const U64 matrix = static_cast<U64>(c.Word(XKMD_BONE_MATRICES)) + 64ull * bone;
        if (!c.In(record, MODEL_BONE_SIZE) || !c.In(matrix, 64)) return false;
        const WORD rigid = c.Half(static_cast<DWORD>(record));
        const WORD skin = c.Half(static_cast<DWORD>(record) + 2);
        const WORD flags = c.Half(static_cast<DWORD>(record) + 6);
        // With group flag 0x4 the rigid index may lie outside this model's frames. The skin index
        // is excused when it is MODEL_NO_INDEX or when bit 0 of the bone's flags is set.
        if (!rigidFromParent && rigid >= frames) return false;
        if (skin != MODEL_NO_INDEX && !(flags & 1) && skin >= frames) return false;
        return true;
    };
    // Draw groups of both lists.
    for (int list = 0; list < 2; ++list) {
        const DWORD field = list ? XKMD_TRANSLUCENT : XKMD_OPAQUE;
        const DWORD count = c.Word(list ? XKMD_TRANSLUCENT_COUNT : XKMD_OPAQUE_COUNT);
        if (count > size / 4) return 0;
        // 44 bytes are the fixed part of a group; its draw calls of 20 bytes each follow directly,
        // so a group with 3 calls takes 104 bytes.
        if (!c.Table(field, count, 44, items, false)) return 0;
        for (DWORD item : items) {
            const DWORD flags = c.Word(item);
            const DWORD mesh = c.Half(item + 6);
            const DWORD lighting = c.Half(item + 8);
            const DWORD layerCount = c.Half(item + 12);
            const DWORD calls = c.Word(item + 40);
            // Eight layer indices fill +16 to +31 and the bones start at +32, so a larger count
            // would read bones as layers.
            if (mesh >= meshes || layerCount > 8) return 0;
            if ((flags & 0x8) && lighting >= lightings) return 0;
            if ((flags & 0x8) && !c.Word(XKMD_LIGHTING)) return 0;
            for (DWORD l = 0; l < layerCount; ++l)
                if (c.Half(item + 16 + 2 * l) >= layers) return 0;
            // The low two flag bits hold the bone count less one: 0 checks one bone and 3 checks
            // four. Bits 0x20, 0x40, 0x80 and 0x100 excuse bones 0 to 3 from the check.
            const DWORD weights = flags & 3;
            for (DWORD k = 0; k <= weights; ++k) {
                const WORD bone = c.Half(item + 32 + 2 * k);
                if (bone == MODEL_NO_INDEX || (flags & (0x20u << k))) continue;
                if (!boneOk(bone, (flags & 0x4) != 0)) return 0;
            }
            if (!c.In(static_cast<U64>(item) + 44, 20ull * calls)) return 0;
            const SModelMeshBuffer& m = buffers[mesh];
            const bool indexed = m.indexFormat == D3DFMT_INDEX16 || m.indexFormat == D3DFMT_INDEX32;
            for (DWORD k = 0; k < calls; ++k) {
                const DWORD at = item + 44 + 20 * k;
                const DWORD type = c.Word(at);
                const U64 indices = IndexCountOf(type, c.Word(at + 16));
                if (indices == ~0ull) return 0;
                if (static_cast<U64>(c.Word(at + 4)) + c.Word(at + 8) > m.vertexCount) return 0;
                // Start and count are added in 64 bits. An indexed triangle list of 10 primitives
                // starting at index 90 needs a mesh of at least 120 indices.
                if (indexed && static_cast<U64>(c.Word(at + 12)) + indices > m.indexCount) return 0;
            }
        }
    }
    // The link table.
    if (const DWORD links = c.Word(XKMD_LINKS)) {
        if (!c.In(links, 8)) return 0;
        const DWORD count = c.Half(links + 6);
        if (!c.In(static_cast<U64>(links) + 8, 8ull * count)) return 0;
        for (DWORD i = 0; i < count; ++i)
            if (c.Half(links + 8 + 8 * i) >= frames) return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// Older versions: offsets of mesh buffers rebased, filters made linear.
bool ConvertModelImage(BYTE* image, DWORD size, DWORD vertexDataAt, DWORD indexDataAt)
{
    const Checker c(image, size);
    const DWORD version = c.Word(XKMD_VERSION);
    const DWORD meshes = c.Half(XKMD_MESH_BUFFER_COUNT);
    const DWORD meshAt = c.Word(XKMD_MESH_BUFFERS);
    const DWORD layers = c.Half(XKMD_LAYER_COUNT);
    const DWORD layerAt = c.Word(XKMD_LAYERS);
    // This runs before ValidateModelImage, so the two tables it rewrites are checked here first.
    if (!c.In(meshAt, static_cast<U64>(MODEL_MESH_BUFFER_SIZE) * meshes) ||
        !c.In(layerAt, static_cast<U64>(MODEL_LAYER_SIZE) * layers))
        return false;
    if (TagNotAfter(version, MakeTag("0200"))) {
        for (DWORD i = 0; i < meshes; ++i) {
            BYTE* record = image + meshAt + std::size_t{MODEL_MESH_BUFFER_SIZE} * i;
            const DWORD fileAt = meshAt + MODEL_MESH_BUFFER_SIZE * i;
            // Up to version 0200 the data offsets count from the mesh record itself; here they are
            // made to count from the section. A record at 256 with offset 1000 and vertex data at
            // 1200 gives 1000 + (256 - 1200) = 56; the unsigned wrap in between cancels out.
            WriteWord(record + 12, ReadWord(record + 12) + (fileAt - vertexDataAt));
            WriteWord(record + 36, ReadWord(record + 36) + (fileAt - indexDataAt));
        }
    }
    if (TagNotAfter(version, MakeTag("0210"))) {
        for (DWORD i = 0; i < layers; ++i) {
            BYTE* layer = image + layerAt + std::size_t{MODEL_LAYER_SIZE} * i;
            DWORD flags = ReadWord(layer);
            // The second byte becomes 0x22 and the other flags stay: 0x1103 turns into 0x2203.
            flags = (flags & ~0xFF00u) | (flags & 0x2200u) | 0x2200u;
            WriteWord(layer, flags);
        }
    }
    // The new tag makes IsCurrentVersion accept the image, so it is not converted twice.
    WriteWord(image + XKMD_VERSION, MakeTag("0211"));
    return true;
}

}  // namespace

// Gathers everything except the vertex and index sections into one shared array, then converts and
// validates it. On success the caller owns the array; on failure the outputs stay null and 0.
int LoadModelImage(IFile& file, void** image, DWORD* imageSize)
{
    *image = nullptr;
    *imageSize = 0;
    BYTE header[MODEL_HEADER_SIZE];
    if (!file.Rewind() || file.Read(header, sizeof header) != sizeof header) return 0;
    if (ReadWord(header) != kTagXKMD || !TagNotAfter(MakeTag("0200"), ReadWord(header + XKMD_VERSION))) return 0;
    const U64 fileSize = file.GetSize();
    const DWORD indexBytes = ReadWord(header + XKMD_INDEX_SIZE);
    const DWORD vertexBytes = ReadWord(header + XKMD_VERTEX_SIZE);
    const DWORD indexAt = ReadWord(header + XKMD_INDEX_DATA);
    const DWORD vertexAt = ReadWord(header + XKMD_VERTEX_DATA);
    // Each section must end inside the file, and both must fit beside the header. The last test
    // also keeps k at or above the header size, so the subtractions from it below do not wrap.
    if (static_cast<U64>(indexAt) + indexBytes > fileSize || static_cast<U64>(vertexAt) + vertexBytes > fileSize ||
        static_cast<U64>(indexBytes) + vertexBytes + MODEL_HEADER_SIZE > fileSize)
        return 0;
    // The size of the image to build. A file of 10000 bytes with 2000 bytes of indices and 5000 of
    // vertices leaves 3000.
    const U64 k = fileSize - indexBytes - vertexBytes;
    const U64 trailingAt = ReadWord(header + XKMD_TRAILING);
    U64 first = k, trailing = 0;
    // A trailing block that starts at k or later lies beyond the compact image and must be moved
    // down. In a 10000-byte file with k = 3000, a block at 9600 behind both sections has 400
    // bytes: the first part takes 2600 bytes, the block follows it, and the header field becomes
    // 2600.
    if (trailingAt >= k) {
        if (trailingAt > fileSize) return 0;
        U64 t = fileSize - trailingAt;
        // Sections that start at or after the block are not part of it, so their sizes are taken
        // off; the limit keeps t from wrapping below 0.
        if (indexAt >= trailingAt) t -= indexBytes > t ? t : indexBytes;
        if (vertexAt >= trailingAt) t -= vertexBytes > t ? t : vertexBytes;
        if (t > k - MODEL_HEADER_SIZE) return 0;
        trailing = t;
        first = k - t;
        WriteWord(header + XKMD_TRAILING, static_cast<DWORD>(first));
    }
    void* buffer = nullptr;
    if (!AllocateSharedArray(&buffer, static_cast<std::size_t>(k))) return 0;
    BYTE* bytes = static_cast<BYTE*>(buffer);
    std::memcpy(bytes, header, sizeof header);
    const DWORD rest = static_cast<DWORD>(first - MODEL_HEADER_SIZE);
    bool ok = file.Read(bytes + MODEL_HEADER_SIZE, rest) == rest;
    if (ok && trailing)
        ok = file.SeekTo(static_cast<DWORD>(trailingAt)) &&
             file.Read(bytes + first, static_cast<DWORD>(trailing)) == static_cast<DWORD>(trailing);
    const DWORD size = static_cast<DWORD>(k);
    // Conversion comes before validation because the mesh offsets must be in their final form when
    // their ranges are checked.
    if (ok && !CModelData::IsCurrentVersion(bytes)) ok = ConvertModelImage(bytes, size, vertexAt, indexAt);
    if (ok) ok = ValidateModelImage(bytes, size, vertexBytes, indexBytes) != 0;
    if (!ok) {
        ReleaseSharedArray(&buffer);
        return 0;
    }
    // Offsets stay offsets: the image is read through CModelImage.
    bytes[XKMD_FIXED_UP] = 1;
    bytes[XKMD_FIXED_UP + 1] = 0;
    *image = buffer;
    *imageSize = size;
    return 1;
}

int ReadModelSections(IFile& file, const void* image, void** vertexData, void** indexData)
{
    *vertexData = nullptr;
    *indexData = nullptr;
    const BYTE* header = static_cast<const BYTE*>(image);
    const DWORD indexBytes = ReadWord(header + XKMD_INDEX_SIZE);
    const DWORD vertexBytes = ReadWord(header + XKMD_VERTEX_SIZE);
    // An empty section still gets one byte, so that its pointer is not null; CreateFromMemory
    // refuses a null array.
    if (!AllocateSharedArray(indexData, indexBytes ? indexBytes : 1)) return 0;
    if (!AllocateSharedArray(vertexData, vertexBytes ? vertexBytes : 1)) {
        ReleaseSharedArray(indexData);
        return 0;
    }
    // The section offsets in the header are positions in the file, not in the compact image.
    const bool ok =
        file.SeekTo(ReadWord(header + XKMD_INDEX_DATA)) && file.Read(*indexData, indexBytes) == indexBytes &&
        file.SeekTo(ReadWord(header + XKMD_VERTEX_DATA)) && file.Read(*vertexData, vertexBytes) == vertexBytes;
    if (!ok) {
        ReleaseSharedArray(indexData);
        ReleaseSharedArray(vertexData);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The model

CModelData::CModelData(void* image, DWORD size)
{
    ++s_nLive;
    // The model keeps its own copy of the image. CreateModelData tests m_pImage to find out
    // whether this allocation worked.
    if (AllocateSharedArray(&m_pImage, size ? size : 1)) {
        std::memcpy(m_pImage, image, size);
        m_view = CModelImage(static_cast<const BYTE*>(m_pImage), size);
    }
}

namespace {

void PutFloat(BYTE* record, DWORD at, float v) { std::memcpy(record + at, &v, 4); }
void PutThree(BYTE* record, DWORD at, float r, float g, float b)
{
    PutFloat(record, at, r);
    PutFloat(record, at + 4, g);
    PutFloat(record, at + 8, b);
}

}  // namespace

WORD SColourParam::GetKind() const { return ReadHalf(record + 2); }

void SColourParam::SetAllColours(float r, float g, float b, float a)
{
    // Kind 1 holds one colour at +4 and its alpha at +16. Kinds 2 and 3 hold colours at +4 and +16
    // with the alpha at +28, and kind 3 adds a third colour at +32, whose power at +44 is left as
    // it is. Kind 0 is not changed.
    const WORD kind = GetKind();
    if (kind == 1) {
        PutThree(record, 4, r, g, b);
        PutFloat(record, 16, a);
    } else if (kind == 2 || kind == 3) {
        PutThree(record, 4, r, g, b);
        PutThree(record, 16, r, g, b);
        PutFloat(record, 28, a);
        if (kind == 3) PutThree(record, 32, r, g, b);
    }
}

void SColourParam::SetColourB(float r, float g, float b, float a)
{
    const WORD kind = GetKind();
    if (kind < 1 || kind > 3) return;
    PutThree(record, 4, r, g, b);
    // The place of the alpha depends on the kind, since +16 holds the second colour in kinds 2 and
    // 3.
    PutFloat(record, kind == 1 ? 16 : 28, a);
}

void SColourParam::SetColourA(float r, float g, float b, float a)
{
    const WORD kind = GetKind();
    if (kind != 2 && kind != 3) return;
    PutThree(record, 16, r, g, b);
    PutFloat(record, 28, a);
}

void SColourParam::SetSpecular(float r, float g, float b, float power)
{
    if (GetKind() != 3) return;
    PutThree(record, 32, r, g, b);
    PutFloat(record, 44, power);
}

void SColourParam::SetAlpha(float a)
{
    const WORD kind = GetKind();
    if (kind == 1)
        PutFloat(record, 16, a);
    else if (kind == 2 || kind == 3)
        PutFloat(record, 28, a);
}

DWORD CTextureClock::Advance(void*, float seconds)
{
    m_fElapsed += seconds;
    return ++m_dwFrames;
}

CTextureClock* CModelData::CreateTextureClock() const
{
    // A model without texture animations gets no clock, so callers must expect null;
    // DestroyTextureClock accepts it.
    return m_view.GetAnimationCount() ? new CTextureClock : nullptr;
}

void CModelData::DestroyTextureClock(CTextureClock* clock)
{
    if (clock) clock->Destroy();
}

bool CModelData::IsCurrentVersion(const BYTE* header)
{
    return TagEquals(ReadWord(header + XKMD_VERSION), MakeTag("0211")) != 0;
}

CModelData::~CModelData()
{
    --s_nLive;
    ReleaseBuffers();
    DestroyBases();
    ReleaseSharedArray(&m_pImage);
}

void CModelData::ReleaseBuffers()
{
    // The pointers are cleared, so the destructor can run this again after
    // CModelDataCreator::Destroy has already done so.
    for (SBuffers& b : m_buffers) {
        if (b.vertices) b.vertices->Release();
        if (b.indices) b.indices->Release();
        b.vertices = nullptr;
        b.indices = nullptr;
    }
}

void CModelData::GetLayerAddress(DWORD layer, DWORD* u, DWORD* v) const
{
    const DWORD at = m_view.LayerAt(layer);
    *u = layer < m_view.GetLayerCount() ? m_view.GetBytes()[at + 8] : 0;
    *v = layer < m_view.GetLayerCount() ? m_view.GetBytes()[at + 9] : 0;
}

void CModelData::GetLayerPlan(bool translucent, DWORD group, DWORD* kind, DWORD* indices) const
{
    *kind = *indices = 0;
    if (group >= m_view.GetGroupCount(translucent)) return;
    // ComputeLayerPlan stored the plan in these two bytes of the group.
    const DWORD at = m_view.GroupAt(translucent, group);
    *kind = m_view.GetBytes()[at + 14];
    *indices = m_view.GetBytes()[at + 15];
}

DWORD CModelData::GetLinkCount() const
{
    const DWORD links = m_view.Word(XKMD_LINKS);
    // A model with frames but no link table still counts one link. GetLink then answers 0 with own
    // set to frame 0 and leaves parent as the caller set it.
    if (!links) return GetFrameCount() ? 1 : 0;
    return m_view.Half(links + 6);
}

int CModelData::GetLink(DWORD index, DWORD* own, DWORD* parent) const
{
    const DWORD links = m_view.Word(XKMD_LINKS);
    if (!links || index >= m_view.Half(links + 6)) {
        if (own) *own = 0;
        return 0;
    }
    if (own) *own = m_view.Half(links + 8 + 8 * index);
    if (parent) *parent = m_view.Half(links + 8 + 8 * index + 2);
    return 1;
}

int CModelData::GetRestMatrix(DWORD index, D3DXMATRIX* out) const
{
    if (!out || index >= GetFrameCount()) return 0;
    auto boneMatrix = [&](DWORD frame) {
        // The bone's rigid index is used when it names a frame of this model, otherwise the
        // frame's own number.
        const DWORD rigid = m_view.Half(m_view.BoneAt(frame));
        return m_view.GetBoneMatrix(rigid < GetFrameCount() ? rigid : frame);
    };
    *out = boneMatrix(index);
    // Parents come before children, so the walk ends.
    for (WORD f = m_view.GetFrame(index).parent; f != MODEL_NO_INDEX && f < GetFrameCount();
         f = m_view.GetFrame(f).parent) {
        const D3DXMATRIX m = boneMatrix(f);
        // Row vectors put the parent on the right: frame 5 under 2 under 0 gives M5 * M2 * M0.
        D3DXMatrixMultiply(out, out, &m);
    }
    return 1;
}

void CModelData::SetPriority(DWORD priority)
{
    m_dwPriority = priority;
    for (SBuffers& b : m_buffers) {
        if (b.vertices) b.vertices->SetPriority(priority);
        if (b.indices) b.indices->SetPriority(priority);
    }
}

// ---------------------------------------------------------------------------
// Creation

namespace {

DWORD NextAddress(DWORD mode)
{
    // Each fallback moves towards wrap: mirror-once goes to mirror and then wrap, border to clamp
    // and then wrap.
    switch (mode) {
    case D3DTADDRESS_MIRRORONCE: return D3DTADDRESS_MIRROR;
    case D3DTADDRESS_BORDER: return D3DTADDRESS_CLAMP;
    default: return D3DTADDRESS_WRAP;
    }
}

DWORD FirstAlone(C3DDevice& device, DWORD mode)
{
    // Two steps at most take a mode to wrap, so four rounds are enough. Wrap is also the answer
    // when the card refuses it.
    for (int i = 0; i < 4 && !device.SupportsTextureAddress(mode, mode); ++i) mode = NextAddress(mode);
    return device.SupportsTextureAddress(mode, mode) ? mode : D3DTADDRESS_WRAP;
}

void FitAddressModes(C3DDevice& device, BYTE* layer)
{
    DWORD u = layer[8], v = layer[9];
    if (device.SupportsTextureAddress(u, v)) return;
    if (u == v) {
        u = v = FirstAlone(device, u);
    } else if (device.SupportsTextureAddress(u, u)) {
        v = u;
    } else if (device.SupportsTextureAddress(v, v)) {
        u = v;
    } else {
        // Neither mode works alone. With border and mirror-once on a card that takes clamp and
        // wrap, first is clamp and second is wrap; the pair is used if the card takes it, else
        // clamp on both axes.
        const DWORD first = FirstAlone(device, u);
        const DWORD second = FirstAlone(device, NextAddress(first));
        u = first;
        v = device.SupportsTextureAddress(first, second) ? second : first;
    }
    layer[8] = static_cast<BYTE>(u);
    layer[9] = static_cast<BYTE>(v);
}

// The plan for drawing a group's layers when stages are short.
// Records of a file may overlap, so what the plans and the address fits
// wrote before is checked again here.
void ComputeLayerPlan(BYTE* group, const BYTE* image, DWORD layerAt, DWORD layerCount, DWORD maxTextures)
{
    // Kind 1 marks a layer with D3DTOP_MODULATE at +12, kind 2 one with it at +14, and kind 3 one
    // of each. Kind 0 stays for fewer than two layers, fewer than two textures or no such layer.
    DWORD kind = 0, indices = 0;
    const DWORD layers = ReadHalf(group + 12);
    if (layers >= 2 && layers <= 8 && maxTextures >= 2) {
        for (DWORD i = 0; i < layers; ++i) {
            const DWORD index = ReadHalf(group + 16 + std::size_t{2} * i);
            if (index >= layerCount) continue;
            const BYTE* layer = image + layerAt + std::size_t{MODEL_LAYER_SIZE} * index;
            if (!(ReadWord(layer) & 1)) continue;
            if (ReadHalf(layer + 14) == D3DTOP_MODULATE) {
                if (kind == 0) {
                    kind = 2;
                    indices = i;
                } else if (kind == 1) {
                    if (maxTextures <= 2) {
                        kind = 2;
                        indices = i;
                    } else {
                        kind = 3;
                        // Both indices share a byte, with the +12 layer in the high four bits:
                        // layers 1 and 3 give 0x13. Indices go up to 7, so they fit.
                        indices = (indices << 4) + i;
                    }
                }
            } else if (ReadHalf(layer + 12) == D3DTOP_MODULATE) {
                if (kind == 0) {
                    kind = 1;
                    indices = i;
                } else if (kind == 2 && maxTextures > 2) {
                    kind = 3;
                    indices += i << 4;
                }
            }
        }
    }
    group[14] = static_cast<BYTE>(kind);
    group[15] = static_cast<BYTE>(indices);
}

}  // namespace

C3DResource* CreateModelData(CModelDataCreator& creator, void* image, DWORD size, const void* vertexData,
                             DWORD vertexBytes, const void* indexData, DWORD indexBytes)
{
    C3DDevice* device = creator.GetDevice();
    if (!device || !device->GetDevice() || !image) return nullptr;
    if (!ValidateModelImage(static_cast<const BYTE*>(image), size, vertexBytes, indexBytes)) return nullptr;
    auto* model = new (std::nothrow) CModelData(image, size);
    if (!model || !model->m_pImage) {
        delete model;
        return nullptr;
    }
    model->SetOwner(&creator);
    // The writes below go to the model's copy; the caller's buffer is not changed and can serve
    // for another model.
    BYTE* bytes = model->Mutable();
    const CModelImage& view = model->m_view;
    const D3DCAPS9& caps = device->GetCaps();
    const bool mixed = (device->GetCurrentSettings().behaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING) != 0;
    // Records of a file may overlap one another and the header, so every
    // record is located and read before the first write below.
    std::vector<SModelMeshBuffer> meshes;
    std::vector<DWORD> meshAt, layerAt, groupAt;
    for (DWORD i = 0; i < view.GetMeshBufferCount(); ++i) {
        meshes.push_back(view.GetMeshBuffer(i));
        meshAt.push_back(view.MeshBufferAt(i));
    }
    for (DWORD i = 0; i < view.GetLayerCount(); ++i) layerAt.push_back(view.LayerAt(i));
    for (int list = 0; list < 2; ++list)
        for (DWORD g = 0; g < view.GetGroupCount(list != 0); ++g) groupAt.push_back(view.GroupAt(list != 0, g));
    const DWORD layerBase = view.Word(XKMD_LAYERS);
    model->m_buffers.resize(meshes.size());
    for (DWORD i = 0; i < meshes.size(); ++i) {
        const SModelMeshBuffer& m = meshes[i];
        DWORD usage = creator.GetUsage();
        const DWORD weights = WeightCountOfFVF(m.fvf);
        // Blending n weights takes n + 1 matrices. A mesh with 3 weights on a card with 2 blend
        // matrices gets software processing, provided the device was created for mixed processing.
        if (caps.MaxVertexBlendMatrices < weights + 1 && mixed) usage |= D3DUSAGE_SOFTWAREPROCESSING;
        WriteWord(bytes + meshAt[i] + 20, usage);
        auto& b = model->m_buffers[i];
        b.usage = usage;
        // Validation has shown this product to be no larger than vertexBytes, so it cannot wrap.
        const DWORD length = m.stride * m.vertexCount;
        b.vertices = device->CreateVertexBuffer(length, usage, m.fvf, D3DPOOL_MANAGED);
        void* locked = nullptr;
        bool ok = b.vertices && SUCCEEDED(LockVertexBuffer(b.vertices, 0, 0, &locked, 0)) && locked;
        if (ok) {
            std::memcpy(locked, static_cast<const BYTE*>(vertexData) + m.vertexOffset, length);
            ok = SUCCEEDED(b.vertices->Unlock());
        }
        const DWORD indexSize = m.indexFormat == D3DFMT_INDEX16 ? 2 : (m.indexFormat == D3DFMT_INDEX32 ? 4 : 0);
        if (ok && indexSize && m.indexCount) {
            const DWORD bytesOfIndices = indexSize * m.indexCount;
            b.indices = device->CreateIndexBuffer(bytesOfIndices, usage, static_cast<D3DFORMAT>(m.indexFormat),
                                                  D3DPOOL_MANAGED);
            locked = nullptr;
            ok = b.indices && SUCCEEDED(b.indices->Lock(0, 0, &locked, 0)) && locked;
            if (ok) {
                std::memcpy(locked, static_cast<const BYTE*>(indexData) + m.indexOffset, bytesOfIndices);
                ok = SUCCEEDED(b.indices->Unlock());
            }
        }
        if (!ok) {
            model->SetOwner(nullptr);
            model->Release();
            return nullptr;
        }
    }
    // Address modes the card takes, for every textured layer.
    for (DWORD at : layerAt) {
        BYTE* layer = bytes + at;
        if (ReadWord(layer) & 1) FitAddressModes(*device, layer);
    }
    for (DWORD at : groupAt)
        ComputeLayerPlan(bytes + at, bytes, layerBase, static_cast<DWORD>(layerAt.size()),
                         caps.MaxSimultaneousTextures);
    // Overlapping records may have been changed by those writes: the image
    // must still hold what drawing relies on.
    if (!ValidateModelImage(bytes, size, vertexBytes, indexBytes)) {
        model->SetOwner(nullptr);
        model->Release();
        return nullptr;
    }
    model->SetPriority(creator.GetPriority());
    // Added last, so a model that failed above never joins the device's memory list.
    device->AddDeviceMemory(model);
    return model;
}

// ---------------------------------------------------------------------------
// The creator

int CModelDataCreator::ReadFileData(IFile& file, void** buffer, DWORD* size)
{
    *buffer = nullptr;
    *size = 0;
    void* image = nullptr;
    DWORD imageSize = 0;
    if (!LoadModelImage(file, &image, &imageSize)) return 0;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!ReadModelSections(file, image, &vertices, &indices)) {
        ReleaseSharedArray(&image);
        return 0;
    }
    // One buffer carries all three: image, vertex data, index data.
    ChainSharedArray(&image, vertices);
    // The vertices hang on the image and the indices behind them; CreateFromMemory follows the
    // chain in this order.
    ChainSharedArray(&image, indices);
    // The chain keeps both arrays alive, so the local references can go.
    ReleaseSharedArray(&vertices);
    ReleaseSharedArray(&indices);
    *buffer = image;
    *size = imageSize;
    return 1;
}

C3DResource* CModelDataCreator::CreateFromMemory(void* buffer, DWORD size)
{
    if (!buffer || size < MODEL_HEADER_SIZE) return nullptr;
    const CLoadStageScope stage(ELoadStage::Model);
    void* vertices = GetChainedSharedArray(buffer);
    void* indices = vertices ? GetChainedSharedArray(vertices) : nullptr;
    if (!vertices || !indices) return nullptr;
    const BYTE* header = static_cast<const BYTE*>(buffer);
    return CreateModelData(*this, buffer, size, vertices, ReadWord(header + XKMD_VERTEX_SIZE), indices,
                           ReadWord(header + XKMD_INDEX_SIZE));
}

C3DResource* CModelDataCreator::CreateFromFile(IFile& file)
{
    if (!m_pDevice) return nullptr;
    void* buffer = nullptr;
    DWORD size = 0;
    if (!ReadFileData(file, &buffer, &size)) return nullptr;
    C3DResource* model = CreateFromMemory(buffer, size);
    // CreateModelData has copied what it needs, so the buffer goes whether or not a model was
    // made.
    ReleaseSharedArray(&buffer);
    return model;
}

void CModelDataCreator::Destroy(C3DResource* resource)
{
    if (!resource) return;
    // A model gives up its device buffers and is unregistered before it is deleted; a resource of
    // another type is only deleted.
    if (auto* model = static_cast<CModelData*>(resource->QueryType(CModelData::GetClassTypeID()))) {
        model->ReleaseBuffers();
        model->Unregister();
    }
    DeleteResource(resource);
}
