// The figures of the characters in sight on the land and building scenes of
// the running client, connected to the test game server: a character the
// server puts in sight gets its model from the scene once its look arrives,
// the model loads from the generated tree and is drawn (the recorded frame
// reads its clothing, the picture is kept as PNG under RYO_PIXEL_DIR); the
// own character's figure gives the camera its eye height; a character
// leaving sight, and the end of the field, take the models away; each scene
// holds the common motions while it lasts.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../../platform/d3d9/gl_fixture.h"
#include "engine3d/core/camera.h"
#include "engine3d/models/modeldata.h"
#include "draw2d/uitables.h"
#include "game_server_fixture.h"
#include "key_test_util.h"
#include "net/protocol/notify_chara.h"
#include "scenes/buildingscene.h"
#include "scenes/landcamera.h"
#include "scenes/landscene.h"
#include "scenes/seascene.h"
#include "settings/keystate.h"
#include "settings/options.h"
#include "world/characters/charactermodel.h"
#include "world/characters/rycharacter.h"
#include "world/environment/shadow.h"
#include "world/terrain/ground.h"
#include "world/terrain/groundobject.h"
#include "world/terrain/occlusion.h"
#include "ship_models.h"
#include "world/ships/shipmodel.h"
#include "world/ships/shipmodeltable.h"

namespace {

using testsupport::Hex;

constexpr int kOwn = 0x01000010;
constexpr int kOther = 0x01000020;

// The other character's identity, state and land look: body 0 with face 1,
// hair 1, body clothing 1 and hands 1 of the generated part tables.
const char kScript[] =
    "on 10/41 : 0A 29 {serial} 00 01 01 00 00 20 00 00 00 05 02 4E 4D 42 07 00\n"
    "on 10/42 : 0A 2A {serial} 00 01 01 00 00 20 01 00 00 01 00 00 02 00 01 02 00 00 00 03 FD 04 05 C8 00 06 3A "
    "BC 10 01 F0 00 61 02 4E 4D\n"
    "on 10/43 : 0A 2B {serial} 00 01 01 00 00 20 00 28 00 FF FF FF 00 00 00 00 01 01 20 20 20 00 00 00 "
    "01 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n";

// The same character at sea: identity and state as above, and its ship
// look (10/44): ship type 1 of the generated table with paint 1 and rig 0.
const std::string kSeaScript = std::string(kScript).substr(0, std::string(kScript).find("on 10/43")) +
                               "on 10/44 : 0A 2C {serial} 00 01 01 00 00 20 01 0E 01 01 00 00 00 00 00 00 00 00 00 "
                               "00 00 00\n";

class FieldModelsTest : public GameServerAppTest {
protected:
    // The own character in sight with its look (the same figure), as its
    // answers leave it.
    CRyCharacter* EnterOwn()
    {
        CGameCore& core = app->GetGameCore();
        core.GetMyCharacter()->SetId(kOwn);
        core.AddCharacter(kOwn);
        auto* own = dynamic_cast<CRyCharacter*>(core.FindCharacter(kOwn));
        if (!own) return nullptr;
        own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_ON_LAND | CRyCharacter::HasBit(0) |
                           CRyCharacter::HasBit(1) | CRyCharacter::HasBit(2) | CRyCharacter::HasBit(4));
        SCharaLookEntry body[CHARA_LOOK_BODY] = {}, worn[CHARA_LOOK_WORN] = {};
        body[1].wNumber = 1;
        body[2].wNumber = 1;
        worn[0].wNumber = 1;
        worn[3].wNumber = 1;
        own->SetAppearance(body, worn);
        const float p[4] = {1000, 0, 1000, 1}, f[4] = {0, 0, 1, 0};
        own->SetPlacement(p, f);
        return own;
    }
    // Frames with the network running until done.
    template <class F>
    bool PlayUntil(F done)
    {
        for (int i = 0; i < 1500; ++i) {
            if (done()) return true;
            Frame(50);
            app->StepNetwork();
            Pump();
            usleep(1000);
        }
        return done();
    }
    // References held on the walking motion of the base bodies (motions 1
    // and 2 of body types 0 and 1) besides the one taken to ask.
    int HeldWalks()
    {
        C3DResource* walk = app->GetResourceManager().GetResource(2, 0xC90101);
        if (!walk) return -1;
        const int held = int(walk->GetRefCount()) - 1;
        walk->Release();
        return held;
    }
    // Pixels that are not black.
    static int Lit(const d3d9test::Pixels& p)
    {
        int n = 0;
        for (UINT y = 0; y < p.height; ++y)
            for (UINT x = 0; x < p.width; ++x) n += (p.at(x, y) & 0xFFFFFF) != 0;
        return n;
    }
    static bool Loaded(CRyCharacterModel* model) { return model && !model->IsLoading(); }
    // The own character and the other in sight on the town, both figures
    // loaded; the other's figure, or null.
    CRyCharacterModel* OtherInTheTown(CLandScene** land)
    {
        Connect(kScript);
        CRyCharacter* own = EnterOwn();
        if (!own) return nullptr;
        *land = dynamic_cast<CLandScene*>(EnterField(11));
        if (!*land) return nullptr;
        app->GetGameCore().RebuildLandModel(own);
        CRyCharacterModelTable& models = (*land)->GetCharacterModels();
        if (!server.Push({Hex("65 15 01 00 00 20"), Hex("65 17 01 00 00 20")})) return nullptr;
        if (!PlayUntil([&] { return Loaded(models.Lookup(kOther)) && Loaded(models.Lookup(kOwn)); })) return nullptr;
        return models.Lookup(kOther);
    }
    CRyCharacter* Other() { return dynamic_cast<CRyCharacter*>(app->GetGameCore().FindCharacter(kOther)); }
    static bool InList(const std::vector<C3DObject*>& list, const C3DObject* object)
    {
        return std::find(list.begin(), list.end(), object) != list.end();
    }
};

// Its tests that read back what the client drew.
class FieldModelsPixelTest : public DrawingPixels<FieldModelsTest> {
protected:
    // The town's ground in the last frame, the own figure standing at
    // (1000, 0, 1000) looking along +z: of the two walls across x 2000 to
    // 5000, at z 6000 and 7000, only the nearer is an occluder, and the shed
    // behind them, though in view, is not submitted while the house is.
    void ExpectTheTownsGroundInTheFrame(CLandScene& land)
    {
        CRyGround* ground = land.GetGround();
        ASSERT_NE(ground, nullptr);
        C3DDevice& device = app->GetDevice();
        const std::vector<COcclusion*>& occluders = ground->GetLastOccluders();
        // Both walls, the nearer first: only it hides a point between them
        // (from here the farther one shows past the nearer's left edge).
        ASSERT_EQ(occluders.size(), 2u);
        EXPECT_TRUE(occluders[0]->IsPointHidden(D3DXVECTOR4(3500, 500, 6500, 1)));
        EXPECT_FALSE(occluders[1]->IsPointHidden(D3DXVECTOR4(3500, 500, 6500, 1)));
        const std::vector<C3DObject*>& drawn = land.GetRenderer()->GetDrawnList();
        const auto& objects = ground->GetObjects();
        CRyGroundObject* house = objects.front().get();
        // The shed is the last of the sample's objects before the town's
        // paving (the streets' objects follow the paving).
        ASSERT_GT(objects.size(), 13u);
        CRyGroundObject* shed = objects[12].get();
        const float* box = shed->GetRecord().visibility;
        int partial = 0;
        EXPECT_NE(device.GetViewFrustum().ClassifyWorldBox(D3DXVECTOR4(box[0], box[1], box[2], 1),
                                                           D3DXVECTOR4(box[3], box[4], box[5], 1), &partial),
                  0);
        EXPECT_TRUE(InList(drawn, house));
        EXPECT_FALSE(InList(drawn, shed));
    }
    // With sway on (this device's defaults leave it off), the plant and the
    // laundry in view move their drawn frame from one frame to the next.
    void ExpectThePlantsToSway(CLandScene& land, CRyCharacter& own)
    {
        GetGameOptions().SetSway(1);
        const float before[4] = {3000, 0, 1200, 1}, ahead[4] = {0, 0, 1, 0};
        own.SetPlacement(before, ahead);
        Frame(50);
        Frame(50);
        const auto& objects = land.GetGround()->GetObjects();
        CRyGroundObject* swaying[] = {objects[3].get(), objects[4].get()};
        D3DXMATRIX was[2];
        for (int i = 0; i < 2; ++i) swaying[i]->GetMatrix(&was[i], 2);
        Frame(50);
        for (int i = 0; i < 2; ++i) {
            D3DXMATRIX now;
            swaying[i]->GetMatrix(&now, 2);
            EXPECT_FALSE(now == was[i]) << i;
        }
    }
    // Texels of a render target whose alpha is not 0.
    static int CoveredTexels(IDirect3DDevice9* device, IDirect3DTexture9* texture)
    {
        IDirect3DSurface9* surface = nullptr;
        IDirect3DSurface9* copy = nullptr;
        D3DSURFACE_DESC desc{};
        if (FAILED(texture->GetSurfaceLevel(0, &surface))) return -1;
        surface->GetDesc(&desc);
        int covered = -1;
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                          &copy, nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(surface, copy)) &&
            SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            covered = 0;
            for (UINT y = 0; y < desc.Height; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                         std::size_t(y) * locked.Pitch);
                for (UINT x = 0; x < desc.Width; ++x) covered += (row[x] >> 24) != 0;
            }
            copy->UnlockRect();
        }
        if (copy) copy->Release();
        surface->Release();
        return covered;
    }
    // The own figure beside the house, a shadow receiver: its projected
    // shadow (the blurred map) is drawn onto the house, and the map holds
    // the figure: some of it covered, far from all.
    void ExpectTheOwnShadowOnTheHouse(CLandScene& land, CRyCharacter& own)
    {
        C3DDevice& device = app->GetDevice();
        const float beside[4] = {1600, 0, 1500, 1}, ahead[4] = {0, 0, 1, 0};
        own.SetPlacement(beside, ahead);
        Frame(50);
        Frame(50);
        d3d9test::KeepPng(d3d9test::ReadBackBuffer(device.GetDevice()), "town_own_shadow");
        CShadow* shadow = land.GetEnvironment().shadow.get();
        ASSERT_TRUE(shadow && shadow->HasProjected());
        const std::uint32_t blurred = d3d9sim::ObjectId(shadow->GetBlurredTexture());
        const d3d9sim::Frame& frame = d3d9sim::GetRecorder(device.GetDevice())->Completed().back();
        int onReceivers = 0;
        for (const d3d9sim::DrawRecord& d : frame.draws)
            onReceivers += std::find(std::begin(d.textures), std::end(d.textures), blurred) != std::end(d.textures);
        EXPECT_GT(onReceivers, 0);
        if (d3d9sim::BackendDescription(device.GetDevice()) == "null") return;
        const int covered = CoveredTexels(device.GetDevice(), shadow->GetBlurredTexture());
        EXPECT_GT(covered, 20);
        EXPECT_LT(covered, int(CShadow::kTargetSize * CShadow::kTargetSize / 4));
    }
    // The own figure on the town's paving where the road's character starts,
    // facing +z with the camera behind it. The generated town's light runs
    // along +x and down, (3, -4, 0): a point of the figure h above the
    // paving throws its shadow 3/4 h along +x, so the band darkening the
    // paving on the figure's +x side runs from its feet to 3/4 of its top's
    // height, no wider than the figure is deep. The paving on its -x side,
    // as far from the camera, keeps its colour, and so does the paving past
    // the band's end and beside it.
    void ExpectTheOwnShadowOnThePaving(CLandScene& land, CRyCharacter& own)
    {
        C3DDevice& device = app->GetDevice();
        const float place[4] = {1000, 0, 2100, 1}, ahead[4] = {0, 0, 1, 0};
        own.SetPlacement(place, ahead);
        // Looking down on the figure, as the player turns the camera, so
        // that its feet are above the chat window.
        auto* camera = dynamic_cast<CLandSceneCamera*>(land.GetCamera());
        ASSERT_NE(camera, nullptr);
        const D3DXVECTOR4 angles = camera->GetAngles();
        camera->SetAngles(D3DXVECTOR4(-0.9f, angles.y, angles.z, angles.w), FALSE);
        for (int i = 0; i < 4; ++i) Frame(50);
        const d3d9test::Pixels p = d3d9test::ReadBackBuffer(device.GetDevice());
        d3d9test::KeepPng(p, "town_own_shadow_on_paving");
        if (d3d9sim::BackendDescription(device.GetDevice()) == "null") return;
        auto* figure = dynamic_cast<CRyCharacterModel*>(land.GetMyCharacterModel());
        ASSERT_NE(figure, nullptr);
        D3DXVECTOR4 low, high;
        figure->GetBoundingBox(&low, &high);
        const float top = figure->GetWorldMatrix()._42 + high.y - place[1];
        const float reach = 3.0f / 4.0f * top;
        ASSERT_GT(reach, 50.0f);
        // The screen pixel of a point of the paving, through the scene
        // camera onto the whole back buffer as the frame drew the paving.
        // (The device's transforms after the frame belong to the last
        // window drawn, with a viewport of its own.)
        const auto at = [&](float dx, float dz) {
            D3DXVECTOR4 s;
            const D3DXVECTOR4 w(place[0] + dx, place[1], place[2] + dz, 1.0f);
            const bool onScreen = ProjectToViewport(*camera, p.width, p.height, w, &s) && s.x >= 0.0f && s.y >= 0.0f &&
                                  s.x < float(p.width) && s.y < float(p.height);
            EXPECT_TRUE(onScreen) << dx << ", " << dz;
            return onScreen ? p.at(UINT(s.x), UINT(s.y)) : 0u;
        };
        const auto red = [](std::uint32_t c) { return int((c >> 16) & 0xFF); };
        // The band ends where the light carries the figure's top, within
        // the blur and the map's texels.
        float end = 0.0f;
        for (float dx = 1.0f; dx < 2.0f * reach; dx += 1.0f)
            if (red(at(dx, 0.0f)) < red(at(-dx, 0.0f)) * 4 / 5) end = dx;
        EXPECT_NEAR(end, reach, 0.06f * reach);
        // Along the band, against the paving mirrored about the figure.
        for (const float t : {0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f}) {
            const std::uint32_t shaded = at(t * reach, 0.0f), plain = at(-t * reach, 0.0f);
            EXPECT_LT(red(shaded), red(plain) * 4 / 5) << t << std::hex << " " << shaded << " " << plain;
        }
        // Past its end and beside it.
        for (const auto& [dx, dz] :
             {std::pair{reach + 40.0f, 0.0f}, std::pair{0.5f * reach, 40.0f}, std::pair{0.5f * reach, -40.0f}}) {
            const std::uint32_t clear = at(dx, dz), plain = at(-dx, dz);
            EXPECT_NEAR(red(clear), red(plain), 4) << dx << ", " << dz << std::hex << " " << clear << " " << plain;
        }
        camera->SetAngles(angles, FALSE);
    }
};

TEST_F(FieldModelsPixelTest, ACharacterInSightOnTheTownGetsItsFigureDrawnAndLosesItWhenItLeaves)
{
    Connect(kScript);
    CGameCore& core = app->GetGameCore();
    CRyCharacter* own = EnterOwn();
    ASSERT_NE(own, nullptr);
    auto* land = dynamic_cast<CLandScene*>(EnterField(11));
    ASSERT_NE(land, nullptr);
    ASSERT_NE(own->GetLandControl(), nullptr);
    // The town holds the common motions of every body while it lasts.
    EXPECT_EQ(HeldWalks(), 4);
    // The look's arrival builds the figure.
    core.RebuildLandModel(own);
    CRyCharacterModelTable& models = land->GetCharacterModels();
    CRyCharacterModel* ownModel = models.Lookup(kOwn);
    ASSERT_NE(ownModel, nullptr);
    EXPECT_EQ(own->GetCharacterModel(), static_cast<ICharaLandModel*>(ownModel));
    EXPECT_EQ(land->GetMyCharacterModel(), ownModel);

    // A character whose identity and state have not come, and an
    // object-like one, get no figure.
    core.AddCharacter(0x01000030);
    core.AddCharacter(0x01000031);
    auto* waiting = dynamic_cast<CRyCharacter*>(core.FindCharacter(0x01000030));
    auto* objectLike = dynamic_cast<CRyCharacter*>(core.FindCharacter(0x01000031));
    ASSERT_TRUE(waiting && objectLike);
    objectLike->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    objectLike->SetKindByte(7);
    EXPECT_EQ(land->CreateCharacterModel(waiting), 0);
    EXPECT_EQ(land->CreateCharacterModel(objectLike), 0);
    EXPECT_EQ(models.GetCount(), 1);

    // In sight: identity, state and look are asked for and answered; the
    // look builds the figure, which loads from the generated files.
    ASSERT_TRUE(server.Push({Hex("65 15 01 00 00 20"), Hex("65 17 01 00 00 20")}));
    ASSERT_TRUE(PlayUntil([&] { return Loaded(models.Lookup(kOther)) && Loaded(ownModel); }));
    auto* other = dynamic_cast<CRyCharacter*>(core.FindCharacter(kOther));
    ASSERT_NE(other, nullptr);
    CRyCharacterModel* otherModel = models.Lookup(kOther);
    EXPECT_EQ(other->GetCharacterModel(), static_cast<ICharaLandModel*>(otherModel));
    EXPECT_EQ(otherModel->GetBodyType(), 0);
    EXPECT_EQ(otherModel->GetPartId(0), 1);
    EXPECT_EQ(otherModel->GetPartId(2), 1);

    // The camera looks over the own figure (raised by its body's eye
    // height) at the other, who stands facing it.
    float eye = 0.0f;
    ASSERT_TRUE(land->GetMyModelEyeHeight(&eye));
    EXPECT_FLOAT_EQ(eye, 160.0f);
    const float p[4] = {1250, 0, 1500, 1}, f[4] = {0, 0, -1, 0};
    other->SetPlacement(p, f);
    for (int i = 0; i < 20; ++i) Frame(50);
    const std::vector<C3DObject*>& drawn = land->GetRenderer()->GetDrawnList();
    EXPECT_TRUE(InList(drawn, otherModel));
    EXPECT_TRUE(InList(drawn, ownModel));
    EXPECT_TRUE(otherModel->IsShown());
    EXPECT_FALSE(otherModel->IsWholeBody());
    C3DDevice& device = app->GetDevice();
    const bool drawsPixels = d3d9sim::BackendDescription(device.GetDevice()) != "null";
    CModelData* clothing = otherModel->GetPart(2).GetModelData();
    ASSERT_NE(clothing, nullptr);
    EXPECT_GT(DrawsReading(device, clothing->GetVertexBuffer(0)), 0);
    // The ground, sky and sea draw nothing yet: what is not black is the
    // two figures.
    const d3d9test::Pixels town = d3d9test::ReadBackBuffer(device.GetDevice());
    d3d9test::KeepPng(town, "town_characters");
    if (drawsPixels) {
        EXPECT_GT(Lit(town), 5000);
    }

    ExpectTheTownsGroundInTheFrame(*land);
    // Behind the town's two walls the other is hidden; before them it is
    // drawn (both places in view, as the shed's).
    const float hidden[4] = {3500, 0, 8000, 1}, open[4] = {2500, 0, 5000, 1};
    other->SetPlacement(hidden, f);
    Frame(50);
    Frame(50);
    EXPECT_FALSE(InList(land->GetRenderer()->GetDrawnList(), otherModel));
    other->SetPlacement(open, f);
    Frame(50);
    Frame(50);
    EXPECT_TRUE(device.GetViewFrustum().IsSphereVisible(D3DXVECTOR4(open[0], 100, open[2], 1), 0.0f));
    EXPECT_TRUE(InList(land->GetRenderer()->GetDrawnList(), otherModel));
    other->SetPlacement(p, f);
    ExpectTheOwnShadowOnTheHouse(*land, *own);
    ExpectTheOwnShadowOnThePaving(*land, *own);
    ExpectThePlantsToSway(*land, *own);

    // Leaving sight takes the figure out of the table and the drawn list.
    ASSERT_TRUE(server.Push({Hex("65 16 01 00 00 20")}));
    ASSERT_TRUE(PlayUntil([&] { return models.Lookup(kOther) == nullptr; }));
    EXPECT_FALSE(InList(land->GetRenderer()->GetDrawnList(), otherModel));
    EXPECT_EQ(core.FindCharacter(kOther), nullptr);

    // The field's end releases the own figure too; in the building the own
    // character comes in sight again and its look builds it anew, and it is
    // drawn there.
    std::vector<std::string> townObjects;
    const CTextureList& townTextures = land->GetGround()->GetTextures();
    for (std::size_t i = 0; i < townTextures.Size(); ++i)
        townObjects.push_back("#" + std::to_string(d3d9sim::ObjectId(townTextures.Get(i))));
    townObjects.push_back("#" + std::to_string(d3d9sim::ObjectId(land->GetEnvironment().shadow->GetBlurredTexture())));
    auto* building = dynamic_cast<CBuildingScene*>(EnterField(13));
    ASSERT_NE(building, nullptr);
    // The town's ground textures and shadow targets went with it.
    for (const std::string& live : d3d9sim::LiveObjects(device.GetDevice()))
        for (const std::string& gone : townObjects)
            EXPECT_FALSE(live.size() >= gone.size() && live.compare(live.size() - gone.size(), gone.size(), gone) == 0)
                << live;
    EXPECT_EQ(own->GetCharacterModel(), nullptr);
    EXPECT_EQ(building->GetCharacterModels().GetCount(), 0);
    // The town let its motions go; the building holds the same set.
    EXPECT_EQ(HeldWalks(), 4);
    core.AddCharacter(kOwn);
    core.RebuildLandModel(own);
    ownModel = building->GetCharacterModels().Lookup(kOwn);
    ASSERT_TRUE(PlayUntil([&] { return Loaded(ownModel); }));
    for (int i = 0; i < 5; ++i) Frame(50);
    EXPECT_TRUE(InList(building->GetRenderer()->GetDrawnList(), ownModel));
    // The building's shadow is the blob under the figure, no projection.
    ASSERT_NE(building->GetShadow(), nullptr);
    EXPECT_FALSE(building->GetShadow()->HasProjected());
    EXPECT_GT(DrawsReading(device, building->GetShadow()->GetBlobVertices()), 0);
    const d3d9test::Pixels inside = d3d9test::ReadBackBuffer(device.GetDevice());
    d3d9test::KeepPng(inside, "building_own_character");
    if (drawsPixels) {
        EXPECT_GT(Lit(inside), 3000);
    }
}

// At sea the own ship is built once its look and its sea status have come,
// and a character the server puts in sight gets its ship once its ship
// look arrives: the ship loads from the generated tree beside the own one
// and is drawn; leaving sight takes it away, and leaving the field lets
// every ship resource go.
TEST_F(FieldModelsPixelTest, AShipInSightAtSeaIsBuiltFromItsShipLookAndGoesWithIt)
{
    Connect(kSeaScript);
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(kOwn);
    core.AddCharacter(kOwn);
    auto* own = dynamic_cast<CRyCharacter*>(core.FindCharacter(kOwn));
    ASSERT_NE(own, nullptr);
    own->AddStateFlags(0x3);
    app->GetMap().SetCurrentField(100);
    core.SetCurrentAreaKind(0);
    auto* sea = dynamic_cast<CSeaScene*>(EnterField(12));
    ASSERT_NE(sea, nullptr);
    ASSERT_EQ(core.FindCharacter(kOwn), own);
    // The own ship look answers before the sea status (the order they are
    // asked in): the own ship cannot be built from it yet, and is built
    // once the status has come.
    own->MarkDetailRequested(4);
    own->MarkDetailRequested(6);
    CCharaOutlineNotifyObj look;
    look.m_nCharaID = kOwn;
    look.m_byOutlineKind = 1;
    look.m_byShip[0] = 1;
    look.m_byShip[1] = 1;
    app->DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 44, 1, &look});
    EXPECT_EQ(own->GetShipModel(), nullptr);
    CCharaStatusNotifyObj status;
    status.m_nCharaID = kOwn;
    app->DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 46, 1, &status});
    EXPECT_TRUE(own->IsDrawable());
    auto* ownShip = dynamic_cast<CRyShipModel*>(own->GetShipModel());
    ASSERT_NE(ownShip, nullptr);
    EXPECT_TRUE(ownShip->IsLoaded()) << "the own ship loads at once";

    ASSERT_TRUE(server.Push({Hex("65 15 01 00 00 20"), Hex("65 17 01 00 00 20")}));
    CRyCharacter* other = nullptr;
    ASSERT_TRUE(PlayUntil([&] {
        other = dynamic_cast<CRyCharacter*>(core.FindCharacter(kOther));
        auto* ship = other ? dynamic_cast<CRyShipModel*>(other->GetShipModel()) : nullptr;
        return ship && ship->IsLoaded() && ship->GetSailCount() == 2;
    }));
    auto* otherShip = dynamic_cast<CRyShipModel*>(other->GetShipModel());
    EXPECT_EQ(otherShip->GetShipType(), 1u);
    EXPECT_TRUE(other->IsDrawable());
    // Its ship look was asked for, not its land look.
    auto asked = [&](int subtype) {
        return std::count_if(server.Messages().begin(), server.Messages().end(), [&](const testserver::Bytes& m) {
            return m.size() >= 8 && m[0] == 10 && m[1] == subtype && m[4] == 0x01 && m[7] == 0x20;
        });
    };
    EXPECT_EQ(asked(44), 1);
    EXPECT_EQ(asked(43), 0);
    const float p[4] = {0, 0, 3000, 1}, f[4] = {1, 0, 0, 0};
    other->SetPlacement(p, f);
    for (int i = 0; i < 10; ++i) Frame(50);
    EXPECT_TRUE(InList(sea->GetRenderer()->GetDrawnList(), otherShip));
    EXPECT_TRUE(InList(sea->GetRenderer()->GetDrawnList(), ownShip));
    d3d9test::KeepPng(d3d9test::ReadBackBuffer(app->GetDevice().GetDevice()), "sea_ships");
    // Its plate sits 100 over the top of the ship's box, its markers at the
    // box's half height.
    D3DXVECTOR4 low, high;
    otherShip->GetBoundingBox(&low, &high);
    ASSERT_GT(high.y, low.y);
    EXPECT_FLOAT_EQ(GetCharacterHeadAnchor(*other).y, other->m_vPosition[1] + high.y + 100.0f);
    EXPECT_FLOAT_EQ(GetCharacterCentreAnchor(*other).y, other->m_vPosition[1] + (high.y - low.y) * 0.5f);

    // Out of sight: the ship goes with the character.
    ASSERT_TRUE(server.Push({Hex("65 16 01 00 00 20")}));
    ASSERT_TRUE(PlayUntil([&] { return core.FindCharacter(kOther) == nullptr; }));
    EXPECT_FALSE(InList(sea->GetRenderer()->GetDrawnList(), otherShip));
    // The town again: no ship resource is held.
    ASSERT_NE(EnterField(11), nullptr);
    EXPECT_EQ(own->GetShipModel(), nullptr);
    EXPECT_EQ(app->GetResourceManager().PeekResource(1, SHIP_MODEL_KEY + datagen::kShipHullModel), nullptr);
}

// The figures stand on the town's floor as the scene's ground answers it:
// walking onto the bridge (a floor model at height 300 over x and z 1200
// to 1800) the character climbs onto it; the floor's kind (the footsteps'),
// its cell attribute (ground seats), its normal (the figure's tilt and the
// shadow) and its flatness (the sun's weight on the figure) follow the
// place.
TEST_F(FieldModelsTest, TheFiguresFollowTheTownsGroundWhereTheyWalk)
{
    CLandScene* land = nullptr;
    CRyCharacterModel* figure = OtherInTheTown(&land);
    ASSERT_NE(figure, nullptr);
    CRyCharacter* other = Other();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(GetCharacterModelHost()->HasGround());

    const float start[4] = {1000, 0, 1000, 1}, facing[4] = {0, 0, 1, 0};
    other->SetPlacement(start, facing);
    for (int i = 0; i < 5; ++i) Frame(50);
    EXPECT_EQ(other->m_vPosition[1], 0.0f);
    // Kind 1 of the 400-unit square (2, 2); cell (2, 2) carries the
    // attribute bit (every seventh cell).
    EXPECT_EQ(figure->GetGroundKind(), 1);
    EXPECT_EQ(figure->GetGroundAttribute(), 2);
    EXPECT_TRUE(figure->IsGroundFlat());

    // The walk onto the bridge: level ground first, then the bridge.
    const float goal[4] = {1500, 0, 1500, 1};
    other->WalkTo(goal, facing);
    ASSERT_TRUE(other->IsMoving());
    std::vector<std::pair<float, float>> walked;  // (distance along x, height)
    ASSERT_TRUE(PlayUntil([&] {
        walked.emplace_back(other->m_vPosition[0], other->m_vPosition[1]);
        return !other->IsMoving();
    }));
    for (int i = 0; i < 3; ++i) Frame(50);
    EXPECT_NEAR(other->m_vPosition[0], 1500.0f, 1.0f);
    EXPECT_EQ(other->m_vPosition[1], 300.0f);
    EXPECT_EQ(figure->GetWorldMatrix()._42, 300.0f);
    bool level = false, climbed = false;
    for (const auto& [x, y] : walked) {
        // One frame's step behind the figure at most.
        if (x < 1150.0f) {
            EXPECT_EQ(y, 0.0f) << x;
            level = true;
        }
        if (x > 1250.0f) {
            EXPECT_EQ(y, 300.0f) << x;
            climbed = true;
        }
    }
    EXPECT_TRUE(level && climbed);
    // The bridge's kind 5 over the grid's.
    EXPECT_EQ(figure->GetGroundKind(), 5);

    // On the rise in the far corner (100 higher for each vertex step of 500
    // in x and in z) the figure leans with the ground, which is no level
    // floor: the sun's weight on it goes. Cell (18, 19) has no attribute.
    const float rise[4] = {9200, 0, 9700, 1};
    other->SetPlacement(rise, facing);
    for (int i = 0; i < 25; ++i) Frame(50);
    EXPECT_NEAR(other->m_vPosition[1], 680.0f, 1e-2f);
    EXPECT_EQ(figure->GetGroundAttribute(), 0);
    const D3DXVECTOR4 n = figure->GetGroundNormal();
    const float k = 1.0f / std::sqrt(1.0f + 0.04f + 0.04f);
    EXPECT_NEAR(n.x, -0.2f * k, 1e-5f);
    EXPECT_NEAR(n.y, k, 1e-5f);
    EXPECT_NEAR(n.z, -0.2f * k, 1e-5f);
    EXPECT_FALSE(figure->IsGroundFlat());
    EXPECT_EQ(figure->GetLightWeight(), 0.0f);
    // The ground attachment stands on that normal.
    D3DXMATRIX attached;
    figure->GetGroundAttachment().GetMatrix(&attached, 0);
    EXPECT_NEAR(attached._21, n.x, 1e-5f);
    EXPECT_NEAR(attached._22, n.y, 1e-5f);
    EXPECT_NEAR(attached._23, n.z, 1e-5f);
    // Back on level ground the sun comes back over half a second.
    other->SetPlacement(start, facing);
    for (int i = 0; i < 12; ++i) Frame(50);
    EXPECT_EQ(figure->GetLightWeight(), 1.0f);
}

// Holding the see-through key while the player can act draws the others
// at 0.4 opacity; the own figure stays whole.
TEST_F(FieldModelsTest, HoldingTheSeeThroughKeyDrawsTheOthersSeeThrough)
{
    CLandScene* land = nullptr;
    CRyCharacterModel* figure = OtherInTheTown(&land);
    ASSERT_NE(figure, nullptr);
    CRyCharacterModel* ownFigure = land->GetCharacterModels().Lookup(kOwn);
    ASSERT_NE(ownFigure, nullptr);
    // Without its own see-through flag (its action value), and a player's
    // id (ids with a top byte are never seen through).
    CRyCharacter* other = Other();
    ASSERT_NE(other, nullptr);
    other->m_values.dwActionValue = 0;
    other->SetId(0x20);
    figure->SetOpacity(1.0f);
    for (int i = 0; i < 5; ++i) Frame(50);
    EXPECT_EQ(figure->GetOpacity(), 1.0f);
    const UINT key = UINT(CKeyStates::VirtualKeyOf(KEYIDX_ESCAPE));
    keytest::HoldKey(app.get(), nullptr, key, true);
    // Two frames of the key are not enough.
    Frame(50);
    Frame(50);
    EXPECT_EQ(figure->GetOpacity(), 1.0f);
    for (int i = 0; i < 3; ++i) Frame(50);
    EXPECT_GE(app->GetGameCore().GetSteadyFrames(), 3u);
    EXPECT_FLOAT_EQ(figure->GetOpacity(), 0.4f);
    EXPECT_EQ(ownFigure->GetOpacity(), 1.0f);
    keytest::HoldKey(app.get(), nullptr, key, false);
    Frame(50);
    EXPECT_EQ(app->GetGameCore().GetSteadyFrames(), 0u);
}

// The name plates, balloons and markers sit on the figure: its height
// (the body's 180 x 1.05) above its place, or its frames for the classes
// that lie or sit.
TEST_F(FieldModelsTest, ThePlatesSitOnTheFiguresHeight)
{
    CLandScene* land = nullptr;
    CRyCharacterModel* figure = OtherInTheTown(&land);
    ASSERT_NE(figure, nullptr);
    CRyCharacter* other = Other();
    ASSERT_NE(other, nullptr);
    const float bridge[4] = {1500, 0, 1500, 1}, facing[4] = {0, 0, 1, 0};
    other->SetPlacement(bridge, facing);
    for (int i = 0; i < 5; ++i) Frame(50);
    ASSERT_EQ(other->m_vPosition[1], 300.0f);
    const D3DXVECTOR4 head = GetCharacterHeadAnchor(*other);
    EXPECT_EQ(head.x, 1500.0f);
    EXPECT_FLOAT_EQ(head.y, 300.0f + 1.05f * 180.0f);
    EXPECT_EQ(head.z, 1500.0f);

    float p1[4], p9[4];
    ASSERT_TRUE(figure->GetFramePosition(1, p1, nullptr));
    ASSERT_TRUE(figure->GetFramePosition(9, p9, nullptr));
    struct Case {
        int kindClass;
        float centreShare;  // of the way from frame 1 to frame 9
        bool headAtFrame9;
    };
    for (const Case& c : {Case{0, 0.75f, false}, Case{1, 0.5f, true}, Case{3, 0.5f, true}, Case{4, 0.75f, true},
                          Case{5, 0.75f, false}}) {
        SCOPED_TRACE(c.kindClass);
        other->SetTypeValue(c.kindClass);
        const D3DXVECTOR4 centre = GetCharacterCentreAnchor(*other);
        EXPECT_NEAR(centre.x, p1[0] + c.centreShare * (p9[0] - p1[0]), 1e-3f);
        EXPECT_NEAR(centre.y, p1[1] + c.centreShare * (p9[1] - p1[1]), 1e-3f);
        EXPECT_NEAR(centre.z, p1[2] + c.centreShare * (p9[2] - p1[2]), 1e-3f);
        const D3DXVECTOR4 popup = GetCharacterPopupAnchor(*other);
        EXPECT_EQ(popup.y, centre.y);
        const D3DXVECTOR4 top = GetCharacterHeadAnchor(*other);
        if (c.headAtFrame9) {
            EXPECT_NEAR(top.x, p9[0], 1e-3f);
            EXPECT_NEAR(top.y, p9[1] + 0.18787879f * 180.0f, 1e-3f);
            EXPECT_NEAR(top.z, p9[2], 1e-3f);
        } else {
            EXPECT_FLOAT_EQ(top.y, 300.0f + 1.05f * 180.0f);
        }
    }
    other->SetTypeValue(0);
    // A character without a figure keeps the fixed height.
    CCoreCharacter* bare = app->GetGameCore().FindOrCreateCharacter(0x01000040);
    bare->m_vPosition[1] = 20.0f;
    EXPECT_EQ(GetCharacterHeadAnchor(*bare).y, 195.0f);
}

}  // namespace
