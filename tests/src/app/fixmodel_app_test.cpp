// Fixed models in the started client: the kinds' model data and texture sets
// come from the generated tree through the application, the effect of kind 1
// from the current main scene's effect manager, and the main scene keeps and
// draws its fixed models and deletes them when it ends.
#include "app_fixture.h"
#include "fixmodel_object.h"
#include "engine3d/core/camera.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/models/fixmodel.h"
#include "engine3d/models/modeldata.h"
#include "settings/sound/soundsystem.h"
#include "models.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "textures.h"

namespace {

class FixModelAppTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Start();
        frame = GetMainFrame();
    }
    // The resource of the id as its type, with its reference dropped (the
    // manager's cache keeps it alive).
    template <class T>
    T* Peek(C3DResource* resource)
    {
        if (!resource) return nullptr;
        T* typed = static_cast<T*>(resource->QueryType(T::GetClassTypeID()));
        resource->Release();
        return typed;
    }
    CMainFrame* frame = nullptr;
};

TEST_F(FixModelAppTest, KindOneTakesTheQuadAndAttachesItsEffectOnceAMainSceneExists)
{
    ASSERT_EQ(frame->GetMainScene(), nullptr);
    PlacedObject object(4.0f, 1.0f, -2.0f);
    CRyFixModel model;
    model.SetGameObject(&object);
    model.SetKind(1);
    CModelData* quad = Peek<CModelData>(app->GetModelResource(datagen::kModelIdQuad));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(model.GetModelData(), quad);
    C3DResource* textures = app->GetTextureResource(datagen::kTextureIdMftf);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(model.GetTextureData(), textures);
    textures->Release();
    EXPECT_EQ(model.GetTextureParameter(), 0u);
    // Placed at the object at once.
    EXPECT_FLOAT_EQ(model.GetWorldMatrix()._41, 4.0f);
    EXPECT_FLOAT_EQ(model.GetWorldMatrix()._43, -2.0f);
    // No main scene: no effect, tried again on every update.
    model.Update(0.016f);
    EXPECT_EQ(model.GetEffect(), nullptr);

    CRyFixModel plain;
    plain.SetKind(0);
    EXPECT_EQ(plain.GetModelData(), nullptr);

    ASSERT_TRUE(frame->ChangeScene(RUNTIME_CLASS(CLandScene), 0, 1));
    CMainScene* scene = frame->GetMainScene();
    ASSERT_NE(scene, nullptr);
    CEffectManager& effects = scene->GetEffectManager(0);
    const int before = effects.GetEffectCount();
    model.Update(0.016f);
    CEffectObject* effect = model.GetEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetOwner(), &effects);
    EXPECT_EQ(effects.GetEffectCount(), before + 1);
    // Every part of row 244's effect follows attach point 1 of the model.
    ASSERT_EQ(effect->GetPartCount(), 2);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (int i = 0; i < effect->GetPartCount(); ++i) {
        CEffectPart* part = effect->GetPart(i);
        EXPECT_EQ(part->GetConnector(), static_cast<vsg::IConnector*>(static_cast<IAttachment*>(&model))) << i;
        EXPECT_EQ(part->GetConnectorIndex(), 1) << i;
        EXPECT_EQ(part->GetMatrix(), identity) << i;
    }
    // Held: never asked for again.
    for (int i = 0; i < 3; ++i) model.Update(0.016f);
    EXPECT_EQ(model.GetEffect(), effect);
    EXPECT_EQ(effects.GetEffectCount(), before + 1);
    // Kind 0 never attaches.
    plain.Update(0.016f);
    EXPECT_EQ(plain.GetEffect(), nullptr);
    EXPECT_EQ(effects.GetEffectCount(), before + 1);

    // A model that goes while the scene lives hands its effect back.
    {
        CRyFixModel other;
        other.SetKind(1);
        other.Update(0.0f);
        ASSERT_NE(other.GetEffect(), nullptr);
        EXPECT_EQ(effects.GetEffectCount(), before + 2);
    }
    EXPECT_EQ(effects.GetEffectCount(), before + 1);
    model.SetGameObject(nullptr);
}

TEST_F(FixModelAppTest, TheMainSceneUpdatesDrawsAndEndsItsFixedModels)
{
    Frame();  // scene 1
    CMainScene* scene = EnterField(11);
    ASSERT_NE(scene, nullptr);
    C3DDevice& device = app->GetDevice();
    CCamera camera;
    device.SetCamera(&camera);
    device.UpdateCamera();
    PlacedObject object(0.0f, 0.0f, -50.0f);
    auto* model = new CRyFixModel;
    model->SetOwnerScene(scene);
    model->SetGameObject(&object);
    model->SetKind(1);
    scene->GetFixModels().Add(77, model);
    ASSERT_NE(model->GetModelData(), nullptr);
    // Draws of the last presented frame that read the quad's vertices.
    IDirect3DVertexBuffer9* vertices = model->GetModelData()->GetVertexBuffer(0);
    const auto quadDraws = [&] { return DrawsReading(device, vertices); };

    // Each frame the model follows its object, takes its effect and is
    // drawn while the object is visible.
    object.shape.position = D3DXVECTOR4(6.0f, 0.0f, -50.0f, 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(model->GetWorldMatrix()._41, 6.0f);
    EXPECT_NE(model->GetEffect(), nullptr);
    EXPECT_EQ(quadDraws(), 1);
    object.visible = FALSE;
    Frame();
    EXPECT_EQ(quadDraws(), 0);
    device.SetCamera(nullptr);

    // The scene ends: its models go, and the object's link is cleared.
    frame->RequestScene(17, 0);
    Frame();
    ASSERT_EQ(frame->GetMainScene(), nullptr);
    EXPECT_EQ(object.cleared, 1);
}

// The models' sound slots are the sound system's: a slot handed out is held
// there with the sound and position it was asked to play (z turned to the
// sound's axis), all thirty can be had and no more, and each goes back.
TEST_F(FixModelAppTest, ModelSoundSlotsAreTheSoundSystemsSlots)
{
    IFixModelHost* host = GetFixModelHost();
    ASSERT_NE(host, nullptr);
    CSoundSystem& sounds = app->GetSoundService();
    const std::size_t before = sounds.GetSlotsHeld();
    IModelSoundSlot* slot = host->AcquireSoundSlot();
    ASSERT_NE(slot, nullptr);
    slot->RequestPlay3D(3588, 7, D3DXVECTOR4(10.0f, 20.0f, 30.0f, 1.0f), -300);
    ASSERT_EQ(sounds.GetSlotsHeld(), before + 1);
    const SSoundSlot* held = sounds.GetHeldSlots().back();
    EXPECT_EQ(held->soundId, 3588);
    EXPECT_EQ(held->tag, 7);
    EXPECT_EQ(held->level, -300);
    EXPECT_EQ(held->position[0], 10.0f);
    EXPECT_EQ(held->position[2], -30.0f);
    std::vector<IModelSoundSlot*> all{slot};
    while (IModelSoundSlot* more = host->AcquireSoundSlot()) all.push_back(more);
    EXPECT_EQ(sounds.GetSlotsHeld(), CSoundSystem::kSoundSlots);
    for (IModelSoundSlot* s : all) host->ReleaseSoundSlot(s);
    EXPECT_EQ(sounds.GetSlotsHeld(), before);
    // A slot given back twice is ignored.
    host->ReleaseSoundSlot(slot);
    EXPECT_EQ(sounds.GetSlotsHeld(), before);
}

}  // namespace
