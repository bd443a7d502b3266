/*
 * Ties a model to its game object, effect and sound. SetKind picks a table row, takes model data
 * and textures from the host and places the model. Each Update first tries to make attachments
 * that are still missing and then runs the base update, while the controller copies the object's
 * pick shape into the model's placement. The destructor undoes the links in turn: effect, sound
 * slot, controller.
 */
#include "engine3d/models/fixmodel.h"

#include "common/hostregistration.h"
#include "engine3d/core/gametables.h"
#include "engine3d/core/picking.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/models/modeldata.h"

IMPLEMENT_TYPEID_BASE(CRyFixModel, CModelObject)

namespace {

// Kind 0 shows nothing; kind 1 the quad with effect 244 on its attach
// point 1.
constexpr SFixModelKind kKinds[kFixModelKinds] = {
    {0, 0, kNoEffect, 0, kNoFixModelSound},
    {0x05000001, 0x05000065, 244, 1, kNoFixModelSound},
};

CEffectManager* MainEffectManager()
{
    IFixModelHost* host = GetFixModelHost();
    return host ? host->GetMainEffectManager() : nullptr;
}

}  // namespace

IFixModelHost* GetFixModelHost() { return FindRegisteredHost<IFixModelHost>(); }

const SFixModelKind* GetFixModelKind(DWORD kind) { return kind < kFixModelKinds ? &kKinds[kind] : nullptr; }

void CFixModelController::Detach(CModelObject*)
{
    // The pointer is null after the first detach, so the object's link is cleared once.
    if (!m_pGameObject) return;
    m_pGameObject->ClearFixModel();
    m_pGameObject = nullptr;
}

void CFixModelController::Update(CModelObject* object, float)
{
    if (!object) return;
    if (m_pGameObject) {
        const SPickShape& shape = m_pGameObject->GetPickShape();
        object->SetPositionRotation(shape.position, shape.direction);
    }
    // Runs after the placement, so the frame matrices are built from the new world matrix.
    if (object->AreFramesDirty()) object->UpdateFrameMatrices(object->GetWorldMatrix());
}

CRyFixModel::CRyFixModel() { SetController(&m_controller); }

CRyFixModel::~CRyFixModel()
{
    // The effect's parts hold this model as their connector, so the effect has to go while the
    // model still exists.
    if (m_pEffect) {
        if (CEffectManager* effects = MainEffectManager()) effects->DestroyEffect(m_pEffect);
        m_pEffect = nullptr;
    }
    if (m_pSoundSlot) {
        m_pSoundSlot->RequestStop();
        if (IFixModelHost* host = GetFixModelHost()) host->ReleaseSoundSlot(m_pSoundSlot);
        m_pSoundSlot = nullptr;
    }
    // The controller is a member and is destroyed before the base class, so the base must let go
    // of it here.
    SetController(nullptr);
}

void CRyFixModel::SetKind(DWORD kind)
{
    const SFixModelKind* row = GetFixModelKind(kind);
    if (!row) return;
    m_dwKind = kind;
    IFixModelHost* host = GetFixModelHost();
    if (!host) return;
    C3DResource* model = host->GetModelResource(row->modelId);
    C3DResource* textures = host->GetTextureResource(row->textureId);
    auto* data = model ? static_cast<CModelData*>(model->QueryType(CModelData::GetClassTypeID())) : nullptr;
    if (data && textures) {
        SetModelData(data);
        SetTextureData(textures, 0);
    }
    // One reference to each belongs to this call, so both are given back whether or not the model
    // took them.
    if (model) model->Release();
    if (textures) textures->Release();
    if (!data || !textures) return;
    if (IFixModelObject* object = GetGameObject()) {
        const SPickShape& shape = object->GetPickShape();
        SetPositionRotation(shape.position, shape.direction);
        Update(0.0f);
    }
}

void CRyFixModel::Update(float elapsed)
{
    UpdateAttachments();
    CModelObject::Update(elapsed);
}

void CRyFixModel::UpdateAttachments()
{
    // SetKind stores only kinds inside the table, so the index needs no check.
    const SFixModelKind& row = kKinds[m_dwKind];
    if (row.effect != static_cast<DWORD>(kNoEffect) && !m_pEffect) {
        CEffectManager* effects = MainEffectManager();
        CEffectObject* effect =
            effects ? effects->GetOrCreateEffect(static_cast<EEffectID>(row.effect), nullptr) : nullptr;
        if (effect) {
            for (int i = 0; i < effect->GetPartCount(); ++i) {
                CEffectPart* part = effect->GetPart(i);
                // With an identity part matrix the placement comes from the connector alone.
                D3DXMatrixIdentity(&part->GetMatrix());
                part->SetConnector(static_cast<IAttachment*>(this), static_cast<int>(row.attachIndex));
                part->Reset();
            }
            m_pEffect = effect;
        }
    }
    IFixModelObject* object = GetGameObject();
    if (!object || row.soundId == kNoFixModelSound) return;
    const D3DXVECTOR4 at(object->GetPickShape().position.x, object->GetPickShape().position.y,
                         object->GetPickShape().position.z, 1.0f);
    if (m_pSoundSlot) {
        m_pSoundSlot->SetPosition(at);
    } else if (IFixModelHost* host = GetFixModelHost(); host && (m_pSoundSlot = host->AcquireSoundSlot())) {
        m_pSoundSlot->RequestPlay3D(row.soundId, 0, at, 0);
    }
}
