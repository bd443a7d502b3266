#include "engine3d/cloth/clothdata.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine3d/core/math3d.h"
#include "engine3d/core/sharedarray.h"

namespace {

using U64 = unsigned long long;

// Sizes of a lighting-material record of the model format by its kind.
constexpr DWORD kLightingRecordSize[4] = {4, 20, 32, 48};

// Bounds of an image: every test in 64 bits, so no count overflows.
struct CChecker {
    const BYTE* image;
    DWORD size;

    bool In(U64 at, U64 length) const { return at <= size && length <= size - at; }
    DWORD Word(DWORD at) const { return ReadLE32(image + at); }
    WORD Half(DWORD at) const { return ReadLE16(image + at); }
    float Float(DWORD at) const
    {
        float f;
        std::memcpy(&f, image + at, 4);
        return f;
    }
    // The byte position of an offset field (16-byte units from base), in 64
    // bits so that a large offset cannot wrap.
    U64 Block(DWORD field, DWORD base = 0) const { return base + static_cast<U64>(Word(base + field)) * 16; }
};

bool IsMagic(const BYTE* image, const char* magic) { return std::memcmp(image, magic, 4) == 0; }

bool HasTag(const BYTE* image, const BYTE* tag) { return std::memcmp(image, tag, 4) == 0; }

// Indices a primitive type draws for a primitive count; 0 for unknown types.
U64 IndicesFor(WORD type, U64 count)
{
    switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return 2 * count;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return 3 * count;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
    }
}

// The skin groups at pos: count records of (k + 2) / 2 + 4 rows whose
// entries name particles below limit; the entry count is a u16 (cloth) or a
// u32 (ponytail).
bool CheckSkinGroups(const CChecker& c, U64 pos, DWORD count, bool wideCount, DWORD limit,
                     std::vector<SClothSkinGroup>* out)
{
    for (DWORD g = 0; g < count; ++g) {
        if (!c.In(pos, 72)) return false;
        const DWORD at = static_cast<DWORD>(pos);
        const U64 k = wideCount ? c.Word(at + 68) : c.Half(at + 68);
        const U64 bytes = ((k + 2) / 2 + 4) * 16;
        if (!c.In(pos, bytes)) return false;
        for (U64 e = 0; e < k; ++e)
            if (c.Word(static_cast<DWORD>(at + 72 + 8 * e)) >= limit) return false;
        if (out) {
            const auto* entries = reinterpret_cast<const SClothSkinEntry*>(c.image + at + 72);
            out->push_back(
                {reinterpret_cast<const D3DXMATRIX*>(c.image + at), c.Word(at + 64), static_cast<DWORD>(k), entries});
        }
        pos += bytes;
    }
    return true;
}

// Following next (nextA or nextB) from any vertex reaches -1 without
// returning to a vertex already passed. Colours: 0 unseen, 1 on the walk,
// 2 known to end.
bool ChainsEnd(const SClothNeighbour* n, DWORD count, bool alongA)
{
    std::vector<BYTE> state(count, 0);
    std::vector<DWORD> walk;
    for (DWORD start = 0; start < count; ++start) {
        walk.clear();
        DWORD v = start;
        for (;;) {
            if (state[v] == 2) break;
            if (state[v] == 1) return false;
            state[v] = 1;
            walk.push_back(v);
            const int next = alongA ? n[v].nextA : n[v].nextB;
            if (next < 0) break;
            v = static_cast<DWORD>(next);
        }
        for (DWORD w : walk) state[w] = 2;
    }
    return true;
}

// The mesh section at meshAt: tables inside the file, every index of a
// part, of the vertex map and of a sub-set below its limit.
bool CheckMesh(const CChecker& c, U64 meshPos, DWORD particles)
{
    if (!c.In(meshPos, MESH_HEADER_SIZE)) return false;
    const DWORD m = static_cast<DWORD>(meshPos);
    const DWORD lightings = c.Half(m + MESH_LIGHTING_COUNT);
    const DWORD subsets = static_cast<DWORD>(c.Half(m + MESH_FIRST_PASS_COUNT)) + c.Half(m + MESH_SECOND_PASS_COUNT);
    const DWORD parts = c.Half(m + MESH_PART_COUNT);
    const DWORD textures = c.Half(m + MESH_TEXTURE_COUNT);
    // Lighting materials: entries are byte offsets from the table.
    const U64 table = c.Block(MESH_LIGHTING, m);
    if (!c.In(table, 4ull * lightings)) return false;
    for (DWORD i = 0; i < lightings; ++i) {
        const U64 at = table + c.Word(static_cast<DWORD>(table + 4ull * i));
        if (!c.In(at, 4)) return false;
        const WORD kind = c.Half(static_cast<DWORD>(at + 2));
        if (kind > 3 || !c.In(at, kLightingRecordSize[kind])) return false;
    }
    if (!c.In(c.Block(MESH_TEXTURES, m), static_cast<U64>(kTextureRecordSize) * textures)) return false;
    const U64 partsAt = c.Block(MESH_PARTS, m);
    if (!c.In(partsAt, sizeof(SClothMeshPart) * static_cast<U64>(parts))) return false;
    const U64 staticAt = c.Block(MESH_STATIC, m);
    const U64 indexAt = c.Block(MESH_INDICES, m);
    const U64 mapAt = c.Block(MESH_VERTEX_MAP, m);
    std::vector<SClothMeshPart> partList(parts);
    for (DWORD p = 0; p < parts; ++p) {
        SClothMeshPart& part = partList[p];
        std::memcpy(&part, c.image + partsAt + sizeof(SClothMeshPart) * p, sizeof part);
        if (part.vertexCount == 0 || part.indexCount == 0 || part.vertexCount > 0xFFFF) return false;
        if (((part.fvf >> 8) & 0xF) > 8 || ClothStaticFormatSize(part.fvf) > part.staticSize) return false;
        if (part.staticSize > 0x10000) return false;
        if (!c.In(staticAt + part.staticOffset, static_cast<U64>(part.staticSize) * part.vertexCount)) return false;
        const U64 indices = indexAt + part.indexOffset;
        if (!c.In(indices, 2ull * part.indexCount)) return false;
        for (DWORD i = 0; i < part.indexCount; ++i)
            if (c.Half(static_cast<DWORD>(indices + 2ull * i)) >= part.vertexCount) return false;
        const U64 map = mapAt + 2ull * part.firstMapEntry;
        if (!c.In(map, 2ull * part.vertexCount)) return false;
        for (DWORD i = 0; i < part.vertexCount; ++i)
            if (c.Half(static_cast<DWORD>(map + 2ull * i)) >= particles) return false;
    }
    const U64 subsetAt = c.Block(MESH_SUBSETS, m);
    if (!c.In(subsetAt, sizeof(SClothSubset) * static_cast<U64>(subsets))) return false;
    for (DWORD s = 0; s < subsets; ++s) {
        SClothSubset set;
        std::memcpy(&set, c.image + subsetAt + sizeof(SClothSubset) * s, sizeof set);
        if (set.part >= parts) return false;
        const SClothMeshPart& part = partList[set.part];
        if (!(set.flags & CLOTH_SUBSET_NO_TEXTURE) && set.textureRecord >= textures) return false;
        const DWORD source = set.flags & CLOTH_SUBSET_LIGHTING_MASK;
        if (source == CLOTH_SUBSET_LIGHTING_MASK) return false;
        if (source == CLOTH_SUBSET_LIGHTING_OWN && set.lighting >= lightings) return false;
        const U64 indices = IndicesFor(set.primitiveType, set.primitiveCount);
        if (indices == 0 || static_cast<U64>(set.startIndex) + indices > part.indexCount) return false;
        if (static_cast<U64>(set.minIndex) + set.vertexCount > part.vertexCount) return false;
    }
    return true;
}

bool CheckColliders(const CChecker& c, U64 at, DWORD count)
{
    return c.In(at, static_cast<U64>(kColliderDefSize) * count);
}

// Checks a cloth image whole; fills out when given.
bool CheckCloth(const BYTE* image, DWORD size, SClothLayout* out)
{
    const CChecker c{image, size};
    if (!c.In(0, NUNO_HEADER_SIZE)) return false;
    if (!IsMagic(image, "NUNO") && !HasTag(image, kClothTypeTag)) return false;
    if (CompareClothVersion(reinterpret_cast<const char*>(image + NUNO_VERSION), "0220") != 0) return false;
    if (c.Half(NUNO_FORMAT) != 1) return false;
    SClothLayout l;
    l.anchor = c.Word(NUNO_ANCHOR);
    l.vertexCount = c.Word(NUNO_VERTEX_COUNT);
    l.fixedCount = c.Word(NUNO_FIXED_COUNT);
    l.chainA = c.Word(NUNO_CHAIN_A_COUNT);
    l.chainB = c.Word(NUNO_CHAIN_B_COUNT);
    l.extraCount = c.Word(NUNO_EXTRA_COUNT);
    l.fixedExtraCount = c.Word(NUNO_FIXED_EXTRA_COUNT);
    l.patchForm = c.Half(NUNO_PATCH_FORM) ? 1 : 0;
    l.colliderCount = c.Word(NUNO_COLLIDER_COUNT);
    const DWORD n = l.vertexCount, f = l.fixedCount, x = l.extraCount, fx = l.fixedExtraCount;
    // Every particle count is far below what a file of this size can hold;
    // the limit keeps the sums and the allocations of a set-up in range.
    if (n > size / 24 || x > size / 16 || f > n || fx > x) return false;
    const DWORD particles = n + x;
    if (!CheckSkinGroups(c, c.Block(NUNO_SKIN), c.Word(NUNO_SKIN_COUNT), false, f + fx, out ? &l.skin : nullptr))
        return false;
    const U64 fixedAt = c.Block(NUNO_FIXED), restAt = c.Block(NUNO_REST), neighbourAt = c.Block(NUNO_NEIGHBOURS);
    if (!c.In(fixedAt, 32ull * (f + fx)) || !c.In(restAt, 16ull * (particles - f))) return false;
    if (!c.In(neighbourAt, 24ull * n)) return false;
    const auto* neighbours = reinterpret_cast<const SClothNeighbour*>(image + neighbourAt);
    for (DWORD v = 0; v < n; ++v) {
        const SClothNeighbour& r = neighbours[v];
        for (int i : {r.prevB, r.nextB, r.prevA, r.nextA})
            if (i < -1 || (i >= 0 && static_cast<DWORD>(i) >= n)) return false;
    }
    if (!ChainsEnd(neighbours, n, true) || !ChainsEnd(neighbours, n, false)) return false;
    const U64 startsAt = c.Block(NUNO_CHAIN_STARTS);
    if (!c.In(startsAt, 4ull * (static_cast<U64>(l.chainA) + l.chainB))) return false;
    for (U64 i = 0; i < static_cast<U64>(l.chainA) + l.chainB; ++i)
        if (c.Word(static_cast<DWORD>(startsAt + 4 * i)) >= n) return false;
    const U64 patchAt = c.Block(NUNO_PATCHES);
    const DWORD patchSize = kClothPatchSize[l.patchForm];
    if (!c.In(patchAt, static_cast<U64>(patchSize) * (x - fx))) return false;
    for (DWORD p = 0; p < x - fx; ++p)
        for (DWORD i = 0; i < 16; ++i)
            if (c.Word(static_cast<DWORD>(patchAt + static_cast<U64>(patchSize) * p + 4ull * i)) >= particles)
                return false;
    const U64 meshAt = c.Block(NUNO_MESH);
    if (!CheckMesh(c, meshAt, particles)) return false;
    const U64 collidersAt = c.Block(NUNO_COLLIDERS);
    if (!CheckColliders(c, collidersAt, l.colliderCount)) return false;
    U64 paramsAt = 0;
    if (c.Word(NUNO_PARAMS) != 0) {
        paramsAt = c.Block(NUNO_PARAMS);
        if (!c.In(paramsAt, 64)) return false;
        const auto* params = reinterpret_cast<const SClothSimParam*>(image + paramsAt + 16);
        if (!CheckClothParams(*params, true, true)) return false;
    }
    if (!out) return true;
    l.fixed = reinterpret_cast<const SClothVertex*>(image + fixedAt);
    l.rest = reinterpret_cast<const D3DXVECTOR4*>(image + restAt);
    l.neighbours = neighbours;
    l.chainStarts = reinterpret_cast<const DWORD*>(image + startsAt);
    l.patches = image + patchAt;
    l.meshAt = static_cast<DWORD>(meshAt);
    l.colliders = reinterpret_cast<const SColliderDef*>(image + collidersAt);
    if (paramsAt) {
        l.defHead = reinterpret_cast<const SClothDefHead*>(image + paramsAt);
        l.params = reinterpret_cast<const SClothSimParam*>(image + paramsAt + 16);
    }
    *out = std::move(l);
    return true;
}

bool CheckPonytail(const BYTE* image, DWORD size, SPonytailLayout* out)
{
    const CChecker c{image, size};
    if (!c.In(0, HIMO_HEADER_SIZE)) return false;
    if (!IsMagic(image, "HIMO") && !HasTag(image, kPonytailTypeTag)) return false;
    if (CompareClothVersion(reinterpret_cast<const char*>(image + HIMO_VERSION), "0220") != 0) return false;
    if (c.Half(HIMO_FORMAT) != 1) return false;
    SPonytailLayout l;
    l.anchor = c.Half(HIMO_ANCHOR);
    l.chainCount = c.Half(HIMO_CHAIN_COUNT);
    l.vertexCount = c.Word(HIMO_VERTEX_COUNT);
    const DWORD segments = c.Word(HIMO_SEGMENT_COUNT);
    l.colliderCount = c.Word(HIMO_COLLIDER_COUNT);
    if (l.vertexCount > size / 32 || segments > size / 160) return false;
    const U64 chainsAt = c.Block(HIMO_CHAINS);
    if (!c.In(chainsAt, 16ull * l.chainCount)) return false;
    const auto* chains = reinterpret_cast<const SPonytailChain*>(image + chainsAt);
    for (DWORD i = 0; i < l.chainCount; ++i)
        if (chains[i].count == 0 || static_cast<U64>(chains[i].first) + chains[i].count > segments) return false;
    const U64 verticesAt = c.Block(HIMO_VERTICES);
    if (!c.In(verticesAt, 32ull * l.vertexCount)) return false;
    U64 pos = c.Block(HIMO_SEGMENTS);
    for (DWORD s = 0; s < segments; ++s) {
        if (!c.In(pos, 160)) return false;
        const DWORD at = static_cast<DWORD>(pos);
        const U64 k = c.Word(at + 148);
        const U64 bytes = ((k + 2) / 2 + 9) * 16;
        if (!c.In(pos, bytes)) return false;
        const float length = c.Float(at + 128);
        if (!(length > 0.0f) || !std::isfinite(length)) return false;
        if (!std::isfinite(c.Float(at + 132)) || !std::isfinite(c.Float(at + 136))) return false;
        for (U64 e = 0; e < k; ++e)
            if (c.Word(static_cast<DWORD>(at + 152 + 8 * e)) >= l.vertexCount) return false;
        if (out) {
            const auto* rows = reinterpret_cast<const D3DXMATRIX*>(image + at);
            l.segments.push_back({rows, rows + 1, reinterpret_cast<const float*>(image + at + 128),
                                  static_cast<DWORD>(k), reinterpret_cast<const SClothSkinEntry*>(image + at + 152)});
        }
        pos += bytes;
    }
    if (!CheckSkinGroups(c, c.Block(HIMO_SKIN), c.Word(HIMO_SKIN_COUNT), true, l.vertexCount, out ? &l.skin : nullptr))
        return false;
    const U64 meshAt = c.Block(HIMO_MESH);
    if (!CheckMesh(c, meshAt, l.vertexCount)) return false;
    const U64 collidersAt = c.Block(HIMO_COLLIDERS);
    if (!CheckColliders(c, collidersAt, l.colliderCount)) return false;
    // Files of "0210" on carry the definition head and parameter block.
    const bool hasParams = CompareClothVersion(reinterpret_cast<const char*>(image + HIMO_VERSION), "0210") >= 0;
    const auto* head = reinterpret_cast<const SClothDefHead*>(image + HIMO_DEF_HEAD);
    const auto* params = reinterpret_cast<const SClothSimParam*>(image + HIMO_PARAMS);
    if (hasParams && !CheckClothParams(*params, false, CompareClothVersion(head->version, "0100") == 0)) return false;
    if (!out) return true;
    l.chains = chains;
    l.vertices = reinterpret_cast<const SClothVertex*>(image + verticesAt);
    l.meshAt = static_cast<DWORD>(meshAt);
    l.colliders = reinterpret_cast<const SColliderDef*>(image + collidersAt);
    if (hasParams) {
        l.defHead = head;
        l.params = params;
    }
    *out = std::move(l);
    return true;
}

void PrepareColliders(BYTE* image, DWORD at, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        SColliderDef def;
        std::memcpy(&def, image + at + static_cast<std::size_t>(kColliderDefSize) * i, sizeof def);
        PrepareColliderDef(&def);
        std::memcpy(image + at + static_cast<std::size_t>(kColliderDefSize) * i, &def, sizeof def);
    }
}

float RadiusOf(const D3DXVECTOR4* points, DWORD count, DWORD stride)
{
    float r2 = 0.0f;
    const BYTE* p = reinterpret_cast<const BYTE*>(points);
    for (DWORD i = 0; i < count; ++i) {
        D3DXVECTOR4 v;
        std::memcpy(&v, p + static_cast<std::size_t>(stride) * i, sizeof v);
        const float d = v.x * v.x + v.y * v.y + v.z * v.z;
        if (d > r2) r2 = d;
    }
    return std::sqrt(r2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tags and versions

int GetClothBlockKind(const void* block)
{
    const auto* b = static_cast<const BYTE*>(block);
    if (!b || b[2] != 'C' || b[3] != 'S') return -1;
    if (b[1] == 0) return 0;
    if (b[1] == 1) return 1;
    return -1;
}

int CompareClothVersion(const char* a, const char* b)
{
    for (int i = 0; i < 4; ++i) {
        const auto x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

DWORD CClothImage::Word(DWORD at) const { return at <= m_dwSize && m_dwSize - at >= 4 ? ReadLE32(m_pImage + at) : 0; }

WORD CClothImage::Half(DWORD at) const { return at <= m_dwSize && m_dwSize - at >= 2 ? ReadLE16(m_pImage + at) : 0; }

// ---------------------------------------------------------------------------
// Check and fix-up

bool CheckClothParams(const SClothSimParam& params, bool cloth, bool wideSubSteps)
{
    if (!(params.rate > 0.0f) || !std::isfinite(params.rate) || !std::isfinite(1.0f / params.rate)) return false;
    DWORD subSteps = params.subSteps;
    if (cloth || wideSubSteps) subSteps |= static_cast<DWORD>(params.keepRelative) << 8;
    return subSteps > 0;
}

bool ReadClothLayout(const BYTE* image, DWORD size, SClothLayout* out) { return CheckCloth(image, size, out); }

bool ReadPonytailLayout(const BYTE* image, DWORD size, SPonytailLayout* out) { return CheckPonytail(image, size, out); }

int FixUpClothFile(BYTE* image, DWORD size)
{
    if (!image || !CheckCloth(image, size, nullptr)) return 0;
    if (HasTag(image, kClothTypeTag)) return 1;
    std::memcpy(image, kClothTypeTag, 4);
    const CChecker c{image, size};
    PrepareColliders(image, static_cast<DWORD>(c.Block(NUNO_COLLIDERS)), c.Word(NUNO_COLLIDER_COUNT));
    // The collider table may lie over other tables of a damaged file, and
    // preparing it then rewrites what was checked: the file must pass again.
    return CheckCloth(image, size, nullptr) ? 1 : 0;
}

int FixUpPonytailFile(BYTE* image, DWORD size)
{
    if (!image || !CheckPonytail(image, size, nullptr)) return 0;
    if (HasTag(image, kPonytailTypeTag)) return 1;
    std::memcpy(image, kPonytailTypeTag, 4);
    const CChecker c{image, size};
    PrepareColliders(image, static_cast<DWORD>(c.Block(HIMO_COLLIDERS)), c.Word(HIMO_COLLIDER_COUNT));
    // As for cloth: what the prepared colliders lie over must still pass.
    return CheckPonytail(image, size, nullptr) ? 1 : 0;
}

bool ReadCollisionFile(const BYTE* image, DWORD size, const SColliderDef** defs, DWORD* count)
{
    const CChecker c{image, size};
    if (!image || !c.In(0, 16) || !IsMagic(image, "COLL")) return false;
    const U64 at = c.Block(12);
    const DWORD n = c.Word(4);
    if (!CheckColliders(c, at, n)) return false;
    *defs = reinterpret_cast<const SColliderDef*>(image + at);
    *count = n;
    return true;
}

void PrepareColliderDef(SColliderDef* def)
{
    for (int r = 0; r < 3; ++r) {
        D3DXVECTOR4 row(def->local.m[r][0], def->local.m[r][1], def->local.m[r][2], 0.0f);
        Normalize3(&row, row);
        def->local.m[r][0] = row.x * def->radius[r];
        def->local.m[r][1] = row.y * def->radius[r];
        def->local.m[r][2] = row.z * def->radius[r];
        def->local.m[r][3] = 0.0f;
    }
}

// ---------------------------------------------------------------------------
// Part renderers

DWORD ClothStaticFormatSize(DWORD fvf)
{
    static const DWORD kSetSize[4] = {8, 12, 16, 4};
    DWORD size = 0;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    const DWORD sets = (fvf >> 8) & 0xF;
    for (DWORD i = 0; i < sets && i < 8; ++i) size += kSetSize[(fvf >> (16 + 2 * i)) & 3];
    return size;
}

std::vector<D3DVERTEXELEMENT9> MakeClothVertexDeclaration(DWORD fvf)
{
    static const BYTE kSetType[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
    static const WORD kSetSize[4] = {8, 12, 16, 4};
    std::vector<D3DVERTEXELEMENT9> out;
    auto add = [&out](WORD stream, WORD offset, BYTE type, BYTE usage, BYTE index) {
        D3DVERTEXELEMENT9 e{};
        e.Stream = stream;
        e.Offset = offset;
        e.Type = type;
        e.Method = D3DDECLMETHOD_DEFAULT;
        e.Usage = usage;
        e.UsageIndex = index;
        out.push_back(e);
    };
    add(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    add(0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    WORD offset = 0;
    if (fvf & D3DFVF_DIFFUSE) {
        add(1, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        add(1, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
        offset += 4;
    }
    const DWORD sets = (fvf >> 8) & 0xF;
    for (DWORD i = 0; i < sets && i < 8; ++i) {
        const DWORD kind = (fvf >> (16 + 2 * i)) & 3;
        add(1, offset, kSetType[kind], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i));
        offset += kSetSize[kind];
    }
    out.push_back(D3DDECL_END());
    return out;
}

bool UseSingleStreamClothParts(C3DDevice* device)
{
    D3DADAPTER_IDENTIFIER9 id{};
    if (device->GetAdapterIdentifier(&id) && id.VendorId == 0x1002 && (id.DeviceId == 0x5157 || id.DeviceId == 0x4C57))
        return true;
    return device->GetCaps().MaxStreams < 2;
}

CClothPartRenderer::CClothPartRenderer(const CClothImage& image, DWORD meshAt, DWORD part, bool singleStream)
    : m_bSingle(singleStream)
{
    m_pPart = image.At<SClothMeshPart>(image.Block(MESH_PARTS, meshAt) + sizeof(SClothMeshPart) * part);
    m_pMap = image.At<WORD>(image.Block(MESH_VERTEX_MAP, meshAt) + 2 * m_pPart->firstMapEntry);
    m_pStatic = image.At<BYTE>(image.Block(MESH_STATIC, meshAt) + m_pPart->staticOffset);
    m_pIndices = image.At<WORD>(image.Block(MESH_INDICES, meshAt) + m_pPart->indexOffset);
}

int CClothPartRenderer::Create(C3DDevice* device)
{
    Release();
    const DWORD count = m_pPart->vertexCount;
    const DWORD fvf = m_pPart->fvf | D3DFVF_XYZ | D3DFVF_NORMAL;
    auto fail = [this] {
        Release();
        return 0;
    };
    void* data = nullptr;
    if (m_bSingle) {
        m_pDynamic = device->CreateVertexBuffer(count * (24 + m_pPart->staticSize),
                                                D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT);
        if (!m_pDynamic) return fail();
    } else {
        m_pDynamic = device->CreateVertexBuffer(count * 24, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_DEFAULT);
        if (!m_pDynamic) return fail();
        const UINT bytes = count * m_pPart->staticSize;
        if (bytes) {
            m_pStaticBuffer = device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, m_pPart->fvf, D3DPOOL_DEFAULT);
            if (!m_pStaticBuffer || FAILED(m_pStaticBuffer->Lock(0, bytes, &data, 0))) return fail();
            std::memcpy(data, m_pStatic, bytes);
            m_pStaticBuffer->Unlock();
        }
        const std::vector<D3DVERTEXELEMENT9> decl = MakeClothVertexDeclaration(m_pPart->fvf);
        if (FAILED(device->GetDevice()->CreateVertexDeclaration(decl.data(), &m_pDecl))) return fail();
    }
    const UINT indexBytes = m_pPart->indexCount * 2;
    m_pIndexBuffer = device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    if (!m_pIndexBuffer || FAILED(m_pIndexBuffer->Lock(0, indexBytes, &data, 0))) return fail();
    std::memcpy(data, m_pIndices, indexBytes);
    m_pIndexBuffer->Unlock();
    return 1;
}

void CClothPartRenderer::Release()
{
    if (m_pDecl) m_pDecl->Release();
    if (m_pIndexBuffer) m_pIndexBuffer->Release();
    if (m_pStaticBuffer) m_pStaticBuffer->Release();
    if (m_pDynamic) m_pDynamic->Release();
    m_pDecl = nullptr;
    m_pIndexBuffer = nullptr;
    m_pStaticBuffer = nullptr;
    m_pDynamic = nullptr;
}

template <class Source>
void CClothPartRenderer::Fill(Source source)
{
    if (!m_pDynamic) return;
    const DWORD stride = m_bSingle ? 24 + m_pPart->staticSize : 24;
    void* data = nullptr;
    if (FAILED(m_pDynamic->Lock(0, m_pPart->vertexCount * stride, &data, D3DLOCK_DISCARD))) return;
    BYTE* out = static_cast<BYTE*>(data);
    for (DWORD i = 0; i < m_pPart->vertexCount; ++i, out += stride) {
        float v[6];
        source(m_pMap[i], v);
        std::memcpy(out, v, 24);
        if (m_bSingle)
            std::memcpy(out + 24, m_pStatic + static_cast<std::size_t>(i) * m_pPart->staticSize, m_pPart->staticSize);
    }
    m_pDynamic->Unlock();
}

void CClothPartRenderer::FillFromCloth(const D3DXVECTOR4* positions, const D3DXVECTOR4* normals)
{
    Fill([positions, normals](WORD particle, float* v) {
        const D3DXVECTOR4& p = positions[particle];
        const D3DXVECTOR4& n = normals[particle];
        v[0] = p.x, v[1] = p.y, v[2] = p.z, v[3] = n.x, v[4] = n.y, v[5] = n.z;
    });
}

void CClothPartRenderer::FillFromPonytail(const SClothSkinnedVertex* vertices)
{
    Fill([vertices](WORD vertex, float* v) {
        const SClothSkinnedVertex& s = vertices[vertex];
        v[0] = s.position.x, v[1] = s.position.y, v[2] = s.position.z;
        v[3] = s.normal.x, v[4] = s.normal.y, v[5] = s.normal.z;
    });
}

void CClothPartRenderer::BindForDraw(C3DDevice* device)
{
    device->SetFVF(m_pPart->fvf | D3DFVF_XYZ | D3DFVF_NORMAL);
    if (m_bSingle) {
        device->SetStreamSource(0, m_pDynamic, 24 + m_pPart->staticSize);
    } else {
        device->GetDevice()->SetVertexDeclaration(m_pDecl);
        device->SetStreamSource(0, m_pDynamic, 24);
        device->SetStreamSource(1, m_pStaticBuffer, m_pPart->staticSize);
    }
    device->GetDevice()->SetIndices(m_pIndexBuffer);
}

// ---------------------------------------------------------------------------
// Mesh renderer

int CClothMeshRenderer::Build(C3DDevice* device, const CClothImage& image, DWORD meshAt)
{
    m_parts.clear();
    m_pBound = nullptr;
    const bool single = UseSingleStreamClothParts(device);
    const DWORD parts = image.Half(meshAt + MESH_PART_COUNT);
    for (DWORD p = 0; p < parts; ++p) {
        m_parts.push_back(std::make_unique<CClothPartRenderer>(image, meshAt, p, single));
        if (!m_parts.back()->Create(device)) {
            m_parts.clear();
            return 0;
        }
    }
    return 1;
}

void CClothMeshRenderer::ReleaseBuffers()
{
    for (auto& part : m_parts) part->Release();
    m_pBound = nullptr;
}

int CClothMeshRenderer::CreateBuffers(C3DDevice* device)
{
    m_pBound = nullptr;
    for (auto& part : m_parts)
        if (!part->Create(device)) return 0;
    return 1;
}

// ---------------------------------------------------------------------------
// Resources

IMPLEMENT_TYPEID_BASE(CDataResource, C3DResource)
IMPLEMENT_TYPEID_BASE(CClothCollisionData, CDataResource)
IMPLEMENT_TYPEID_BASE(CClothData, CDataResource)
IMPLEMENT_TYPEID_BASE(CPonytailData, CDataResource)

CDataResource::CDataResource(void* buffer, DWORD size) : m_dwSize(size) { AssignSharedArray(&m_pBuffer, buffer); }

CDataResource::~CDataResource() { ReleaseSharedArray(&m_pBuffer); }

const SColliderDef* CClothCollisionData::GetDefinitions(DWORD* count) const
{
    const SColliderDef* defs = nullptr;
    *count = 0;
    if (!ReadCollisionFile(GetImage(), GetSize(), &defs, count)) return nullptr;
    return defs;
}

CClothMeshData::CClothMeshData(void* buffer, DWORD size, DWORD meshAt) : CDataResource(buffer, size), m_dwMeshAt(meshAt)
{}

void CClothMeshData::OnLostDevice(C3DDevice*) { m_renderer.ReleaseBuffers(); }

int CClothMeshData::OnResetDevice(C3DDevice* device) { return m_renderer.CreateBuffers(device); }

void CClothMeshData::OnDestroyDevice(C3DDevice*) { m_renderer.ReleaseBuffers(); }

// ---------------------------------------------------------------------------
// Creators

namespace {

// The resource over a fixed-up image: its renderer built and its device
// memory registered, or nothing.
template <class Data>
C3DResource* MakeMeshData(C3DDevice* device, void* buffer, DWORD size, DWORD meshAt, float radius)
{
    auto* data = new Data(buffer, size, meshAt);
    data->SetRadius(radius);
    if (!data->GetRenderer().Build(device, data->GetView(), meshAt)) {
        data->Release();
        return nullptr;
    }
    device->AddDeviceMemory(data);
    return data;
}

}  // namespace

C3DResource* CClothDataCreator::CreateFromMemory(void* buffer, DWORD size)
{
    auto* image = static_cast<BYTE*>(buffer);
    SClothLayout layout;
    if (!m_pDevice || !FixUpClothFile(image, size) || !ReadClothLayout(image, size, &layout)) return nullptr;
    // The bounding radius of the rest shape around the anchor.
    const float radius = std::max(
        RadiusOf(reinterpret_cast<const D3DXVECTOR4*>(layout.fixed), layout.fixedCount + layout.fixedExtraCount, 32),
        RadiusOf(layout.rest, layout.vertexCount + layout.extraCount - layout.fixedCount, 16));
    return MakeMeshData<CClothData>(m_pDevice, buffer, size, layout.meshAt, radius);
}

C3DResource* CPonytailDataCreator::CreateFromMemory(void* buffer, DWORD size)
{
    auto* image = static_cast<BYTE*>(buffer);
    SPonytailLayout layout;
    if (!m_pDevice || !FixUpPonytailFile(image, size) || !ReadPonytailLayout(image, size, &layout)) return nullptr;
    const float radius = RadiusOf(reinterpret_cast<const D3DXVECTOR4*>(layout.vertices), layout.vertexCount, 32);
    return MakeMeshData<CPonytailData>(m_pDevice, buffer, size, layout.meshAt, radius);
}

C3DResource* CClothCollisionDataCreator::CreateFromMemory(void* buffer, DWORD size)
{
    const SColliderDef* defs = nullptr;
    DWORD count = 0;
    if (!ReadCollisionFile(static_cast<const BYTE*>(buffer), size, &defs, &count)) return nullptr;
    return new CClothCollisionData(buffer, size);
}

C3DResource* CClothSimDataCreator::CreateFromMemory(void* buffer, DWORD size)
{
    const auto* image = static_cast<const BYTE*>(buffer);
    if (!image || size < 4) return nullptr;
    if (IsMagic(image, "NUNO")) return m_cloth.CreateFromMemory(buffer, size);
    if (IsMagic(image, "HIMO")) return m_ponytail.CreateFromMemory(buffer, size);
    if (IsMagic(image, "COLL")) return m_collision.CreateFromMemory(buffer, size);
    return nullptr;
}

IResourceCreator* CClothSimDataCreator::CreatorOf(const C3DResource* resource)
{
    const auto* data = static_cast<const CDataResource*>(resource->QueryType(CDataResource::GetClassTypeID()));
    const int kind = data && data->GetSize() >= 4 ? GetClothBlockKind(data->GetImage()) : -1;
    if (kind == 0) return &m_cloth;
    if (kind == 1) return &m_ponytail;
    return &m_collision;
}

void CClothSimDataCreator::Destroy(C3DResource* resource) { CreatorOf(resource)->Destroy(resource); }
