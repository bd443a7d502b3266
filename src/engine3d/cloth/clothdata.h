// Cloth ("NUNO"), ponytail ("HIMO") and collision ("COLL") data files: their
// layouts, the check and fix-up done once when a file is loaded, the data
// resources that hold a loaded file, the mesh renderer that draws the mesh
// section from shared vertex buffers, and the creators.
//
// A loaded file is used in place. Its offsets (16-byte units from the start
// of the file, or of the mesh section) stay offsets; the records are reached
// through the view below. Every count, offset, index and chain a simulation or
// the drawing follows is checked when the file is loaded, so that a file that
// would lead either outside its arrays, or into an endless walk, is refused.
#pragma once

#include <memory>
#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "engine3d/resources/resources.h"
#include "win32/windef.h"

// ---- Records ---------------------------------------------------------------

// The simulation parameter block shared by cloth and ponytail (48 bytes).
struct SClothSimParam {
    float gravity;        // gravity = (0, -980 x value, 0)
    float normalDrag;     // cloth: (this - drag) x 30 along the normal; ponytail: drag x 30
    float drag;           // cloth: isotropic drag x 30; ponytail: keep-out strength x 4900
    float stiffnessB;     // cloth: prevB-nextB springs; ponytail: twist joint
    float stiffnessA;     // cloth: prevA-nextA springs; ponytail: first bend joint
    float stiffnessDiag;  // cloth: diagonal springs; ponytail: second bend joint
    float stretch;        // maximum stretch ratio
    float sliding;        // contact sliding factor
    float rate;           // steps per second
    BYTE subSteps;        // cloth reads bytes 36-37 as a u16
    BYTE keepRelative;    // ponytail: keep relative segment matrices
    BYTE collisions;      // collisions on (ponytail: the collisions mode)
    BYTE flags;           // cloth: bends at fixed vertices; ponytail: keep-out bits
    float warmUp;         // warm-up duration after a reset
    float warmUpStep;     // warm-up step length
};
static_assert(sizeof(SClothSimParam) == 48);

// The 16-byte definition head in front of a parameter block.
struct SClothDefHead {
    DWORD kind;
    char tag[4];
    char version[4];
    DWORD one;
};
static_assert(sizeof(SClothDefHead) == 16);

// A cloth vertex's neighbours along the two grid directions (-1: none).
struct SClothNeighbour {
    int prevB, nextB, prevA, nextA;
    float restB;  // rest length of the edge to nextB
    float restA;  // rest length of the edge to nextA
};
static_assert(sizeof(SClothNeighbour) == 24);

// A rest-pose vertex: position and normal.
struct SClothVertex {
    D3DXVECTOR4 position;
    D3DXVECTOR4 normal;
};
static_assert(sizeof(SClothVertex) == 32);

// A collider definition (96 bytes). Shapes: 0 ellipsoid, 1 capped cylinder
// along local x, 3 half-space z < 0; any other never collides.
struct SColliderDef {
    DWORD bone;
    DWORD shape;
    int key;
    DWORD unused0;
    float radius[3];
    DWORD unused1;
    D3DXMATRIX local;
};
static_assert(sizeof(SColliderDef) == 96);

enum : DWORD {
    COLLIDER_ELLIPSOID = 0,
    COLLIDER_CYLINDER = 1,
    COLLIDER_NONE = 2,
    COLLIDER_HALF_SPACE = 3,
};

// A ponytail chain record.
struct SPonytailChain {
    DWORD first;
    DWORD count;
    DWORD pinned;
    WORD frameA;
    WORD frameB;
};
static_assert(sizeof(SPonytailChain) == 16);

// A mesh part of the mesh section (52 bytes).
struct SClothMeshPart {
    DWORD fvf;
    DWORD staticSize;
    DWORD vertexCount;
    DWORD staticOffset;
    BYTE unused0[16];
    DWORD indexCount;
    DWORD indexOffset;
    DWORD firstMapEntry;
    BYTE unused1[8];
};
static_assert(sizeof(SClothMeshPart) == 52);

// A draw sub-set of the mesh section (40 bytes).
struct SClothSubset {
    DWORD flags;  // 0x4000 no texture; bits 0x18 lighting-material source
    WORD primitiveType;
    WORD unused0;
    WORD part;
    WORD lighting;
    DWORD unused1;
    WORD textureRecord;
    BYTE unused2[14];
    WORD minIndex;
    WORD vertexCount;
    WORD startIndex;
    WORD primitiveCount;
};
static_assert(sizeof(SClothSubset) == 40);

enum : DWORD {
    CLOTH_SUBSET_NO_TEXTURE = 0x4000,
    CLOTH_SUBSET_LIGHTING_MASK = 0x18,
    CLOTH_SUBSET_LIGHTING_OWN = 0x08,
    CLOTH_SUBSET_LIGHTING_MODEL = 0x10,
};

// Header fields of a cloth file.
enum : DWORD {
    NUNO_VERSION = 4,
    NUNO_ANCHOR = 12,
    NUNO_SKIN_COUNT = 16,
    NUNO_VERTEX_COUNT = 20,
    NUNO_FIXED_COUNT = 24,
    NUNO_CHAIN_A_COUNT = 28,
    NUNO_CHAIN_B_COUNT = 32,
    NUNO_EXTRA_COUNT = 36,
    NUNO_FIXED_EXTRA_COUNT = 40,
    NUNO_PATCH_FORM = 44,
    NUNO_FORMAT = 46,
    NUNO_COLLIDER_COUNT = 48,
    NUNO_SKIN = 60,
    NUNO_FIXED = 64,
    NUNO_REST = 68,
    NUNO_NEIGHBOURS = 72,
    NUNO_CHAIN_STARTS = 76,
    NUNO_PATCHES = 80,
    NUNO_MESH = 84,
    NUNO_COLLIDERS = 88,
    NUNO_PARAMS = 92,
    NUNO_HEADER_SIZE = 96,
};

// Header fields of a ponytail file.
enum : DWORD {
    HIMO_VERSION = 4,
    HIMO_ANCHOR = 12,
    HIMO_CHAIN_COUNT = 16,
    HIMO_FORMAT = 18,
    HIMO_VERTEX_COUNT = 20,
    HIMO_SEGMENT_COUNT = 24,
    HIMO_SKIN_COUNT = 28,
    HIMO_COLLIDER_COUNT = 32,
    HIMO_CHAINS = 36,
    HIMO_VERTICES = 40,
    HIMO_SEGMENTS = 44,
    HIMO_SKIN = 48,
    HIMO_MESH = 52,
    HIMO_COLLIDERS = 56,
    HIMO_EXTRA = 60,
    HIMO_DEF_HEAD = 64,
    HIMO_PARAMS = 80,
    HIMO_HEADER_SIZE = 128,
};

// Fields of the mesh section.
enum : DWORD {
    MESH_LIGHTING_COUNT = 6,
    MESH_FIRST_PASS_COUNT = 8,
    MESH_SECOND_PASS_COUNT = 10,
    MESH_PART_COUNT = 12,
    MESH_TEXTURE_COUNT = 14,
    MESH_LIGHTING = 16,
    MESH_PARTS = 20,
    MESH_TEXTURES = 24,
    MESH_SUBSETS = 28,
    MESH_STATIC = 32,
    MESH_INDICES = 36,
    MESH_VERTEX_MAP = 40,
    MESH_HEADER_SIZE = 44,
};

inline constexpr DWORD kClothPatchSize[2] = {272, 144};
inline constexpr DWORD kColliderDefSize = 96;
inline constexpr DWORD kTextureRecordSize = 32;

// The type tag a loaded block carries in place of its magic.
inline constexpr BYTE kClothTypeTag[4] = {0, 0, 'C', 'S'};
inline constexpr BYTE kPonytailTypeTag[4] = {0, 1, 'C', 'S'};

// 0 cloth, 1 ponytail, -1 neither (by the type tag of a loaded block).
int GetClothBlockKind(const void* block);
// Signed byte order of two four-character versions: <0, 0, >0.
int CompareClothVersion(const char* a, const char* b);

// ---- The view of a loaded file ---------------------------------------------

// A skin group (cloth and ponytail bone skin) or a segment's skin entry list.
struct SClothSkinEntry {
    DWORD vertex;
    float weight;
};
struct SClothSkinGroup {
    const D3DXMATRIX* bind;
    DWORD frame;
    DWORD count;
    const SClothSkinEntry* entries;
};
// A ponytail segment record.
struct SPonytailSegment {
    const D3DXMATRIX* rest;
    const D3DXMATRIX* bind;
    const float* sizes;  // length, half-width, half-height, fourth value
    DWORD count;
    const SClothSkinEntry* entries;
};

// Read access to a checked file image. All pointers point into the image.
class CClothImage {
public:
    CClothImage() = default;
    CClothImage(const BYTE* image, DWORD size) : m_pImage(image), m_dwSize(size) {}

    const BYTE* GetBytes() const { return m_pImage; }
    DWORD GetSize() const { return m_dwSize; }
    DWORD Word(DWORD at) const;
    WORD Half(DWORD at) const;
    // The byte position an offset field (16-byte units) names; relative to
    // base for the fields of the mesh section.
    DWORD Block(DWORD field, DWORD base = 0) const { return base + Word(base + field) * 16; }
    template <class T>
    const T* At(DWORD at) const
    {
        return reinterpret_cast<const T*>(m_pImage + at);
    }

private:
    const BYTE* m_pImage = nullptr;
    DWORD m_dwSize = 0;
};

// The parts of a checked cloth file.
struct SClothLayout {
    DWORD anchor = 0;
    DWORD vertexCount = 0;  // N
    DWORD fixedCount = 0;   // F
    DWORD chainA = 0, chainB = 0;
    DWORD extraCount = 0;       // X
    DWORD fixedExtraCount = 0;  // FX
    DWORD patchForm = 0;        // 0 full tables, 1 separable
    std::vector<SClothSkinGroup> skin;
    const SClothVertex* fixed = nullptr;  // F + FX records
    const D3DXVECTOR4* rest = nullptr;    // particles F .. N+X-1
    const SClothNeighbour* neighbours = nullptr;
    const DWORD* chainStarts = nullptr;  // A then B
    const BYTE* patches = nullptr;
    DWORD meshAt = 0;
    const SColliderDef* colliders = nullptr;
    DWORD colliderCount = 0;
    const SClothDefHead* defHead = nullptr;  // null without a parameter block
    const SClothSimParam* params = nullptr;
};

// The parts of a checked ponytail file.
struct SPonytailLayout {
    DWORD anchor = 0;
    DWORD vertexCount = 0;
    const SPonytailChain* chains = nullptr;
    DWORD chainCount = 0;
    const SClothVertex* vertices = nullptr;
    std::vector<SPonytailSegment> segments;
    std::vector<SClothSkinGroup> skin;
    DWORD meshAt = 0;
    const SColliderDef* colliders = nullptr;
    DWORD colliderCount = 0;
    const SClothDefHead* defHead = nullptr;  // null for files below "0210"
    const SClothSimParam* params = nullptr;
};

// Reads the layout of a cloth or ponytail image that passed the check.
bool ReadClothLayout(const BYTE* image, DWORD size, SClothLayout* out);
bool ReadPonytailLayout(const BYTE* image, DWORD size, SPonytailLayout* out);

// Checks a parameter block against the limits the simulations rely on: a
// finite rate above 0 and a sub-step count above 0 (the count the kind
// reads: cloth u16, ponytail byte, or u16 under a "0100" head).
bool CheckClothParams(const SClothSimParam& params, bool cloth, bool wideSubSteps);

// Checks and fixes up a cloth or ponytail file in place: magic, version and
// format flag, then every limit the simulations and the drawing rely on;
// then the type tag and the collider definitions' prepared matrices. A block
// that already carries the type tag is checked but not fixed up again. 1 on
// success, 0 when the file is refused (the block is then unchanged).
int FixUpClothFile(BYTE* image, DWORD size);
int FixUpPonytailFile(BYTE* image, DWORD size);
// The collision file's definitions; false when the file is no collision file
// or its table is not inside it.
bool ReadCollisionFile(const BYTE* image, DWORD size, const SColliderDef** defs, DWORD* count);

// Each of the first three rows of the local matrix normalised (w = 0) and
// multiplied by the matching radius; row 3 stays.
void PrepareColliderDef(SColliderDef* def);

// ---- Mesh renderer ---------------------------------------------------------

// A vertex of the ponytail's skinned buffer.
struct SClothSkinnedVertex {
    D3DXVECTOR4 position;
    D3DXVECTOR4 normal;
};

// One mesh part's device buffers, in the two-stream form (dynamic positions
// and normals in stream 0, static data in stream 1) or the single-stream form
// (one dynamic buffer with the static data behind each vertex).
class CClothPartRenderer {
public:
    CClothPartRenderer(const CClothImage& image, DWORD meshAt, DWORD part, bool singleStream);
    ~CClothPartRenderer() { Release(); }
    CClothPartRenderer(const CClothPartRenderer&) = delete;
    CClothPartRenderer& operator=(const CClothPartRenderer&) = delete;

    // Builds the buffers (and the declaration of the two-stream form); any
    // failure releases what was made. 1 on success.
    int Create(C3DDevice* device);
    void Release();
    // Writes the part's vertices through the vertex map.
    void FillFromCloth(const D3DXVECTOR4* positions, const D3DXVECTOR4* normals);
    void FillFromPonytail(const SClothSkinnedVertex* vertices);
    void BindForDraw(C3DDevice* device);

    bool IsSingleStream() const { return m_bSingle; }
    bool IsCreated() const { return m_pDynamic != nullptr; }
    const SClothMeshPart& GetPart() const { return *m_pPart; }

private:
    template <class Source>
    void Fill(Source source);

    const SClothMeshPart* m_pPart;
    const WORD* m_pMap;
    const BYTE* m_pStatic;
    const WORD* m_pIndices;
    bool m_bSingle;
    IDirect3DVertexBuffer9* m_pDynamic = nullptr;
    IDirect3DVertexBuffer9* m_pStaticBuffer = nullptr;
    IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
    IDirect3DVertexDeclaration9* m_pDecl = nullptr;
};

// The vertex declaration of a part's two-stream form (position and normal in
// stream 0, the static elements of the format in stream 1, end marker).
std::vector<D3DVERTEXELEMENT9> MakeClothVertexDeclaration(DWORD fvf);
// The byte size of the static data a format describes (colours and texture
// coordinate sets).
DWORD ClothStaticFormatSize(DWORD fvf);
// True when the device draws cloth parts in the single-stream form: the
// adapters 0x1002 / 0x5157 and 0x1002 / 0x4C57, or fewer than 2 streams.
bool UseSingleStreamClothParts(C3DDevice* device);

// The part renderers of one mesh section and the simulation object whose
// shape they last received (none after any simulation step).
class CClothMeshRenderer {
public:
    CClothMeshRenderer() = default;
    CClothMeshRenderer(const CClothMeshRenderer&) = delete;
    CClothMeshRenderer& operator=(const CClothMeshRenderer&) = delete;

    // One part renderer per mesh part, each creating its buffers; 0 (and
    // nothing made) on failure.
    int Build(C3DDevice* device, const CClothImage& image, DWORD meshAt);
    // The buffers of every part: released, or made again (0 on failure).
    void ReleaseBuffers();
    int CreateBuffers(C3DDevice* device);

    DWORD GetPartCount() const { return static_cast<DWORD>(m_parts.size()); }
    CClothPartRenderer* GetPart(DWORD index) const { return m_parts[index].get(); }
    const void* GetBound() const { return m_pBound; }
    void SetBound(const void* object) { m_pBound = object; }

private:
    std::vector<std::unique_ptr<CClothPartRenderer>> m_parts;
    const void* m_pBound = nullptr;
};

// ---- Resources -------------------------------------------------------------

// A loaded file held by one reference to its shared buffer.
class CDataResource : public C3DResource {
    DECLARE_TYPEID()
public:
    CDataResource(void* buffer, DWORD size);

    BYTE* GetImage() const { return static_cast<BYTE*>(m_pBuffer); }
    DWORD GetSize() const { return m_dwSize; }

protected:
    ~CDataResource() override;

private:
    void* m_pBuffer = nullptr;
    DWORD m_dwSize = 0;
};

class CClothCollisionData : public CDataResource {
    DECLARE_TYPEID()
public:
    using CDataResource::CDataResource;
    const SColliderDef* GetDefinitions(DWORD* count) const;
};

// What cloth and ponytail data add: the device-memory part (buffers released
// on loss and made again on reset), the bounding radius and the mesh
// renderer.
class CClothMeshData : public CDataResource, public CDXDeviceMemory {
public:
    CClothMeshData(void* buffer, DWORD size, DWORD meshAt);

    CClothImage GetView() const { return CClothImage(GetImage(), GetSize()); }
    DWORD GetMeshAt() const { return m_dwMeshAt; }
    float GetRadius() const { return m_fRadius; }
    void SetRadius(float radius) { m_fRadius = radius; }
    CClothMeshRenderer& GetRenderer() { return m_renderer; }

    void OnLostDevice(C3DDevice*) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice*) override;

protected:
    ~CClothMeshData() override = default;

private:
    DWORD m_dwMeshAt;
    float m_fRadius = 0.0f;
    CClothMeshRenderer m_renderer;
};

class CClothData : public CClothMeshData {
    DECLARE_TYPEID()
public:
    using CClothMeshData::CClothMeshData;
};

class CPonytailData : public CClothMeshData {
    DECLARE_TYPEID()
public:
    using CClothMeshData::CClothMeshData;
};

// ---- Creators --------------------------------------------------------------

// Marks the creators of cloth and ponytail data.
class CDXClothDataCreator {};
class CDXPonytailDataCreator {};

class CClothDataCreator : public CDXClothDataCreator, public CResourceCreator {
public:
    // Nothing without a device; else the check and fix-up, the resource, its
    // mesh renderer and its device-memory registration.
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
    void SetDevice(C3DDevice* device) { m_pDevice = device; }
    C3DDevice* GetDevice() const { return m_pDevice; }

private:
    C3DDevice* m_pDevice = nullptr;
};

class CPonytailDataCreator : public CDXPonytailDataCreator, public CResourceCreator {
public:
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
    void SetDevice(C3DDevice* device) { m_pDevice = device; }
    C3DDevice* GetDevice() const { return m_pDevice; }

private:
    C3DDevice* m_pDevice = nullptr;
};

class CClothCollisionDataCreator : public CResourceCreator {
public:
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
};

// The creator of resource type 3: by magic to one of its three creators.
class CClothSimDataCreator : public CResourceCreator {
public:
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
    // By the type tag of the resource's data: cloth, ponytail, else the
    // collision creator.
    void Destroy(C3DResource* resource) override;
    IResourceCreator* CreatorOf(const C3DResource* resource);

    // The device of the cloth and of the ponytail creator.
    void SetDevice(C3DDevice* cloth, C3DDevice* ponytail)
    {
        m_cloth.SetDevice(cloth);
        m_ponytail.SetDevice(ponytail);
    }
    CClothDataCreator& GetClothCreator() { return m_cloth; }
    CPonytailDataCreator& GetPonytailCreator() { return m_ponytail; }
    CClothCollisionDataCreator& GetCollisionCreator() { return m_collision; }

private:
    CClothDataCreator m_cloth;
    CPonytailDataCreator m_ponytail;
    CClothCollisionDataCreator m_collision;
};
