// The map parts' fixture on the HUD fixture: the part manager attached to a
// sea scene whose world cells follow the own ship's position (a cell is
// 2560000 units), with the generated compass-map and town-map files, the
// main graphic set, facility names 7 "Guild" and 8 "Bank", field object
// names 40 "Cape" and 41 "Rock", and the own ship drawable at sea on a
// 1024 x 768 screen.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "../world/characters/charafakes.h"
#include "data/inlinerecords.h"
#include "draw2d/imagefont.h"
#include "graphics.h"
#include "hud_fixture.h"
#include "map_files.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "world/characters/rycharacter.h"

namespace maptest {

constexpr float kCell = 2560000.0f;

// The sea scene's answers: the cells around the ship's cell (the cell of
// its position), its map position, the camera and the town map.
class CMapScene : public hudtest::CTestHudScene {
public:
    BOOL GetHudWorldCells(int n, POINT* out) override
    {
        if (!ship || !world) return FALSE;
        const int r = n / 2;
        const int cx = int(std::floor(ship->m_vPosition[0] / kCell)),
                  cz = int(std::floor(ship->m_vPosition[2] / kCell));
        int k = 0;
        for (int i = -r; i <= r; ++i)
            for (int j = -r; j <= r; ++j) out[k++] = POINT{((cx + j) % 64 + 64) % 64, cz + i};
        return TRUE;
    }
    POINT GetHudOwnMapPosition() override { return mapPosition; }
    CCamera* GetHudCamera() override { return camera; }
    float GetHudCameraYaw() override { return yaw; }
    C3DDevice* GetHudDevice() override { return device; }
    BOOL GetHudTownMap(SHudTownMap& map) override
    {
        map = town;
        map.elements = hasArea ? &elements : nullptr;
        if (!hasArea) map = SHudTownMap{};
        return hasArea;
    }

    CRyCharacter* ship = nullptr;
    BOOL world = TRUE;
    POINT mapPosition{0, 0};
    CCamera* camera = nullptr;
    float yaw = 0.0f;
    C3DDevice* device = nullptr;
    SHudTownMap town;
    CRyTownMapArray elements;
};

class MapPartsTest : public hudtest::HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        if (HasFatalFailure()) return;
        dir_.Write("0010/local/gm000002.bin", datagen::MakeGeneratedGraphicSet(2));
        ASSERT_TRUE(graphics_.SetSceneSet(2));
        dir_.Write("0010/0000/kp000000.bin", CompassMapFile());
        dir_.Write("0010/0000/tm000000.bin", TownMapFile());
        const auto record = [](DWORD id, const char16_t* name, std::vector<double> values) {
            datagen::PlainRecord r;
            r.id = id;
            r.name = name;
            r.values = std::move(values);
            return r;
        };
        const datagen::PlainRecord guild = record(7, u"Guild", {}), bank = record(8, u"Bank", {});
        const datagen::PlainRecord cape = record(40, u"Cape", {0}), rock = record(41, u"Rock", {0});
        auto tables = datagen::TreeStaticTables();
        const auto& schemas = datagen::StaticTableSchemas();
        for (std::size_t i = 0; i < schemas.size(); ++i) {
            const std::string name = schemas[i].name;
            if (name == "TownFunc") tables[i].insert(tables[i].end(), {guild, bank});
            if (name == "FieldObject") tables[i].insert(tables[i].end(), {cape, rock});
        }
        const auto path =
            dir_.Write("maptables.bin", datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(tables, {})));
        ASSERT_TRUE(sea_.m_tables.LoadFile(path.string()));
        ship_ = static_cast<CRyCharacter*>(sea_.GetMyCharacter());
        ship_->SetId(77);
        // Drawable at sea, active and loaded.
        ship_->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CharaDetailLoadedBit(4) |
                             CharaDetailLoadedBit(6));
        sea_.SetCurrentAreaKind(0);
        context_.SetGameCore(&sea_);
        stack_ = std::make_unique<CAffairStack>(&sea_, nullptr);
        stack_->SetParty(&party_);
        map_.ship = ship_;
        map_.device = &device_;
        map_.camera = &camera_;
        map_.screen = RECT{0, 0, 1024, 768};
        hud_.CloseAll(&scene_);
        hud_.AttachScene(&map_);
        // Full 2D texture quality and compression allowed, as the options
        // read unless a test says otherwise.
        savedLevel_ = GetGameOptions().Get2DTextureLevel();
        savedCompression_ = GetGameOptions().GetNoCompression();
        GetGameOptions().Set2DTextureLevel(0);
        GetGameOptions().SetNoCompression(0);
        ResetTooltipOverlay();
    }
    void TearDown() override
    {
        hud_.CloseAll(&map_);
        GetGameOptions().Set2DTextureLevel(savedLevel_);
        GetGameOptions().SetNoCompression(savedCompression_);
        DestroyTooltipOverlay();
        graphics_.ReleaseSceneSets();
        HudTest::TearDown();
    }
    // The generated map files, made once per process and written by every
    // test: the compass map's 2,048 deflated blocks take over a second
    // to make under the sanitizers, and the bytes never change.
    static const datagen::Bytes& CompassMapFile()
    {
        static const datagen::Bytes file = datagen::MakeCompassMapFile();
        return file;
    }
    static const datagen::Bytes& TownMapFile()
    {
        static const datagen::Bytes file = datagen::MakeTownMapFile();
        return file;
    }
    template <class T>
    T* OpenPart(int kind)
    {
        hud_.OpenParts(1u << kind);
        return Part<T>(kind);
    }
    void Place(float x, float z)
    {
        ship_->m_vPosition[0] = x;
        ship_->m_vPosition[2] = z;
    }
    // A texel of a texture as written, 32 or 16 bits.
    static DWORD Texel(IDirect3DTexture9* texture, int x, int y)
    {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
        DWORD value = 0;
        if (desc.Format == D3DFMT_A8R8G8B8)
            std::memcpy(&value, row + 4 * x, 4);
        else
            std::memcpy(&value, row + 2 * x, 2);
        texture->UnlockRect(0);
        return value;
    }
    // The text of the tooltip placed this frame; empty without one.
    static std::u16string ShownTooltip()
    {
        std::u16string shown;
        CRyDrawLink* tips = GetTooltipOverlay();
        for (CDrawPrimitive* p = tips ? tips->First() : nullptr; p; p = tips->Next(p))
            if (auto* text = dynamic_cast<CImageFont*>(p)) shown = text->GetText();
        return shown;
    }
    // One update with the cursor at a point; the tooltip it placed.
    std::u16string TooltipAt(POINT p)
    {
        StepTooltipOverlay();
        MoveCursor(p);
        hud_.Update(0.016f);
        return ShownTooltip();
    }

    // The characters read the sea's game core from a data context of the
    // test's own.
    CDataContext context_;
    charatest::FakeWorld world_;
    CGameCore sea_{new CRyCharacter(77)};
    CRyCharacter* ship_ = nullptr;
    CMapScene map_;
    CCamera camera_;
    int savedLevel_ = 0, savedCompression_ = 0;
};

}  // namespace maptest
