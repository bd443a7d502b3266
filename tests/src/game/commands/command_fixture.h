// The command controller's tests: a socket connected to the test game
// server, a game core with the characters and objects in sight, and a host
// that records what the controller asks of the screen and the windows.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../net/protocol/protocol_fixture.h"
#include "common/utf8.h"
#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "game/commands/commandwindowfactory.h"
#include "neutral_command_host.h"
#include "text_tables.h"
#include "least_command_window.h"
#include "game/model/battlestate.h"
#include "game/model/landbattlemembers.h"

namespace commandtest {

using testsupport::Bytes;
using testsupport::ToHex;

// Supplies what the command tests share: ids, a host that records, a window that counts its own
// end, and a fixture that ties them to one controller. The same host object serves the controller
// as host, HUD, world and community, so its record spans all four roles. A test sets the host's
// public fields first, drives the controller, then compares the recorded lists. The socket stays
// unconnected until ConnectToServer runs, so a test of sent messages has to call that first.
constexpr DWORD kOwn = 0x01000001;
constexpr DWORD kSailor = 0x01000002;
constexpr DWORD kMerchant = 0x01000003;
constexpr DWORD kDoor = 77;

class RecordingHost : public CNeutralCommandHost {
public:
    // In call order, so a test can compare a whole sequence as well as look for one entry.
    // Clearing it leaves the other lists, such as posted, menus and questions, as they were.
    std::vector<std::string> calls;
    std::map<DWORD, int> classes;  // by id; missing: 1 (within reach)
    // A change reaches the button rows at the next OnFrame, so tests call that after setting it.
    DWORD outerFlags = 0;
    SOwnMenuFacts facts;
    // The answer to CreateYesNoWindow; the question is recorded whichever value is set.
    BOOL yesNoCreated = TRUE;
    // While FALSE, a request for a window is refused with nullptr but its class name is still
    // recorded.
    BOOL windowsCreated = FALSE;
    std::vector<SYesNoQuestion> questions;
    std::vector<RECT> menus;
    std::vector<CString> lines;
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Posted> posted;
    std::vector<std::string> windows;
    // Starts off the 800 x 600 screen, so no button is hovered until a test moves it.
    POINT cursor = {-1, -1};

    void SetFrameCommandMode(BOOL on) override { calls.push_back(on ? "frame on" : "frame off"); }
    // Part 1, command 5, value 0 is recorded as "hud 1/5=0".
    void SendHudPartCommand(int part, int command, int value) override
    {
        calls.push_back("hud " + std::to_string(part) + "/" + std::to_string(command) + "=" + std::to_string(value));
    }
    void SetFleetPanelValue(int value) override { calls.push_back("fleet " + std::to_string(value)); }
    void ShowTitleWindow(int image, int text, int) override
    {
        calls.push_back("title " + std::to_string(image) + "," + std::to_string(text));
    }
    void HideTitleWindow() override { calls.push_back("title off"); }
    void DeactivateTopWindow() override { calls.push_back("deactivate"); }
    void PlaySoundEffect(int sound) override { calls.push_back("sound " + std::to_string(sound)); }
    void PlaySoundEffectEx(int sound, int, int) override { calls.push_back("soundex " + std::to_string(sound)); }
    // The first argument is ignored, so a class set for an id holds for each kind of target with
    // that id. Tests list only the exceptions: 2 is near but out of reach, 3 is gone.
    int ClassifyTarget(DWORD, DWORD id) override
    {
        const auto found = classes.find(id);
        return found == classes.end() ? TARGET_IN_REACH : found->second;
    }
    DWORD GetOuterStateFlags() override { return outerFlags; }
    // The expected button positions are worked out from this size and the image size below;
    // changing either moves them.
    RECT GetScreenRect() override { return {0, 0, 800, 600}; }
    SIZE GetButtonImageSize(int) override { return {36, 24}; }
    POINT GetCursorPosition() override { return cursor; }
    void ShowButtonTip(const void*, const RECT&, const CString& text) override
    {
        CStringA utf8;
        // CString holds UTF-16 text, while the record is made of narrow strings, so the tip is
        // converted first.
        EncodeUtf8(text.GetString(), utf8, text.GetLength());
        calls.push_back("tip " + std::string(utf8.GetString()));
    }
    void CloseButtonTip(const void*) override { calls.push_back("tip off"); }
    // Only the rectangle is kept; tests read the items from the controller's own menu.
    BOOL CreateCommandMenu(const RECT& rect, const CMenuItemExList&) override
    {
        menus.push_back(rect);
        return TRUE;
    }
    void DestroyCommandMenu() override { calls.push_back("menu off"); }
    // Recorded and not delivered, so a click posted again does not reach the controller by itself.
    void PostFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        posted.push_back({message, wParam, lParam});
    }
    SOwnMenuFacts GetOwnMenuFacts() override { return facts; }
    BOOL CreateYesNoWindow(const SYesNoQuestion& question) override
    {
        questions.push_back(question);
        return yesNoCreated;
    }
    void DestroyYesNoWindow() override { calls.push_back("yesno off"); }
    void StopLandMovement() override { calls.push_back("stop"); }
    void PostSystemMessage(int id, int) override { calls.push_back("message " + std::to_string(id)); }
    void ShowSystemLine(const CString& text) override { lines.push_back(text); }
    std::unique_ptr<ICommandWindow> CreateCommandWindow(const SCommandWindowInit& init) override;
    // The windows the factory makes when windowsCreated is set.
    CCommandWindowFactory factory;
    std::vector<int> affairs;
    std::vector<int> flows;
    void PushOwnAffair(int code) override { affairs.push_back(code); }
    void AddFlowSentence(int id) override { flows.push_back(id); }
    // Matches the whole entry: "tip" does not find "tip off".
    bool Called(const std::string& call) const
    {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

// A window that counts how often it was destroyed and freed.
struct WindowLog {
    int destroyed = 0;
    int freed = 0;
};
class TestWindow : public CNeutralCommandWindow {
public:
    TestWindow(int id, WindowLog& log) : m_id(id), m_log(log) {}
    // Counted apart from DestroyWindow, so a test can tell a window that was only dropped from one
    // that was destroyed first.
    ~TestWindow() override { ++m_log.freed; }
    int GetWindowId() const override { return m_id; }
    const char* GetWindowClassName() const override { return "CTestWindow"; }
    BOOL IsOnScreen() const override { return TRUE; }
    void DestroyWindow() override { ++m_log.destroyed; }

private:
    int m_id;
    // A reference, so the counts can be read after the window is freed; the log must outlive the
    // window.
    WindowLog& m_log;
};

// The class name is recorded before the refusal, so a test sees the attempt even without a window.
// A registered class comes from the factory, any other becomes a least window, and the caller owns
// the result.
inline std::unique_ptr<ICommandWindow> RecordingHost::CreateCommandWindow(const SCommandWindowInit& init)
{
    windows.push_back(init.windowClass);
    if (!windowsCreated) return nullptr;
    if (factory.IsRegistered(init.windowClass)) return factory.Create(init);
    return std::make_unique<CLeastCommandWindow>(init);
}

// A least window of a class registered under an id on the controller.
inline CLeastCommandWindow* OpenLeastWindow(CCommandController& controller, const char* windowClass, int id)
{
    SCommandWindowInit init;
    init.windowClass = windowClass;
    init.windowId = id;
    auto window = std::make_unique<CLeastCommandWindow>(init);
    // Taken before the move empties the unique_ptr. The controller owns the window from then on,
    // so the pointer is good only until the controller frees it, for example when another window
    // is registered under the same id.
    CLeastCommandWindow* kept = window.get();
    controller.RegisterWindow(std::move(window));
    return kept;
}

class CommandControllerTest : public prototest::LoopbackFixture {
protected:
    // The battle records the controller asks before it opens a window.
    CSeaBattleState seaBattle;
    CLandBattleMembers landBattle;
    CGameCore core;
    RecordingHost host;
    // Declared after core and host, so it is destroyed before the objects it points to.
    CCommandController controller{&sock, &core};
    char sceneToken = 0;
    // A non-null address for Attach and Detach with no scene object behind it; nothing may read
    // through it.
    CMainScene* const scene = reinterpret_cast<CMainScene*>(&sceneToken);

    void SetUp() override
    {
        LoopbackFixture::SetUp();
        core.GetMyCharacter()->SetId(int(kOwn));
        // Commands are refused for ids the core does not know, so each target the tests use is
        // created here.
        core.FindOrCreateCharacter(int(kSailor));
        core.FindOrCreateCharacter(int(kMerchant));
        core.FindOrCreateFieldObject(int(kDoor));
        controller.SetHost(&host);
        controller.SetHud(&host);
        controller.SetWorld(&host);
        controller.SetCommunity(&host);
        controller.Attach(scene);
    }
    void ConnectToServer(std::string_view script = {})
    {
        Connect(script, [&] { return sock.IsConnectedNotified(); });
    }
    // Flushes the batch and waits until the server holds count messages.
    bool ServerGets(std::size_t count)
    {
        // Compares the full number of messages held, so a test waiting for its second message
        // passes 2, not 1.
        return PollUntil([&] {
            sock.Flush();
            return server.Messages().size() >= count;
        });
    }
    // The messages queued since the last call, in hex; the batch is sent.
    std::vector<std::string> TakeSent()
    {
        std::vector<std::string> hex;
        for (const Bytes& message : Batch()) hex.push_back(ToHex(message));
        // Must follow the loop, which reads the batch while it is still queued.
        sock.Flush();
        return hex;
    }
    // Commands {id, category, image number, name} in the game core's table.
    struct Command {
        int id;
        int category;
        int image;
        std::u16string name;
    };
    // Builds the table in memory and loads it through the core's own loader. The order of values
    // must follow the schema: category, then image number. A failed ASSERT_TRUE leaves only this
    // helper, and the calling test runs on, marked as failed.
    void LoadCommands(const std::vector<Command>& commands)
    {
        std::vector<datagen::PlainRecord> records;
        for (const Command& c : commands) {
            datagen::PlainRecord r;
            r.id = std::uint32_t(c.id);
            r.name = c.name;
            r.values = {double(c.category), double(c.image)};
            records.push_back(r);
        }
        const Bytes table = datagen::MakeTable(datagen::CommandTableSchema(), records);
        CMemPack pack(table.data(), DWORD(table.size()));
        ASSERT_TRUE(core.m_commands.Load(pack));
    }
    static SCommandListNotice List(DWORD kind, DWORD id, std::initializer_list<int> commands)
    {
        SCommandListNotice notice;
        notice.target = {kind, id};
        for (int c : commands) notice.entries.push_back({c, 0});
        return notice;
    }
    // Reads the request list, not the placed row, so entries the controller adds are included: a
    // list of 5 and 7 gives 5, 7, 126.
    std::vector<int> Buttons() const
    {
        std::vector<int> ids;
        for (const auto& b : controller.GetRequestList().buttons) ids.push_back(b.nCommandId);
        return ids;
    }
};

}  // namespace commandtest
