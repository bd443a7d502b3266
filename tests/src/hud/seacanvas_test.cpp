// The sailing panel opened by the part manager on a 640 x 480 screen over a
// game socket connected on loopback to the test game server: its modes over
// the own character's states at sea, the sail level and angle requests with
// their throttle, time-out and answers (through the HUD's affair cues), the
// follow toggle's pacing and the count cells, bar and sea-state icon.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../../platform/d3d9/gl_fixture.h"
#include "../world/characters/charafakes.h"
#include "graphics.h"
#include "hud/hudaffaircues.h"
#include "hud/parts/seacanvas.h"
#include "hud_fixture.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr DWORD kShipKind = 9;
constexpr RECT kScreen{0, 0, 640, 480};

class SeaCanvasTest : public hudtest::HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        if (HasFatalFailure()) return;
        dir_.Write("0010/local/gm000002.bin", datagen::MakeGeneratedGraphicSet(2));
        ASSERT_TRUE(graphics_.SetSceneSet(2));
        // A ship kind of six count cells (its seventh value).
        datagen::PlainRecord kind;
        kind.id = kShipKind;
        kind.name = u"Sloop";
        kind.values = {1, 2, 3, 4, 5, 6, 6, 1, 1, 1, 1, 1, 1};
        const auto path = dir_.Write(
            "seatables.bin", datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(With("ShipKind", kind), {})));
        ASSERT_TRUE(sea_.m_tables.LoadFile(path.string()));
        ship_ = static_cast<CRyCharacter*>(sea_.GetMyCharacter());
        ship_->SetId(77);
        ship_->AddStateFlags(CHARA_STATE_SEA_STATUS);
        ship_->SetSailSetting(2);
        ship_->SetSailAngle(3);
        ship_->SetSailingState(1);
        ship_->m_values.byShipLook[0] = BYTE(kShipKind);
        sea_.SetCurrentAreaKind(0);
        context_.SetGameCore(&sea_);
        // Inside the test device's back buffer: what is not drawn is not hit.
        scene_.screen = kScreen;

        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(sock_.Init());
        ASSERT_TRUE(server_.Start());
        ASSERT_EQ(sock_.Connect("127.0.0.1", server_.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(PollUntil([&] { return sock_.IsConnectedNotified() && server_.HasClient(); }));
        stack_ = std::make_unique<CAffairStack>(&sea_, &sock_);
        stack_->SetParty(&party_);
    }
    void TearDown() override
    {
        hud_.CloseAll(&scene_);
        server_.Stop();
        sock_.Shutdown();
        tern_set_log_sink(nullptr, nullptr);
        graphics_.ReleaseSceneSets();
        HudTest::TearDown();
    }
    template <class Done>
    bool PollUntil(Done done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock_.Poll(1);
            usleep(1000);
        }
        return done();
    }
    CSeaCanvas* Open()
    {
        hud_.OpenParts(1u << PARTS_SEA_CANVAS);
        return Part<CSeaCanvas>(PARTS_SEA_CANVAS);
    }
    // The messages queued since the last call, as hex.
    std::vector<std::string> Sent()
    {
        std::vector<Bytes> messages;
        if (sock_.GetBatch() && sock_.GetBatchUsed() > 0) {
            EXPECT_TRUE(testserver::UnpackRecord(sock_.GetBatch(), sock_.GetBatchUsed(), messages));
        }
        std::vector<std::string> out;
        for (size_t i = seen_; i < messages.size(); ++i) out.push_back(Hex(messages[i], true));
        seen_ = messages.size();
        return out;
    }
    // The serial of the newest queued message (bytes 2 and 3).
    int LastSerial() const
    {
        std::vector<Bytes> messages;
        testserver::UnpackRecord(sock_.GetBatch(), sock_.GetBatchUsed(), messages);
        const Bytes& m = messages.back();
        return int(SHORT(m[2] << 8 | m[3]));
    }
    // Category, subtype and the fields after the serial.
    static std::string Hex(const Bytes& m, bool skipSerial)
    {
        std::string out;
        char byte[4];
        for (size_t i = 0; i < m.size(); ++i) {
            if (skipSerial && (i == 2 || i == 3)) continue;
            snprintf(byte, sizeof byte, "%s%02X", out.empty() ? "" : " ", m[i]);
            out += byte;
        }
        return out;
    }
    static DWORD ImageOf(const COperationButton* button, int which = COperationButton::IMAGE_NORMAL)
    {
        const auto* sprite = dynamic_cast<const CSprite*>(button->GetImage(which));
        return sprite ? sprite->GetGraphicId() : 0;
    }
    static POINT On(const CSeaCanvas& canvas, DWORD id)
    {
        const COperationButton* button = canvas.FindButton(id);
        const RECT r = canvas.GetDrawLink()->LocalToScreenRect(button->GetBounds());
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void PartyOf(std::initializer_list<DWORD> ids, DWORD leaderPlace = 0)
    {
        party_.RemoveAll();
        for (DWORD id : ids) {
            CRyPartyMember member;
            member.m_dwID = id;
            member.m_dwValue = leaderPlace;
            party_.AddMember(member);
        }
    }

    // The characters read the sea's game core from a data context of the
    // test's own.
    CDataContext context_;
    charatest::FakeWorld world_;
    CGameCore sea_{new CRyCharacter(77)};
    CRyCharacter* ship_ = nullptr;
    CRySocket sock_;
    testserver::CTestGameServer server_;
    size_t seen_ = 0;
};

TEST_F(SeaCanvasTest, ModeFollowsTheOwnStateAtSea)
{
    using C = CSeaCanvas;
    const std::vector<DWORD> sails = {C::CMD_SAIL_FULL, C::CMD_SAIL_UP, C::CMD_SAIL_DOWN, C::CMD_SAIL_NONE};
    struct Case {
        const char* name;
        std::function<void()> set;
        int mode;
        // The command ids of the buttons, in building order.
        std::vector<DWORD> buttons;
    };
    auto with = [](std::vector<DWORD> head, const std::vector<DWORD>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<DWORD> sailing =
        with(with({C::CMD_FOLLOW_START}, sails), {C::CMD_ANGLE_LEFT, C::CMD_ANGLE_RIGHT});
    const std::vector<Case> cases = {
        {"on land", [this] { sea_.SetCurrentAreaKind(1); }, 0, {}},
        {"without the sea status", [this] { ship_->ClearStateFlags(CHARA_STATE_SEA_STATUS); }, 0, {}},
        {"sailing alone", [] {}, 2, sailing},
        {"sails furled", [this] { ship_->SetSailSetting(0); }, 6, with({C::CMD_FOLLOW_START}, sails)},
        {"not following its path", [this] { ship_->SetSailingState(3); }, 6, with({C::CMD_FOLLOW_START}, sails)},
        {"on a course", [this] { ship_->SetShipBit(1); }, 4, with({C::CMD_FOLLOW_START}, sails)},
        {"a party member sailing",
         [this] {
             PartyOf({5, 77});
         },
         1, sailing},
        {"a party member on a course",
         [this] {
             PartyOf({5, 77});
             ship_->SetShipBit(1);
         },
         3, with({C::CMD_FOLLOW_START}, sails)},
        {"the party leader sailing",
         [this] {
             PartyOf({77, 5});
         },
         2, sailing},
        {"stopped alone", [this] { ship_->m_values.byShipTrouble = 1; }, 0, {}},
        {"stopped in a party",
         [this] {
             PartyOf({5, 77});
             ship_->m_values.byShipTrouble = 1;
         },
         11,
         {C::CMD_FOLLOW_START}},
        {"following the leader",
         [this] {
             PartyOf({5, 77});
             ship_->m_bFollowFlag = TRUE;
         },
         10, with({C::CMD_FOLLOW_STOP}, sails)},
        {"stopped while following",
         [this] {
             PartyOf({5, 77});
             ship_->m_bFollowFlag = TRUE;
             ship_->m_values.byShipTrouble = 1;
         },
         10, with({C::CMD_FOLLOW_STOP}, sails)},
        {"a battle on 1000 pixels",
         [this] {
             scene_.seaBattle = TRUE;
             scene_.screen = RECT{0, 0, 1000, 768};
         },
         8, sails},
        {"a battle on 1024 pixels",
         [this] {
             scene_.seaBattle = TRUE;
             scene_.screen = RECT{0, 0, 1024, 768};
         },
         7, sails},
        {"out of the battle",
         [this] {
             scene_.seaBattle = TRUE;
             ship_->m_values.nDisplayValue = 1;
         },
         9,
         {}},
        {"stopped in a battle",
         [this] {
             scene_.seaBattle = TRUE;
             ship_->m_values.byShipTrouble = 1;
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        CSeaCanvas* canvas = Open();
        ASSERT_NE(canvas, nullptr);
        Step();
        EXPECT_EQ(canvas->GetMode(), c.mode);
        std::vector<DWORD> ids;
        for (POSITION pos = canvas->GetButtons().GetHeadPosition(); pos;)
            ids.push_back(canvas->GetButtons().GetNext(pos)->GetCommandId());
        EXPECT_EQ(ids, c.buttons);
        hud_.ClosePart(1u << PARTS_SEA_CANVAS);
        // Back to a lone ship sailing.
        sea_.SetCurrentAreaKind(0);
        ship_->AddStateFlags(CHARA_STATE_SEA_STATUS);
        ship_->SetSailSetting(2);
        ship_->SetSailingState(1);
        ship_->SetShipBit(0);
        ship_->m_values.byShipTrouble = 0;
        ship_->m_values.nDisplayValue = 0;
        ship_->m_bFollowFlag = FALSE;
        scene_.seaBattle = FALSE;
        scene_.screen = kScreen;
        PartyOf({});
    }
}

TEST_F(SeaCanvasTest, FollowingLocksTheSailsAndOffersTheStop)
{
    PartyOf({5, 77});
    ship_->m_bFollowFlag = TRUE;
    CSeaCanvas* canvas = Open();
    Step();
    ASSERT_EQ(canvas->GetMode(), 10);
    for (DWORD id :
         {CSeaCanvas::CMD_SAIL_FULL, CSeaCanvas::CMD_SAIL_UP, CSeaCanvas::CMD_SAIL_DOWN, CSeaCanvas::CMD_SAIL_NONE})
        EXPECT_FALSE(canvas->GetButtons().IsButtonEnabled(id)) << std::hex << id;
    const COperationButton* toggle = canvas->FindButton(CSeaCanvas::CMD_FOLLOW_STOP);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(ImageOf(toggle), 0x20003u);
    EXPECT_EQ(ImageOf(toggle, COperationButton::IMAGE_HOVER), 0x20005u);
    EXPECT_TRUE(canvas->GetButtons().IsButtonEnabled(CSeaCanvas::CMD_FOLLOW_STOP));
    // The sail keys do nothing while the buttons are disabled.
    EXPECT_EQ(hud_.SendPartCommand(PARTS_SEA_CANVAS, CSeaCanvas::COMMAND_SAIL_UP, 0), 1);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(ship_->GetSailSetting(), 2);

    // Pressed: the stop request goes out on the next frame.
    const POINT p = On(*canvas, CSeaCanvas::CMD_FOLLOW_STOP);
    EXPECT_EQ(hud_.OnLButtonDown(0, p.x, p.y), 1);
    EXPECT_EQ(hud_.OnLButtonUp(0, p.x, p.y), 1);
    Step();
    EXPECT_EQ(Sent(), std::vector<std::string>{"0A 48"});
}

TEST_F(SeaCanvasTest, SailStepsAreClampedAndTheAngleWraps)
{
    struct Case {
        const char* name;
        BOOL angle;
        int from;
        unsigned command;  // a key command, or a button id through a click
        DWORD button;
        std::string sent;  // empty: nothing goes out
    };
    const std::vector<Case> cases = {
        {"full sail from 2", FALSE, 2, CSeaCanvas::COMMAND_SAIL_FULL, 0, "0A 17 04"},
        {"no sail from 3", FALSE, 3, CSeaCanvas::COMMAND_SAIL_NONE, 0, "0A 17 00"},
        {"down from 1", FALSE, 1, CSeaCanvas::COMMAND_SAIL_DOWN, 0, "0A 17 00"},
        {"up at 4 is disabled", FALSE, 4, CSeaCanvas::COMMAND_SAIL_UP, 0, ""},
        {"full at 4 is disabled", FALSE, 4, CSeaCanvas::COMMAND_SAIL_FULL, 0, ""},
        {"down at 0 is disabled", FALSE, 0, CSeaCanvas::COMMAND_SAIL_DOWN, 0, ""},
        {"none at 0 is disabled", FALSE, 0, CSeaCanvas::COMMAND_SAIL_NONE, 0, ""},
        {"up by a click", FALSE, 1, 0, CSeaCanvas::CMD_SAIL_UP, "0A 17 02"},
        {"angle 7 right", TRUE, 7, 0, CSeaCanvas::CMD_ANGLE_RIGHT, "0A 18 00"},
        {"angle 0 left", TRUE, 0, 0, CSeaCanvas::CMD_ANGLE_LEFT, "0A 18 07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.angle)
            ship_->SetSailAngle(c.from);
        else
            ship_->SetSailSetting(c.from);
        CSeaCanvas* canvas = Open();
        Step();
        ASSERT_EQ(canvas->GetMode(), c.from == 0 && !c.angle ? 6 : 2);
        if (c.button) {
            const POINT p = On(*canvas, c.button);
            EXPECT_EQ(hud_.OnLButtonDown(0, p.x, p.y), 1);
            EXPECT_EQ(hud_.OnLButtonUp(0, p.x, p.y), 1);
        } else {
            EXPECT_EQ(hud_.SendPartCommand(PARTS_SEA_CANVAS, c.command, 0), 1);
        }
        const std::vector<std::string> sent = Sent();
        EXPECT_EQ(sent, c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent});
        if (!c.sent.empty()) {
            // The sent value shows until the answer comes.
            const int asked = std::stoi(c.sent.substr(6), nullptr, 16);
            EXPECT_EQ(c.angle ? ship_->GetSailAngle() : ship_->GetSailSetting(), asked);
            const DWORD image =
                c.angle ? canvas->GetAngleImage()->GetGraphicId() : canvas->GetLevelImage()->GetGraphicId();
            EXPECT_EQ(image, DWORD(c.angle ? 0x20022 : 0x20018) + DWORD(asked));
        }
        hud_.ClosePart(1u << PARTS_SEA_CANVAS);
        ship_->SetSailOverride(1, -1);
        ship_->SetSailAngleOverride(1, -1);
        Step(1.5f);
    }
}

TEST_F(SeaCanvasTest, OneRequestAtATimeAndAtMostOneASecond)
{
    ship_->SetSailSetting(1);
    CSeaCanvas* canvas = Open();
    Step();
    CHudAffairCues cues;

    // Two presses within a second: the first at once, the second when the
    // cooldown ends.
    hud_.SendPartCommand(PARTS_SEA_CANVAS, CSeaCanvas::COMMAND_SAIL_UP, 0);
    hud_.SendPartCommand(PARTS_SEA_CANVAS, CSeaCanvas::COMMAND_SAIL_UP, 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{"0A 17 02"});
    EXPECT_EQ(ship_->GetSailSetting(), 3);
    Step(0.5f);
    EXPECT_TRUE(Sent().empty());
    Step(0.6f);
    EXPECT_EQ(Sent(), std::vector<std::string>{"0A 17 03"});
    const int second = LastSerial();

    // An answer to another serial changes nothing; the matching one sets the
    // server's level.
    cues.SendHudPartCommand(PARTS_SEA_CANVAS, 0, second + 1, 1);
    EXPECT_EQ(ship_->GetSailOverride(1), 3);
    cues.SendHudPartCommand(PARTS_SEA_CANVAS, 0, second, 3);
    EXPECT_EQ(ship_->GetSailOverride(1), -1);
    EXPECT_EQ(ship_->GetSailSetting(), 3);
    EXPECT_EQ(canvas->GetLevelRequest().serial, -1);

    // A press, then another before the cooldown: the answer sends the second
    // at once.
    Step(1.5f);
    hud_.SendPartCommand(PARTS_SEA_CANVAS, CSeaCanvas::COMMAND_SAIL_DOWN, 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{"0A 17 02"});
    const int third = LastSerial();
    hud_.SendPartCommand(PARTS_SEA_CANVAS, CSeaCanvas::COMMAND_SAIL_DOWN, 0);
    Step(0.2f);
    EXPECT_TRUE(Sent().empty());
    cues.SendHudPartCommand(PARTS_SEA_CANVAS, 0, third, 2);
    EXPECT_EQ(Sent(), std::vector<std::string>{"0A 17 01"});

    // No answer for 10 seconds: the serial is forgotten, the sent level
    // stays, and the next press goes out at once.
    for (int i = 0; i < 9; ++i) Step(1.0f);
    EXPECT_NE(canvas->GetLevelRequest().serial, -1);
    Step(1.1f);
    EXPECT_EQ(canvas->GetLevelRequest().serial, -1);
    EXPECT_EQ(ship_->GetSailSetting(), 1);
    hud_.SendPartCommand(PARTS_SEA_CANVAS, CSeaCanvas::COMMAND_SAIL_UP, 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{"0A 17 02"});

    // The angle's answer takes its own road; a negative value only ends
    // the wait.
    const POINT p = On(*canvas, CSeaCanvas::CMD_ANGLE_RIGHT);
    hud_.OnLButtonDown(0, p.x, p.y);
    hud_.OnLButtonUp(0, p.x, p.y);
    EXPECT_EQ(Sent(), std::vector<std::string>{"0A 18 04"});
    cues.SendHudPartCommand(PARTS_SEA_CANVAS, 1, LastSerial(), -1);
    EXPECT_EQ(canvas->GetAngleRequest().serial, -1);
    EXPECT_EQ(ship_->GetSailAngle(), 3);
}

// A sail change that cannot go out (no socket, or the connection ended) shows
// as asked only until the reply time-out: the server never had it, so its
// own level and angle show again, and a new press is tried at once.
TEST_F(SeaCanvasTest, ASailChangeThatCannotGoOutIsTakenBackByTheTimeOut)
{
    struct Case {
        const char* name;
        bool withSocket;
    };
    // The ended connection last: it stays ended.
    const Case cases[] = {{"no socket", false}, {"connection ended", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ship_->SetSailSetting(2);
        ship_->SetSailAngle(3);
        std::unique_ptr<CAffairStack> bare;
        if (c.withSocket) {
            sock_.Close();
            ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
        } else {
            bare = std::make_unique<CAffairStack>(&sea_, nullptr);
            bare->SetParty(&party_);
        }
        CSeaCanvas* canvas = Open();
        Step();
        hud_.SendPartCommand(PARTS_SEA_CANVAS, CSeaCanvas::COMMAND_SAIL_UP, 0);
        const POINT p = On(*canvas, CSeaCanvas::CMD_ANGLE_RIGHT);
        hud_.OnLButtonDown(0, p.x, p.y);
        hud_.OnLButtonUp(0, p.x, p.y);
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(ship_->GetSailSetting(), 3);
        EXPECT_EQ(ship_->GetSailAngle(), 4);
        for (int i = 0; i < 9; ++i) Step(1.0f);
        EXPECT_EQ(ship_->GetSailSetting(), 3);
        Step(1.1f);
        EXPECT_EQ(ship_->GetSailSetting(), 2);
        EXPECT_EQ(ship_->GetSailAngle(), 3);
        EXPECT_EQ(ship_->GetSailOverride(1), -1);
        EXPECT_EQ(ship_->GetSailAngleOverride(1), -1);
        Step();
        EXPECT_EQ(canvas->GetLevelImage()->GetGraphicId(), 0x20018u + 2);
        EXPECT_EQ(canvas->GetAngleImage()->GetGraphicId(), 0x20022u + 3);
        // The next press is asked from the server's level, at once.
        hud_.SendPartCommand(PARTS_SEA_CANVAS, CSeaCanvas::COMMAND_SAIL_UP, 0);
        EXPECT_EQ(ship_->GetSailSetting(), 3);
        EXPECT_FLOAT_EQ(canvas->GetLevelRequest().timeout, 10.0f);
        hud_.ClosePart(1u << PARTS_SEA_CANVAS);
        ship_->SetSailOverride(1, -1);
        Step(1.5f);
    }
}

TEST_F(SeaCanvasTest, FollowPressesLeaveOneASecond)
{
    // A member whose leader sails in the current area.
    scene_.area.key = 40;
    PartyOf({5, 77}, 40);
    CSeaCanvas* canvas = Open();
    Step();
    ASSERT_EQ(canvas->GetMode(), 1);
    ASSERT_TRUE(canvas->GetButtons().IsButtonEnabled(CSeaCanvas::CMD_FOLLOW_START));
    const POINT p = On(*canvas, CSeaCanvas::CMD_FOLLOW_START);
    hud_.OnLButtonDown(0, p.x, p.y);
    hud_.OnLButtonUp(0, p.x, p.y);
    EXPECT_TRUE(Sent().empty());
    Step(0.1f);
    EXPECT_EQ(Sent(), std::vector<std::string>{"0A 47"});
    hud_.OnLButtonDown(0, p.x, p.y);
    hud_.OnLButtonUp(0, p.x, p.y);
    Step(0.5f);
    EXPECT_TRUE(Sent().empty());
    Step(0.6f);
    EXPECT_EQ(Sent(), std::vector<std::string>{"0A 47"});

    // The leader elsewhere, or a battle: no start.
    scene_.area.key = 41;
    Step();
    EXPECT_FALSE(canvas->GetButtons().IsButtonEnabled(CSeaCanvas::CMD_FOLLOW_START));
    scene_.area.key = 40;
    scene_.seaBattle = TRUE;
    scene_.screen = RECT{0, 0, 1024, 768};
    Step();
    EXPECT_EQ(canvas->GetMode(), 7);
    EXPECT_EQ(canvas->FindButton(CSeaCanvas::CMD_FOLLOW_START), nullptr);
}

TEST_F(SeaCanvasTest, CountCellsBarAndSeaState)
{
    ship_->SetShipCount(45);
    CSeaCanvas* canvas = Open();
    Step();
    ASSERT_EQ(canvas->GetMode(), 2);
    for (int i = 0; i < CSeaCanvas::kCells; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(canvas->GetCell(i), nullptr);
        EXPECT_TRUE(canvas->GetCell(i)->IsVisible());
        EXPECT_EQ(canvas->GetCell(i)->GetColour(), i <= 2 ? 0xFF00FF00u : 0xFF909090u);
        EXPECT_EQ(bool(canvas->GetCellFlash(i)->IsVisible()), i < 2);
        if (i < 2) {
            EXPECT_EQ(canvas->GetCellFlash(i)->GetColour() & 0xFFFFFFu, 0xFF0000u);
        }
    }
    EXPECT_EQ(canvas->GetBarValue(), 45);
    EXPECT_EQ(canvas->GetBarMaximum(), 120);
    // 45 of 120 over 52 pixels.
    const RECT fill = canvas->GetBarFill()->GetRect();
    EXPECT_EQ(fill.right - fill.left, 19);
    EXPECT_EQ(fill.left, 29);

    // The sea state: storms show 260, else the condition level's band.
    struct Sea {
        int weather, level;
        DWORD image;
    };
    for (const Sea& s :
         {Sea{0, 2, 256}, Sea{0, 3, 257}, Sea{1, 10, 258}, Sea{0, 11, 259}, Sea{4, 0, 260}, Sea{5, 2, 260}}) {
        ship_->SetWeatherCondition(s.weather);
        ship_->m_bySeaCondition[0] = BYTE(s.level);
        Step();
        EXPECT_EQ(canvas->GetSeaStateIcon()->GetGraphicId(), s.image) << s.weather << " " << s.level;
    }

    // A ship kind without a record: no cells and no bar.
    ship_->m_values.byShipLook[0] = 200;
    Step();
    for (int i = 0; i < CSeaCanvas::kCells; ++i) {
        EXPECT_FALSE(canvas->GetCell(i)->IsVisible());
        EXPECT_FALSE(canvas->GetCellFlash(i)->IsVisible());
    }
    EXPECT_FALSE(canvas->GetBarFill()->IsVisible());
}

TEST_F(SeaCanvasTest, AFramePressIsTakenAndTheFrameWantsTheArrow)
{
    CSeaCanvas* canvas = Open();
    Step();
    const RECT panel = canvas->GetPanelRect();
    EXPECT_EQ(panel.left, 640 - 172);
    EXPECT_EQ(panel.top, 480 - 140);
    // The right piece's centre, away from the buttons.
    const POINT frame{panel.left + 100, panel.top + 128};
    EXPECT_EQ(hud_.OnLButtonDown(0, frame.x, frame.y), 1);
    EXPECT_EQ(hud_.OnLButtonUp(0, frame.x, frame.y), 1);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(hud_.GetCursorKindAt(frame), 0);
    EXPECT_EQ(hud_.GetCursorKindAt(POINT{panel.left - 40, panel.top}), COperationManager::CURSOR_NONE);
    EXPECT_EQ(hud_.OnLButtonDown(0, panel.left - 40, panel.top), 0);
}

// The panel in real pixels on the OpenGL backend, over black.
class SeaCanvasPixelsTest : public draw2dtest::OnOpenGL<SeaCanvasTest> {};

TEST_F(SeaCanvasPixelsTest, TheFrameButtonsAndCellsAreDrawnInPlace)
{
    ship_->SetShipCount(45);
    CSeaCanvas* canvas = Open();
    d3d9test::Pixels frame;
    for (int pass = 0; pass < 3; ++pass) {
        hud_.Update(0.016f);
        ASSERT_EQ(device_.BeginFrame(), 1);
        device_.ClearWithFlags(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        restore_.UpdateAll(&device_);
        hud_.Draw(&device_);
        frame = d3d9test::ReadBackBuffer(Device());
        device_.Present();
    }
    d3d9test::KeepPng(frame, "sea_canvas");
    ASSERT_EQ(canvas->GetMode(), 2);
    ASSERT_GE(frame.width, UINT(kScreen.right));
    const RECT panel = canvas->GetPanelRect();
    auto at = [&](int x, int y) { return frame.at(UINT(panel.left + x), UINT(panel.top + y)); };
    // The frame: the right piece's centre (image 40 of the common set), its
    // bottom edge (43), the top piece's top-left corner (36) and the left
    // piece's foot (0x20021).
    EXPECT_EQ(at(100, 100), datagen::SpriteColour(0, 40));
    EXPECT_EQ(at(100, 134), datagen::SpriteColour(0, 43));
    EXPECT_EQ(at(21, 1), datagen::SpriteColour(0, 36));
    EXPECT_EQ(at(2, 74), datagen::SpriteColour(2, 0x21));
    // The full-sail button and the sail level image of level 2.
    EXPECT_EQ(at(146, 54), datagen::SpriteColour(2, 0x0F));
    EXPECT_EQ(at(146, 37), datagen::SpriteColour(2, 0x1A));
    // Count 45: cell 2 green, cell 5 grey, each over the generated cell's
    // colour (where no later image covers them: the cells are 10 pixels
    // apart, the generated images 32 wide).
    const DWORD cell = datagen::SpriteColour(2, 0x1D);
    auto tinted = [](DWORD texel, DWORD tint) {
        DWORD out = 0xFF000000u;
        for (int shift : {16, 8, 0}) out |= (((texel >> shift) & 0xFF) * ((tint >> shift) & 0xFF) / 255) << shift;
        return out;
    };
    auto near = [](DWORD a, DWORD b) {
        for (int shift : {16, 8, 0})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
        return true;
    };
    EXPECT_PRED2(near, at(52, 28), tinted(cell, 0xFF00FF00)) << std::hex << at(52, 28);
    EXPECT_PRED2(near, at(105, 28), tinted(cell, 0xFF909090)) << std::hex << at(105, 28);
    // Left of the panel: black.
    EXPECT_EQ(frame.at(UINT(panel.left - 4), UINT(panel.top + 100)), 0xFF000000u);
}

}  // namespace
