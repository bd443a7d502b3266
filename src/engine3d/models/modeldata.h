// Model data: the "XKMD" file of every mesh the engine draws (frame
// hierarchy with its rest pose, bones, vertex and index data, layer and
// lighting materials, texture animations and the opaque and translucent
// draw groups), loaded into a memory image whose tables are read through
// bounds-checked offsets, and the model data resource with one vertex and
// index buffer per mesh buffer.
//
// Every offset, count, index and range of a file is checked when the image
// is loaded: a file that fails is refused before anything reads it.
#pragma once

#include <atomic>
#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "engine3d/resources/resources.h"
#include "win32/windef.h"

constexpr DWORD MODEL_HEADER_SIZE = 128;
constexpr DWORD MODEL_MESH_BUFFER_SIZE = 52;
constexpr DWORD MODEL_FRAME_SIZE = 44;
constexpr DWORD MODEL_BONE_SIZE = 8;
constexpr DWORD MODEL_LAYER_SIZE = 32;
constexpr WORD MODEL_NO_INDEX = 0xFFFF;

// Header field offsets.
enum : DWORD {
    XKMD_VERSION = 4,
    XKMD_FILE_SIZE = 8,
    XKMD_FIXED_UP = 18,
    XKMD_BOX_MIN = 20,
    XKMD_BOX_MAX = 32,
    XKMD_MESH_BUFFER_COUNT = 44,
    XKMD_FRAME_COUNT = 48,
    XKMD_LIGHTING_COUNT = 50,
    XKMD_LAYER_COUNT = 52,
    XKMD_ANIMATION_COUNT = 54,
    XKMD_OPAQUE_COUNT = 56,
    XKMD_TRANSLUCENT_COUNT = 60,
    XKMD_INDEX_SIZE = 64,
    XKMD_VERTEX_SIZE = 68,
    XKMD_LINKS = 72,
    XKMD_MESH_BUFFERS = 76,
    XKMD_BONE_MATRICES = 80,
    XKMD_BONES = 84,
    XKMD_FRAMES = 88,
    XKMD_FRAME_NAMES = 92,
    XKMD_LIGHTING = 96,
    XKMD_LAYERS = 100,
    XKMD_ANIMATIONS = 104,
    XKMD_OPAQUE = 108,
    XKMD_TRANSLUCENT = 112,
    XKMD_INDEX_DATA = 116,
    XKMD_VERTEX_DATA = 120,
    XKMD_TRAILING = 124,
};

// A frame's rest pose.
struct SModelFrameDef {
    WORD unused;
    WORD parent;
    float scale[3];
    float rotation[4];
    float translation[3];
};
static_assert(sizeof(SModelFrameDef) == MODEL_FRAME_SIZE);

// One mesh buffer as the file describes it.
struct SModelMeshBuffer {
    DWORD fvf, stride, vertexCount, vertexOffset;
    DWORD indexFormat, indexCount, indexOffset;
};

// A read-only view of a loaded memory image: its fields through offsets.
class CModelImage {
public:
    CModelImage() = default;
    CModelImage(const BYTE* image, DWORD size) : m_pImage(image), m_dwSize(size) {}

    const BYTE* GetBytes() const { return m_pImage; }
    DWORD GetSize() const { return m_dwSize; }
    DWORD Word(DWORD at) const;
    WORD Half(DWORD at) const;
    BYTE Byte(DWORD at) const;
    float Float(DWORD at) const;
    // The image offset of a table item (an entry of one of the five
    // tables); the table's offset field names the table.
    DWORD TableItem(DWORD tableField, DWORD index) const;

    DWORD GetVersion() const { return Word(XKMD_VERSION); }
    DWORD GetMeshBufferCount() const { return Half(XKMD_MESH_BUFFER_COUNT); }
    DWORD GetFrameCount() const { return Half(XKMD_FRAME_COUNT); }
    DWORD GetLightingCount() const { return Half(XKMD_LIGHTING_COUNT); }
    DWORD GetLayerCount() const { return Half(XKMD_LAYER_COUNT); }
    DWORD GetAnimationCount() const { return Half(XKMD_ANIMATION_COUNT); }
    DWORD GetGroupCount(bool translucent) const
    {
        return Word(translucent ? XKMD_TRANSLUCENT_COUNT : XKMD_OPAQUE_COUNT);
    }
    SModelMeshBuffer GetMeshBuffer(DWORD index) const;
    SModelFrameDef GetFrame(DWORD index) const;
    // The frame's name, or "" without a name table.
    const char* GetFrameName(DWORD index) const;
    // Offsets of records in the image.
    DWORD MeshBufferAt(DWORD index) const { return Word(XKMD_MESH_BUFFERS) + MODEL_MESH_BUFFER_SIZE * index; }
    DWORD LayerAt(DWORD index) const { return Word(XKMD_LAYERS) + MODEL_LAYER_SIZE * index; }
    DWORD BoneAt(DWORD index) const { return Word(XKMD_BONES) + MODEL_BONE_SIZE * index; }
    DWORD BoneMatrixAt(DWORD index) const { return Word(XKMD_BONE_MATRICES) + 64 * index; }
    DWORD GroupAt(bool translucent, DWORD index) const
    {
        return TableItem(translucent ? XKMD_TRANSLUCENT : XKMD_OPAQUE, index);
    }
    D3DXMATRIX GetBoneMatrix(DWORD index) const;

private:
    const BYTE* m_pImage = nullptr;
    DWORD m_dwSize = 0;
};

// Reads the header and the memory image of an XKMD file into a new shared
// buffer (*image, *size): older versions converted, every table checked
// against the image and the data sections. 1 on success.
int LoadModelImage(IFile& file, void** image, DWORD* size);
// Reads the index data and the vertex data the header names into two new
// shared buffers; 1 when both are complete.
int ReadModelSections(IFile& file, const void* image, void** vertexData, void** indexData);
// Checks a memory image whole (tables, records, indices and ranges), the
// vertex and index data sizes given: 1 when nothing reads outside it.
int ValidateModelImage(const BYTE* image, DWORD size, DWORD vertexBytes, DWORD indexBytes);

// A lighting-material record at an image offset (any image holding records
// of the model format): its material by the record's kind, and that
// material applied through the render-state cache with the kind's material
// sources.
D3DMATERIAL9 FillLighting(const CModelImage& image, DWORD record);
void ApplyLighting(const CModelImage& image, DWORD record, CDXRenderState& state);

// A colour parameter record of model data, seen through its bytes: a
// 16-bit kind at byte 2 (0 none, 1 one colour, 2 colours B and A with a
// shared alpha, 3 as 2 with a specular colour and power) and float values
// behind it. The setters fill what the record's kind holds and ignore the
// rest; a kind above 3 holds nothing.
struct SColourParam {
    BYTE* record;

    WORD GetKind() const;
    void SetAllColours(float r, float g, float b, float a);
    void SetColourB(float r, float g, float b, float a);
    void SetColourA(float r, float g, float b, float a);
    void SetSpecular(float r, float g, float b, float power);
    void SetAlpha(float a);
};

// The clock of a 3D object whose model data animates textures: seconds
// elapsed and frames counted since the object took the data.
class CTextureClock {
public:
    virtual void Destroy() { delete this; }
    // Adds the seconds and one frame; the owner is not used. The new frame
    // count.
    virtual DWORD Advance(void* owner, float seconds);
    float GetElapsed() const { return m_fElapsed; }
    DWORD GetFrameCount() const { return m_dwFrames; }

protected:
    virtual ~CTextureClock() = default;

private:
    float m_fElapsed = 0.0f;
    DWORD m_dwFrames = 0;
};

class CModelDataCreator;
class CChildModelObject;
struct SModelFrame;

// The intermediate base of model data resources: a type of its own.
class CDXModelData : public C3DResource {
    DECLARE_TYPEID()
protected:
    ~CDXModelData() override = default;
};

class CModelData : public CDXModelData, public CDXDeviceMemory {
    DECLARE_TYPEID()
public:
    CModelData(void* image, DWORD size);

    // The type queries under the model data's own names.
    DWORD GetTypeId() const { return GetTypeID(); }
    BOOL IsType(DWORD id) const { return IsTypeOf(id); }

    const CModelImage& GetImage() const { return m_view; }
    DWORD GetFrameCount() const { return m_view.GetFrameCount(); }
    DWORD GetMeshBufferCount() const { return static_cast<DWORD>(m_buffers.size()); }
    IDirect3DVertexBuffer9* GetVertexBuffer(DWORD mesh) const
    {
        return mesh < m_buffers.size() ? m_buffers[mesh].vertices : nullptr;
    }
    IDirect3DIndexBuffer9* GetIndexBuffer(DWORD mesh) const
    {
        return mesh < m_buffers.size() ? m_buffers[mesh].indices : nullptr;
    }
    DWORD GetMeshUsage(DWORD mesh) const { return mesh < m_buffers.size() ? m_buffers[mesh].usage : 0; }
    // The layer material's address modes (after the fit to the device).
    void GetLayerAddress(DWORD layer, DWORD* u, DWORD* v) const;
    // A group's layer plan kind and indices (computed at creation).
    void GetLayerPlan(bool translucent, DWORD group, DWORD* kind, DWORD* indices) const;

    DWORD GetLinkCount() const;
    int GetLink(DWORD index, DWORD* own, DWORD* parent) const;
    // The rest matrix of a frame: its bone offset matrix times those of its
    // ancestors.
    int GetRestMatrix(DWORD index, D3DXMATRIX* out) const;
    void SetPriority(DWORD priority);
    DWORD GetPriority() const { return m_dwPriority; }
    // The bounding box corners with w 1.
    void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) const;
    // The colour parameters: the lighting-material records, which their
    // owner recolours before it draws (record null past the count).
    DWORD GetColourParamCount() const;
    SColourParam GetColourParam(DWORD index) const;
    // Frame i's rest pose into a frame record: scale, quaternion and
    // translation present, nothing built.
    void LoadRestPose(DWORD index, SModelFrame& frame) const;
    // One component of the rest pose: scale (w 1) sets the scale bit, the
    // quaternion replaces angles, translation (w 1) sets its bit.
    void LoadRestScale(DWORD index, SModelFrame& frame) const;
    void LoadRestRotation(DWORD index, SModelFrame& frame) const;
    void LoadRestTranslation(DWORD index, SModelFrame& frame) const;
    // Moves the scale toward the rest scale (w toward 1) by w; flags stay.
    void BlendRestScale(DWORD index, SModelFrame& frame, float w) const;
    // Moves the translation toward the rest translation by w (w 1) and
    // marks the frame blended.
    void BlendRestTranslation(DWORD index, SModelFrame& frame, float w) const;
    // The object's frames sized to the model's and loaded with the rest
    // pose and the parents (a parent index not below the count is ignored).
    void BuildFrames(CChildModelObject& object) const;

    // Drawing: the opaque and translucent draw-group lists of the object.
    void DrawOpaque(C3DDevice* device, CChildModelObject* object);
    void DrawTranslucent(C3DDevice* device, CChildModelObject* object);
    // Bones and draw calls only (passes such as shadows).
    void DrawOpaqueSimple(C3DDevice* device, CChildModelObject* object);
    // Bones, one texture per group and the draw calls.
    void DrawTranslucentSimple(C3DDevice* device, CChildModelObject* object);

    void OnLostDevice(C3DDevice*) override {}
    int OnResetDevice(C3DDevice*) override { return 1; }
    // Frees every vertex and index buffer.
    void OnDestroyDevice(C3DDevice*) override { ReleaseBuffers(); }
    void ReleaseBuffers();

    static int GetLiveModelCount() { return s_nLive; }
    // True when a model header's version tag (the four characters after
    // the magic) is the current "0211"; older images are converted.
    static bool IsCurrentVersion(const BYTE* header);
    // A new clock when the data holds a texture animation record, else none.
    CTextureClock* CreateTextureClock() const;
    // Destroys the clock given; none does nothing.
    static void DestroyTextureClock(CTextureClock* clock);
    // What the destructor does for the bases: the device-memory item leaves
    // its list (the resource part follows).
    void DestroyBases() { Unregister(); }

protected:
    ~CModelData() override;

private:
    enum class EDraw { FULL, BONES, ONE_TEXTURE };
    void DrawGroups(C3DDevice* device, CChildModelObject* object, bool translucent, EDraw draw);

    friend C3DResource* CreateModelData(CModelDataCreator& creator, void* image, DWORD size, const void* vertexData,
                                        DWORD vertexBytes, const void* indexData, DWORD indexBytes);
    struct SBuffers {
        IDirect3DVertexBuffer9* vertices = nullptr;
        IDirect3DIndexBuffer9* indices = nullptr;
        DWORD usage = 0;
    };
    BYTE* Mutable() { return static_cast<BYTE*>(m_pImage); }

    void* m_pImage = nullptr;
    CModelImage m_view;
    DWORD m_dwPriority = 0;
    std::vector<SBuffers> m_buffers;
    // The number alive; safe to change and read from any thread.
    static std::atomic<int> s_nLive;
};

// The model from its image and data sections (count 1, owned by the
// creator), linked into the device's memory list; null on failure.
C3DResource* CreateModelData(CModelDataCreator& creator, void* image, DWORD size, const void* vertexData,
                             DWORD vertexBytes, const void* indexData, DWORD indexBytes);

// Marks creators of model data.
class CDXModelDataCreator {};

class CModelDataCreator : public CDXModelDataCreator, public CResourceCreator {
public:
    // The image with the vertex and index data chained behind it.
    int ReadFileData(IFile& file, void** buffer, DWORD* size) override;
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
    C3DResource* CreateFromFile(IFile& file) override;
    void Destroy(C3DResource* resource) override;

    void SetDevice(C3DDevice* device) { m_pDevice = device; }
    C3DDevice* GetDevice() const { return m_pDevice; }
    void SetPriority(DWORD priority) { m_dwPriority = priority; }
    DWORD GetPriority() const { return m_dwPriority; }
    void SetUsage(DWORD usage) { m_dwUsage = usage; }
    DWORD GetUsage() const { return m_dwUsage; }

private:
    C3DDevice* m_pDevice = nullptr;
    DWORD m_dwPriority = 0;
    DWORD m_dwUsage = 0;
};
