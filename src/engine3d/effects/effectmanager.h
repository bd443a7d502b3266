// The effect manager of a scene layer: it loads effects by their index in
// the effect table, keeps one cached effect object per index, starts and
// feeds effects with messages, advances them every frame, sorts their draw
// items into depth buckets drawn back to front through the effect sprite
// renderer, and keeps after-images that redraw an effect at recorded world
// matrices.
#pragma once

#include <climits>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/core/gametables.h"
#include "engine3d/core/attachment.h"
#include "engine3d/core/light.h"
#include "engine3d/particles/effectcamera.h"
#include "engine3d/effects/effectpart.h"
#include "engine3d/particles/effectsprite.h"
#include "engine3d/core/gametables.h"
#include "engine3d/core/linkeditem.h"
#include "win32/windef.h"

class C3DDevice;
class C3DResource;
class CEffectData;
class CEffectManager;
class CParticleBufferShare;
class CTextureSet;

// Effect identifiers: rows 0 to 272 of the effect table (gametables.h);
// 273 is none.
using EEffectID = int;
inline constexpr int kEffectTableColumns = 11;
inline constexpr DWORD kEffectTextureSetIdBase = 0x2010000;
// Messages to every element's emitters: emit with a placement (an emit
// record) and set a parameter (a parameter record).
inline constexpr DWORD kEffectEmitMessage = 0xFFFF9105;
inline constexpr DWORD kEffectParameterMessage = 0xFFFF9106;

// What the manager takes from the application: texture sets and effect data
// by resource id (one reference for the caller each, or null) and the rows
// of the effect table.
class IEffectHost {
public:
    virtual C3DResource* GetTextureResource(DWORD id) = 0;
    virtual C3DResource* GetEffectDataResource(DWORD id) = 0;
    // Row index of the effect table (11 values); FALSE outside the table.
    virtual BOOL GetEffectTableRow(DWORD index, SHORT row[kEffectTableColumns]) = 0;

protected:
    ~IEffectHost() = default;
};
// The running application as the effect host; null when there is none.
IEffectHost* GetEffectHost();

// The environment's light record as the manager reads it.
struct SEnvironmentLight {
    DWORD first;
    D3DXVECTOR4 diffuse;
    D3DXVECTOR4 ambient;
    D3DXVECTOR4 direction;
};
// The record of a parallel light: its type first, its colour as the
// diffuse, its second colour as the ambient, and its direction.
SEnvironmentLight MakeEnvironmentLight(const CParallelLight& light);

// The effect camera as a connector: its placement is the inverse of its view.
class CEffectCameraView : public IAttachment {
    DECLARE_TYPEID()
public:
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) override;

    CEffectCamera camera;
};

// A running effect: its parts, one slot each in the manager.
class CEffectObject : public CLinkedListItem {
public:
    void SetEnabled(BOOL enabled);
    void SetDrawFlags(DWORD flags);
    void Reset();
    void PostMessage(DWORD code, void* parameter);
    void StartFade();
    void Update(float dt);
    // Any part not finished.
    BOOL IsAlive();
    void SetPosition(const D3DXVECTOR4& position);
    void SetMatrix(const D3DXMATRIX& matrix);

    int GetPartCount() const { return m_nParts; }
    CEffectPart* GetPart(int index) const { return index >= 0 && index < m_nParts ? &m_pParts[index] : nullptr; }
    int GetFirstSlot() const { return m_nFirstSlot; }
    int GetTextureIndex() const { return m_nTextureIndex; }
    const void* GetReleaseMarker() const { return m_pReleaseMarker; }
    CEffectManager* GetOwner() const { return m_pOwner; }

private:
    friend class CEffectManager;
    CEffectObject() = default;
    ~CEffectObject() = default;

    CEffectManager* m_pOwner = nullptr;
    int m_nParts = 0;
    int m_nFirstSlot = -1;
    int m_nTextureIndex = -1;
    const void* m_pReleaseMarker = nullptr;
    CEffectPart* m_pParts = nullptr;
};

// After-images: records (key part, radius, frames) and the draw commands
// that redraw a key part at its frames, in one buffer.
class CCopyEffectList : public IEffectDrawSink {
public:
    explicit CCopyEffectList(CEffectManager* owner) : m_pOwner(owner) {}
    ~CCopyEffectList() override { Free(); }
    CCopyEffectList(const CCopyEffectList&) = delete;
    CCopyEffectList& operator=(const CCopyEffectList&) = delete;

    struct SRecord {
        CEffectPart* key;
        float radius;
        WORD maxFrames;
        WORD frameCount;
        DWORD frames;  // offset of the first frame in the buffer
    };

    int Allocate(DWORD bytes);
    void Free();
    // Forgets every record.
    void Reset();
    BOOL HasBuffer() const { return m_pBuffer != nullptr; }
    // A record for key with room for maxFrames frames; null when there is no
    // buffer or no room.
    SRecord* AddRecord(CEffectPart* key, int maxFrames, float radius);
    SRecord* FindRecord(const CEffectPart* key);
    void RemoveRecord(const CEffectPart* key);
    // The frame number, or -1 when full.
    int AddFrame(SRecord* record, const D3DXMATRIX& frame);
    const D3DXMATRIX* GetFrame(const SRecord* record, int index) const;
    int GetRecordCount() const { return m_nRecords; }

    // Submits the visible frames of every record whose key part draws
    // through after-images.
    void Submit(const CEffectCamera& camera);
    int GetVisibleFrameCount() const { return m_nVisible; }

    // Wraps the item in a nested item under the frame being drawn.
    void AddDrawItem(SEffectRenderItem* item, float depth, DWORD flags) override;

private:
    SRecord* RecordAt(int index) const;
    BYTE* FrameBytes(DWORD offset) const { return m_pBuffer + offset; }

    CEffectManager* m_pOwner;
    int m_nRecords = 0;
    BYTE* m_pBuffer = nullptr;
    DWORD m_dwSize = 0;
    DWORD m_dwFrameCursor = 0;   // frames grow up from the start
    DWORD m_dwRecordCursor = 0;  // records grow down from the end
    DWORD m_dwCommandCursor = 0;
    const D3DXMATRIX* m_pFrame = nullptr;
    int m_nVisible = 0;
};

class CEffectManager : public IEffectDrawSink {
public:
    explicit CEffectManager(IEffectHost* host = nullptr);
    ~CEffectManager() override;
    CEffectManager(const CEffectManager&) = delete;
    CEffectManager& operator=(const CEffectManager&) = delete;

    // The engine's initialisation: N depth buckets, the reserves, the
    // renderer; the first initialised manager makes the particle buffer.
    int Init(C3DDevice* device, int buckets, int partReserve, int textureReserve);
    // The game's: 4,096 buckets, 32 part and 32 texture reserves.
    int Init(C3DDevice* device) { return Init(device, 4096, 32, 32); }
    void Uninit();
    BOOL IsInitialised() const { return m_bInitialised; }

    CEffectObject* CreateEffect(CEffectData* data, CTextureSet* textureSet, const void* releaseMarker);
    CEffectObject* CreateEffectObject(CEffectData* data, int textureIndex, const void* releaseMarker);
    void DestroyEffect(CEffectObject* object);
    void DestroyAllEffects();
    // Takes a reference of the set in a slot (the same slot for a set
    // already held); the slot, for texture ids (slot << 10).
    int RegisterTexture(CTextureSet* set);
    // Drops one reference of the slot; null for a bad slot.
    CTextureSet* ReleaseTexture(int slot);
    // Every part following connector lets go of it; mode 1 fades those
    // objects, 2 destroys them.
    void DetachConnector(vsg::IConnector* connector, int mode);

    void Update(float dt);
    int Prepare();
    void Draw();
    // Prepare, then Draw.
    void Render();
    void SetLight(const SEnvironmentLight* light);
    void AddDrawItem(SEffectRenderItem* item, float depth, DWORD flags) override;

    // The cached object of the index, else a new one (not cached).
    CEffectObject* GetOrCreateEffect(EEffectID index, const void* releaseMarker);
    // A new running object of the index, never the cached one.
    CEffectObject* CreateRowEffect(EEffectID index, const void* releaseMarker);
    CEffectObject* GetCachedEffect(EEffectID index) const;
    void PostToEffect(EEffectID index, const D3DXMATRIX* matrix, DWORD count);
    void EmitToward(EEffectID index, const D3DXMATRIX* matrix, const D3DXVECTOR4* target, DWORD count);
    void EmitAtPosition(EEffectID index, const D3DXVECTOR4* position, const D3DXVECTOR4* target, DWORD count);
    void SetEffectParameter(EEffectID index, DWORD id, float value);

    // After-images by slot.
    int SetCopyCapacity(int slots, DWORD bytes);
    int StartCopyEffect(int slot, EEffectID index, int maxFrames, float radius);
    int AddCopyFrame(int slot, const D3DXMATRIX& matrix);
    int ClearCopyFrames(int slot);
    int DestroyCopyEffect(int slot);
    void ClearAllCopyFrames();
    void DestroyAllCopyEffects();
    void ReleaseEmptyCopyEffects();
    CEffectObject* GetCopyEffect(int slot) const;

    int GetDrawLimit() const { return m_nDrawLimit; }
    void SetDrawLimit(int limit) { m_nDrawLimit = limit; }
    int GetSubmitted() const { return m_nSubmitted; }
    int GetBucketCount() const { return static_cast<int>(m_buckets.size()); }
    SEffectRenderItem* GetBucket(int index) const { return m_buckets[index]; }
    CEffectCamera& GetCamera() { return m_cameraView.camera; }
    CEffectSpriteRenderer& GetRenderer() { return m_renderer; }
    CCopyEffectList& GetCopyList() { return m_copies; }
    const std::vector<CEffectPart*>& GetPartSlots() const { return m_parts; }
    const std::vector<CTextureSet*>& GetTextureSlots() const { return m_textures; }
    int GetEffectCount() const;
    // How many managers are initialised (the particle buffer lives while
    // any is).
    static int GetInitialisedCount();

private:
    struct SCopyEffect {
        CEffectObject* object = nullptr;
    };

    void AddEffect(CEffectObject* object);
    void FreeObject(CEffectObject* object);
    void RefreshCamera();
    CEffectObject* CachedForPost(EEffectID index);
    void Emit(EEffectID index, DWORD count, DWORD flags, const void* placement, const void* target);
    SCopyEffect* CopySlot(int slot);

    IEffectHost* m_pHost;
    CLinkedListItem m_head, m_tail;
    std::vector<CEffectPart*> m_parts;
    std::vector<CTextureSet*> m_textures;
    std::vector<int> m_textureUses;
    CEffectSpriteRenderer m_renderer;
    CCopyEffectList m_copies{this};
    CEffectCameraView m_cameraView;
    DWORD m_dwEffectContext = 0;
    std::vector<SEffectRenderItem*> m_buckets;
    BOOL m_bHeldTexture = FALSE;
    int m_nHeldTextureSlot = -1;
    int m_nDrawLimit = INT_MAX;
    int m_nSubmitted = 0;
    BOOL m_bInitialised = FALSE;
    // The particle buffer's holder this manager counts in while initialised.
    CParticleBufferShare* m_pParticles = nullptr;

    CEffectObject* m_cached[kEffectTableRows] = {};
    std::vector<SCopyEffect> m_copyArray;
};
