// The objects a character's cloth pieces and ponytails live in: each owns a
// simulation over a data resource, hangs from the character's skeleton
// through a bone connector, steps with the frame time, answers its
// visibility and draws the data's mesh from the shared vertex buffers filled
// with its own shape; the manager that owns the objects of one character;
// and the connector that reads a model object's frames as the skeleton.
#pragma once

#include <memory>
#include <vector>

#include "engine3d/cloth/clothdata.h"
#include "engine3d/cloth/clothsim.h"
#include "engine3d/device/device.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/cloth/ponytailsim.h"
#include "engine3d/resources/resources.h"
#include "win32/windef.h"

// The skeleton of a model object: bone matrices are the world matrices of
// its frames (the index taken as 16 bits); rest matrices come from its model
// data, times the parent model's rest matrix of the frame the model hangs on
// when it is linked to a parent.
class CModelBoneConnector : public CBoneConnector {
public:
    explicit CModelBoneConnector(CModelObject* model) : m_pModel(model) {}
    void GetBoneMatrix(DWORD index, D3DXMATRIX* out) const override;
    void GetRestMatrix(DWORD index, D3DXMATRIX* out) const override;
    DWORD GetFrameCount() const override;
    CModelObject* GetModel() const override { return m_pModel; }

private:
    CModelObject* m_pModel;
};

class CClothSimObject : public C3DObject {
    DECLARE_TYPEID()
public:
    CClothSimObject() = default;
    ~CClothSimObject() override;
    CClothSimObject(const CClothSimObject&) = delete;
    CClothSimObject& operator=(const CClothSimObject&) = delete;

    // One simulation step with the frame time; afterwards the shared vertex
    // buffers no longer hold this object's shape.
    void Update(float dt) override;
    virtual CClothSimBase* GetSimulation() = 0;
    virtual CClothMeshData* GetData() const = 0;
    // Fills the data's vertex buffers with this object's shape unless they
    // hold it already.
    virtual void BindMesh() = 0;

    // The sphere of the data's radius around the anchor against the
    // device's view frustum; with visibility driving activity the
    // simulation follows the answer. Visible: *depth is the anchor's view
    // depth. 0 without data.
    int IsVisible(C3DDevice* device, float* depth) override;
    // The mesh with the anchor as the world matrix: the first-pass or the
    // second-pass sub-sets with textures and lighting materials (a material
    // override modulating them); the first pass as geometry only; the second
    // pass with textures but without lighting materials.
    void DrawOpaque(C3DDevice* device) override;
    void DrawTranslucent(C3DDevice* device) override;
    void DrawOpaqueEx(C3DDevice* device);
    void DrawTranslucentEx(C3DDevice* device);
    // Nonzero when the object draws with the material it wrote (it
    // modulates the mesh's); a plain cloth keeps the mesh's (0).
    virtual int GetMaterialOverride(D3DMATERIAL9* material);
    // A cube of +- the data's radius around the origin.
    void GetBoundingBox(D3DXVECTOR4* min, D3DXVECTOR4* max) override;
    // The world matrix the object draws with: the anchor.
    const D3DXMATRIX& GetWorldMatrix();
    // Every attach point of the object is its anchor.
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) override;

    void RequestReset();
    // The anchor from the connector's bone matrix, and its inverse.
    void UpdateAnchor();
    void SetMotionScale(float scale);
    // The data resource's id, or 0xFFFFFFFF without data.
    DWORD GetDataId() const;
    void SetUserValue(WORD value);
    WORD GetUserValue() const;
    void SetActive(BOOL flag);
    // The data's mesh section (its position in the image), or 0.
    DWORD GetMeshSection() const;
    const std::vector<std::unique_ptr<CClothCollider>>* GetColliderList();
    void AddColliders(const CBoneConnector* connector, int key);
    void RemoveColliders(int key);
    CClothCollider* AddCollider(const SColliderDef* def, const CBoneConnector* connector);
    void AddCollidersFrom(const CClothCollisionData* collision, const CBoneConnector* connector, int key);
    void RemoveCollider(const SColliderDef* def);
    void ClearColliders();
    void EnableColliders(int key, BOOL flag);
    void SetWind(const D3DXVECTOR4& wind);

    // The texture set the object draws with (a reference is kept), its
    // frame parameter and whether visibility drives activity.
    void SetTextureSet(C3DResource* set);
    C3DResource* GetTextureSet() const { return m_pTextureSet; }
    void SetTextureParameter(DWORD value) { m_dwTextureParameter = value; }
    DWORD GetTextureParameter() const { return m_dwTextureParameter; }
    void SetVisibilityDrivesActivity(BOOL on) { m_bVisibilityDrivesActivity = on; }
    const CBoneConnector* GetConnector() const { return m_pConnector; }
    void SetConnector(const CBoneConnector* connector) { m_pConnector = connector; }
    // Through a model connector: its model as an attachment, and the model
    // itself; null for other connectors and without one.
    IAttachment* GetAttachment() const;
    CModelObject* GetModel() const;

protected:
    enum class EDraw { FULL, GEOMETRY, TEXTURED };
    void DrawSubsets(C3DDevice* device, bool secondPass, EDraw draw);

    // Releases the old data: the old when it still lives after that, else
    // null.
    static C3DResource* ReleaseOldData(C3DResource* old);

    const CBoneConnector* m_pConnector = nullptr;
    C3DResource* m_pTextureSet = nullptr;
    DWORD m_dwTextureParameter = 0;
    BOOL m_bVisibilityDrivesActivity = TRUE;
    D3DXMATRIX m_identity{};
};

class CClothObject : public CClothSimObject {
    DECLARE_TYPEID()
public:
    ~CClothObject() override;
    // The simulation over the data with the object's connector, set up and
    // reset at once; the data is null when the set-up refuses it. The old
    // data when it still lives, else null.
    C3DResource* SetClothData(CClothData* data, const SClothSimParam* params = nullptr);
    C3DResource* SetClothData(const CBoneConnector* connector, CClothData* data,
                              const SClothSimParam* params = nullptr);
    CClothSimBase* GetSimulation() override { return m_pData ? &m_sim : nullptr; }
    CClothSimulation& GetCloth() { return m_sim; }
    CClothMeshData* GetData() const override { return m_pData; }
    void BindMesh() override;

private:
    CClothSimulation m_sim;
    CClothData* m_pData = nullptr;
};

class CPonytailObject : public CClothSimObject {
    DECLARE_TYPEID()
public:
    ~CPonytailObject() override;
    C3DResource* SetPonytailData(CPonytailData* data, const SClothSimParam* params = nullptr);
    C3DResource* SetPonytailData(const CBoneConnector* connector, CPonytailData* data,
                                 const SClothSimParam* params = nullptr);
    void Update(float dt) override;
    CClothSimBase* GetSimulation() override { return m_pData ? &m_sim : nullptr; }
    CPonytailSimulation& GetPonytail() { return m_sim; }
    CClothMeshData* GetData() const override { return m_pData; }
    const std::vector<SClothSkinnedVertex>& GetSkinnedVertices() const { return m_skinned; }
    void BindMesh() override;

private:
    CPonytailData* m_pData = nullptr;
    CPonytailSimulation m_sim;
    std::vector<SClothSkinnedVertex> m_skinned;
};

// The cloth pieces and ponytails of one character.
class CClothManager {
public:
    virtual ~CClothManager() { DeleteAll(); }
    // A cloth or ponytail object over the data (by its type tag) hanging
    // from the connector; null for other data or a refused set-up. The
    // manager owns it.
    virtual CClothSimObject* CreateObject(C3DResource* data, const CBoneConnector* connector);

    void UpdateAll(float dt);
    // The objects' draws: DrawOpaque, DrawTranslucent, DrawOpaqueEx and
    // DrawTranslucentEx of each.
    void DrawAll(C3DDevice* device);
    void DrawSecondPassAll(C3DDevice* device);
    void DrawGeometryAll(C3DDevice* device);
    void DrawSecondPassTexturedAll(C3DDevice* device);
    void UpdateAnchors();
    void ResetAll();
    // Deletes every object whose user value is id.
    void RemoveById(WORD id);
    void DeleteAll() { m_objects.clear(); }
    DWORD GetCount() const { return static_cast<DWORD>(m_objects.size()); }
    CClothSimObject* GetObject(DWORD index) const { return m_objects[index].get(); }

protected:
    // The object CreateObject makes, of the classes given: by the type tag
    // of the data, a cloth object over it (then SetClothData) or a ponytail
    // object (then SetPonytailData); the manager owns it. Null for other
    // data or a refused set-up.
    template <class Cloth, class Ponytail>
    CClothSimObject* CreateObjectOf(C3DResource* data, const CBoneConnector* connector)
    {
        if (CClothData* cloth = AsClothData(data)) {
            auto object = std::make_unique<Cloth>();
            object->SetClothData(connector, cloth);
            return Adopt(std::move(object));
        }
        if (CPonytailData* ponytail = AsPonytailData(data)) {
            auto object = std::make_unique<Ponytail>();
            object->SetPonytailData(connector, ponytail);
            return Adopt(std::move(object));
        }
        return nullptr;
    }
    // The data as cloth or ponytail data by its type tag, else null.
    static CClothData* AsClothData(C3DResource* data);
    static CPonytailData* AsPonytailData(C3DResource* data);
    // Takes an object made by CreateObject; null stays null.
    CClothSimObject* Adopt(std::unique_ptr<CClothSimObject> object);

private:
    std::vector<std::unique_ptr<CClothSimObject>> m_objects;
};
