// The overlays in the running client on the town's field scene, connected
// to the test game server: name plates over the own character and the ones
// beside it, a balloon chat line from the server over its speaker in the
// chat colour of the line's kind, and the number an amount affair from the
// server pops over the own character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "../../platform/d3d9/gl_fixture.h"
#include "data/clientflags.h"
#include "engine3d/core/camera.h"
#include "game/affairs/affairstack.h"
#include "game_server_fixture.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/plateballoon.h"
#include "hud/overlays/platename.h"
#include "hud/overlays/platepop.h"
#include "hud/overlays/stillplate.h"
#include "world/characters/rycharacter.h"

namespace {

using testsupport::Hex;

constexpr int kOwn = 0x101;
constexpr int kSpeaker = 7;

class OverlaysAppTest : public GameServerAppTest {
protected:
    // A character standing beside the own one, shown.
    CRyCharacter* AddBeside(int id, const char16_t* name, float dx)
    {
        CGameCore& core = app->GetGameCore();
        auto* c = dynamic_cast<CRyCharacter*>(core.FindOrCreateCharacter(id));
        if (!c) return nullptr;
        for (int k : {CRyCharacter::KIND_IDENTITY, CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK,
                      CRyCharacter::KIND_LAND_STATUS})
            c->SetHas(k);
        c->SetName(name);
        const CCoreCharacter* own = core.GetMyCharacter();
        for (int i = 0; i < 4; ++i) c->m_vPosition[i] = own->m_vPosition[i];
        c->m_vPosition[0] += dx;
        return c;
    }
    template <class T>
    T* Accessory(int kind) const
    {
        return dynamic_cast<T*>(GetAccessoryManager().GetAccessory(kind));
    }
    // In the town, connected: the client settings the server sends (balloons
    // shown, plate ranges of 3000 units), the own character 800 units in
    // front of the scene's camera (its plate anchor, 175 above its feet, on
    // the line of sight) and the speaker "A" and "B" beside it.
    void StandInTheTown()
    {
        Connect();
        ASSERT_NE(EnterField(11), nullptr);
        CClientFlags& flags = app->GetDataContext().GetClientFlags();
        flags.SetFlags(CLIENTFLAG_BALLOONS);
        for (int entry = 0; entry < CLIENTFLAGS_RANGE_COUNT; ++entry) flags.SetRangeValue(entry, 300);
        auto* own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter());
        ASSERT_NE(own, nullptr);
        own->SetId(kOwn);
        // In the field's character list, active and loaded, as the server's
        // notices leave it: the affairs find it there.
        app->GetGameCore().AddActiveCharacter(kOwn);
        own->SetName(u"Own");
        for (int k : {CRyCharacter::KIND_IDENTITY, CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK,
                      CRyCharacter::KIND_LAND_STATUS})
            own->SetHas(k);
        CCamera* camera = GetAccessoryManager().GetScene()->GetAccessoryCamera();
        ASSERT_NE(camera, nullptr);
        const D3DXVECTOR4& eye = camera->GetEye();
        const D3DXVECTOR4& target = camera->GetTarget();
        D3DXVECTOR4 look(target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f);
        const float length = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
        ASSERT_GT(length, 0.0f);
        own->m_vPosition[0] = eye.x + look.x / length * 800.0f;
        own->m_vPosition[1] = eye.y + look.y / length * 800.0f - 175.0f;
        own->m_vPosition[2] = eye.z + look.z / length * 800.0f;
        ASSERT_NE(AddBeside(kSpeaker, u"A", 60.0f), nullptr);
        ASSERT_NE(AddBeside(8, u"B", -60.0f), nullptr);
        Frame();
        Frame();
    }
};

// Drawn on the OpenGL backend: the plates are read back from the frame.
using OverlaysPixelTest = DrawingPixels<OverlaysAppTest>;

TEST_F(OverlaysPixelTest, PlatesBalloonsAndPopsShowInTheTown)
{
    ASSERT_NO_FATAL_FAILURE(StandInTheTown());
    CClientFlags& flags = app->GetDataContext().GetClientFlags();
    auto* own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter());
    ASSERT_NE(own, nullptr);

    // The plates: the own one first, then the two beside it, and the
    // picking finds the speaker on its plate.
    auto* plates = Accessory<CPlateName>(ACCESSORY_PLATE_NAME);
    ASSERT_NE(plates, nullptr);
    std::vector<int> ids;
    for (const CNameParam& p : plates->GetPlates()) ids.push_back(p.id);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], own->GetId());
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), kSpeaker) != ids.end());
    EXPECT_GT(plates->GetLayer(CPlateName::LAYER_NAME).GetTriangles(), 0u);
    RECT speakerPlate{};
    for (const CNameParam& p : plates->GetPlates())
        if (p.id == kSpeaker) {
            const POINT on{(p.nameRect.left + p.nameRect.right) / 2, (p.nameRect.top + p.nameRect.bottom) / 2};
            EXPECT_TRUE(GetAccessoryManager().HitTestNamePlate(kSpeaker, on));
            speakerPlate = p.nameRect;
        }
    // In the read-back frame the speaker's plate is drawn: its rectangle
    // changes once a plate range of 0 takes the others' plates away.
    ASSERT_GT(speakerPlate.right - speakerPlate.left, 0);
    const d3d9test::Pixels withPlates = d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    d3d9test::KeepPng(withPlates, "overlays_town_plates");
    for (int entry = 0; entry < CLIENTFLAGS_RANGE_COUNT; ++entry) flags.SetRangeValue(entry, 0);
    Frame();
    Frame();
    const d3d9test::Pixels withoutPlates = d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    d3d9test::KeepPng(withoutPlates, "overlays_town_no_plates");
    int changed = 0;
    for (LONG y = std::max<LONG>(speakerPlate.top, 0); y < speakerPlate.bottom && y < LONG(withPlates.height); ++y)
        for (LONG x = std::max<LONG>(speakerPlate.left, 0); x < speakerPlate.right && x < LONG(withPlates.width); ++x)
            if (withPlates.at(UINT(x), UINT(y)) != withoutPlates.at(UINT(x), UINT(y))) ++changed;
    EXPECT_GT(changed, 20) << "the speaker's plate is not in the frame";
    for (int entry = 0; entry < CLIENTFLAGS_RANGE_COUNT; ++entry) flags.SetRangeValue(entry, 300);
    Frame();
    Frame();

    // A say line of character 7 "A" with the balloon flag: "hi".
    ASSERT_TRUE(server.Push({Hex("68 01 00 80 00 00 00 00 00 00 07 00 00 00 00 01 41 00 00 02 68 69")}));
    auto* balloons = Accessory<CPlateBalloon>(ACCESSORY_PLATE_BALLOON);
    ASSERT_NE(balloons, nullptr);
    ASSERT_TRUE(TickUntil([&] {
        Frame();
        return balloons->HasBalloon(kSpeaker) != FALSE;
    }));
    Frame();
    const CBalloonParam* balloon = balloons->GetBalloon(kSpeaker);
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->visible);
    EXPECT_EQ(balloons->GetLayer(CPlateBalloon::LAYER_FRAME).GetTriangles(), 20u);
    // The characters ask the manager whether they have one.
    EXPECT_TRUE(GetAccessoryManager().HasOverlay(ACCESSORY_PLATE_BALLOON, kSpeaker));

    // The server's amount affair (164) for the own character: 1200 paid
    // pops "-1200" in green over it.
    ASSERT_TRUE(server.Push({Hex("65 33 00 00 01 01 00 A4 04 B0 04 00 00")}));
    auto* pops = Accessory<CPlatePop>(ACCESSORY_PLATE_POP);
    ASSERT_NE(pops, nullptr);
    ASSERT_TRUE(TickUntil([&] {
        Frame();
        return !pops->GetPops().empty();
    }));
    Frame();
    ASSERT_EQ(pops->GetPops().size(), 1u);
    const auto& pop = static_cast<const CPopParamDec&>(*pops->GetPops().front());
    EXPECT_TRUE(pop.visible);
    EXPECT_EQ(pop.characterId, DWORD(kOwn));
    EXPECT_EQ(pop.text, CString(u"-1200"));
    EXPECT_EQ(pop.colour, 0xFF009900u);
    EXPECT_EQ(pops->GetLayer(CPopParam::KIND_NUMBER, false).GetTriangles(), 20u);

    // An item used by the speaker: its still (cache 0) as a card over it.
    GetAffairStack().GetCues().ShowStillPlate(DWORD(kSpeaker), 2);
    Frame();
    auto* cards = Accessory<CStillPlate>(ACCESSORY_STILL_PLATE);
    ASSERT_NE(cards, nullptr);
    ASSERT_EQ(cards->GetCards().size(), 1u);
    EXPECT_EQ(cards->GetCards().front()->number, 2u);
    ASSERT_EQ(cards->GetDrawList().size(), 1u);
    EXPECT_EQ(cards->GetDrawList().front()->characterId, DWORD(kSpeaker));
}

// A balloon chat line's text takes the chat colour of its kind, at four
// fifths of each part, as the settings set it; a say line's is black. The
// speaker talks while it speaks.
TEST_F(OverlaysPixelTest, ABalloonLineTakesTheChatColourOfItsKind)
{
    ASSERT_NO_FATAL_FAILURE(StandInTheTown());
    CClientFlags& flags = app->GetDataContext().GetClientFlags();
    flags.SetChatColour(1, 0xFFFF0000u);
    flags.SetChatColour(3, 0xFF0000FFu);
    auto* balloons = Accessory<CPlateBalloon>(ACCESSORY_PLATE_BALLOON);
    ASSERT_NE(balloons, nullptr);
    auto* speaker = dynamic_cast<CRyCharacter*>(app->GetGameCore().FindCharacter(kSpeaker));
    ASSERT_NE(speaker, nullptr);
    struct Case {
        const char* name;
        const char* kind;  // the line's kind byte
        DWORD text;        // the colour its letters are drawn in
    };
    const Case cases[] = {
        {"say", "00", 0xFF000000u},
        {"shout", "01", 0xFFCC0000u},
        {"party", "03", 0xFF0000CCu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A line of character 7 "A" with the balloon flag: "hi".
        ASSERT_TRUE(server.Push(
            {Hex(std::string("68 01 ") + c.kind + " 80 00 00 00 00 00 00 07 00 00 00 00 01 41 00 00 02 68 69")}));
        speaker->m_nRequestedAction = -1;
        ASSERT_TRUE(TickUntil([&] { return balloons->GetBalloon(kSpeaker) != nullptr; }));
        // The speaker talks: a reaction action in its pose.
        EXPECT_EQ(speaker->m_nRequestedAction, 32);
        Frame();
        Frame();
        const CBalloonParam* balloon = balloons->GetBalloon(kSpeaker);
        ASSERT_NE(balloon, nullptr);
        ASSERT_TRUE(balloon->visible);
        const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
        d3d9test::KeepPng(frame, std::string("overlays_balloon_") + c.name);
        // The letters inside the balloon's body: pixels of the text's colour,
        // none of the other kinds' colours.
        int letters = 0, others = 0;
        for (LONG y = std::max<LONG>(balloon->body.top, 0); y < balloon->body.bottom && y < LONG(frame.height); ++y)
            for (LONG x = std::max<LONG>(balloon->body.left, 0); x < balloon->body.right && x < LONG(frame.width);
                 ++x) {
                const std::uint32_t p = frame.at(UINT(x), UINT(y)) | 0xFF000000u;
                if (p == c.text) ++letters;
                for (const Case& other : cases)
                    if (other.text != c.text && p == other.text) ++others;
            }
        EXPECT_GT(letters, 10);
        EXPECT_EQ(others, 0);
        // The balloon's 10 seconds pass before the next line.
        for (int i = 0; i < 120 && balloons->GetBalloon(kSpeaker); ++i) Frame(100);
        ASSERT_EQ(balloons->GetBalloon(kSpeaker), nullptr);
    }
}

}  // namespace
