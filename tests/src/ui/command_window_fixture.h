// The facility window rig: the game window fixture (recording device, window
// manager, generated common set, recorded sounds) with a command controller
// whose requests go over a real socket on loopback to the test game server,
// a game core holding the own character and the facility's character, and a
// host that creates the command windows through a factory the test fills
// with a window family (RegisterServiceWindows and the like).
//
// Texts come from the numbered message table (a text names the message it
// was made of, see window_fixture.h's draw-list reader). A test opens a
// window through the controller's opener as the data reply does, works it
// through its commands (Settle() delivers what the window's children
// posted) and reads the requests the server received as bytes:
//
//     Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, nullptr); });
//     ASSERT_TRUE(Open(&CCommandController::OpenSelectDepositGoldWindow, 36, data));
//     auto* window = Window<CSelectDepositGoldWindow>(30019);
//     ...
//     EXPECT_EQ(Hex(TakeRequests(1)), std::vector<std::string>{"11 04 00 24 ..."});
#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "draw2d/stillcache.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "game/commands/commandwindowfactory.h"
#include "neutral_command_host.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "numbered_messages.h"
#include "text_tables.h"
#include "test_support.h"
#include "testserver.h"
#include "window_fixture.h"

namespace uitest {

// The facility's character the command runs on.
constexpr DWORD kFacilityCharacter = 0x01000002;
constexpr DWORD kOwnCharacter = 0x01000001;

// A host that creates the windows through the factory and reaches every
// target.
class CFactoryCommandHost : public CNeutralCommandHost {
public:
    CCommandWindowFactory factory;
    int ClassifyTarget(DWORD, DWORD) override { return TARGET_IN_REACH; }
    std::unique_ptr<ICommandWindow> CreateCommandWindow(const SCommandWindowInit& init) override
    {
        return factory.Create(init);
    }
};

class CommandWindowTest : public RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // Made once for the whole program; the ids every facility window of
        // the tests shows.
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {15, 18, 424, 526, 528, 529, 530, 531, 743, 745, 747, 748, 751, 756, 791, 792, 794, 796, 797, 798, 799, 800,
             801, 802, 803, 804, 805, 806, 807, 808, 903, 905, 906, 3908, 3909, 3910, 3912, 4005, 4006, 4007, 4008,
             // The quest giver's and the present windows.
             423, 457, 461, 482, 523, 524, 610, 617, 620, 625, 742, 766, 776, 777, 826, 839, 841, 1139, 3507, 3510,
             30054, 30055, 30056, 30057, 30058});
        dataContext_.SetGameMessageMap(0, messages);
        UseGeneratedStillCaches();
        core_.GetMyCharacter()->SetId(int(kOwnCharacter));
        core_.FindOrCreateCharacter(int(kFacilityCharacter));
        controller_.SetHost(&host_);
        controller_.Attach(reinterpret_cast<CMainScene*>(&sceneToken_));
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(sock_.Init());
        ASSERT_TRUE(server_.Start());
        ASSERT_EQ(sock_.Connect("127.0.0.1", server_.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(PollUntil([&] { return sock_.IsConnectedNotified() && server_.HasClient(); }));
        TakeQueuedSoundIds();
    }
    void TearDown() override
    {
        controller_.EndCommand();
        controller_.Detach(reinterpret_cast<CMainScene*>(&sceneToken_));
        windows_.DestroyAll();
        // After the windows: their buttons hold the caches' pictures.
        if (clientCore_) {
            // The core ends before the fixture's data context.
            dataContext_.SetGameCore(nullptr);
            CloseAllStillCaches();
        }
        server_.Stop();
        sock_.Shutdown();
        tern_set_log_sink(nullptr, nullptr);
        RyBaseWindowTest::TearDown();
    }

    // Fills the factory with a window family:
    //     Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, &map_); });
    template <class Register>
    void Factory(Register registerFamily)
    {
        registerFamily(host_.factory);
    }
    // The generated tree's static tables (towns with icons, nations) in the
    // game core.
    void LoadTreeTables()
    {
        const auto path =
            dir_.Write("tables.bin",
                       datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(datagen::TreeStaticTables(), {})));
        ASSERT_TRUE(core_.m_tables.LoadFile(path.string()));
    }
    // The test's game core as the running client's (the generated tables'
    // names and records) with the still caches open (their pictures drawn);
    // both undone when the test ends.
    void UseClientCore()
    {
        dataContext_.SetGameCore(&core_);
        clientCore_ = true;
        ASSERT_TRUE(OpenBaseStillCaches());
    }
    // The own character's gold.
    void SetPurse(LONG gold) { core_.GetMyCharacter()->SetMoney(gold); }

    // Opens a window as the command data reply does, on the facility's
    // character; 1 when it opened.
    using Opener = int (CCommandController::*)(const SCommandTarget&, int, std::any, CCommandController::WindowValues);
    int Open(Opener opener, int code, std::any record)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, kFacilityCharacter};
        const int opened = (controller_.*opener)(target, code, std::move(record), {});
        windows_.Update();
        return opened;
    }
    // The open window of the id as its class, null when none is.
    template <class W>
    W* Window(int id)
    {
        return dynamic_cast<W*>(controller_.FindWindow(id));
    }
    // Delivers what the windows posted to each other.
    void Settle()
    {
        windows_.Update();
        windows_.Update();
    }

    // Flushes the send batch and waits until the server holds count more
    // requests than it had; answers those new requests as bytes.
    std::vector<testsupport::Bytes> TakeRequests(std::size_t count)
    {
        const std::size_t before = taken_;
        PollUntil([&] {
            sock_.Flush();
            return server_.Messages().size() >= before + count;
        });
        std::vector<testsupport::Bytes> out(server_.Messages().begin() + std::ptrdiff_t(before),
                                            server_.Messages().end());
        taken_ = server_.Messages().size();
        return out;
    }
    // The requests still in the send batch or on their way, without waiting
    // for any: after a short poll, the count the server holds past those
    // taken.
    std::size_t PendingRequestCount()
    {
        sock_.Flush();
        for (int i = 0; i < 20; ++i) {
            sock_.Poll(1);
            usleep(1000);
        }
        return server_.Messages().size() - taken_;
    }
    static std::vector<std::string> Hex(const std::vector<testsupport::Bytes>& messages)
    {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(testsupport::ToHex(m));
        return out;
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

    testsupport::FakeClock clock_{1000};
    // The affair queue the windows' answers fill, the fixture's own: each
    // test starts with none queued.
    CAffairStack affairs_;
    CRySocket sock_;
    testserver::CTestGameServer server_;
    CGameCore core_;
    CFactoryCommandHost host_;
    CCommandController controller_{&sock_, &core_};
    char sceneToken_ = 0;
    std::size_t taken_ = 0;
    bool clientCore_ = false;
};

}  // namespace uitest
