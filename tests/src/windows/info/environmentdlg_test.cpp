// The settings dialog opened through the command controller: the change
// test of OK and Apply, the game and chat pages, the recommended values,
// the display mode, Apply's order and saves with the requests the test game
// server receives, the graphic, ocean and sound pages, and the chat page's
// swatches in real pixels.
#include "windows/info/environmentdlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../draw2d/draw2d_fixture.h"
#include "../../ui/command_window_fixture.h"
#include "data/clientflags.h"
#include "net/protocol/detailrequests.h"
#include "scenes/mainscene.h"
#include "settings/options.h"
#include "win32/profile.h"
#include "windows/info/infowindows.h"

namespace {

// A key that was not written gives the fallback back, so the tests pass -1 or -7 to tell a missing
// key from a saved value. The cast is needed because GetProfileIntA returns an unsigned number,
// which would otherwise turn -1 into a huge value.
int ProfileInt(const char* section, const char* key, int fallback)
{
    return static_cast<int>(GetProfileIntA(section, key, fallback));
}

using S = SEnvironmentSettings;

// The texts of the dialog, its pages and the explanations.
const CFormatMessageMap* DialogMessages()
{
    // The static pointer makes the lambda run on the first call alone; later tests share that map.
    // It is never deleted, so the data context can keep pointing to it between tests.
    static const CFormatMessageMap* const messages = [] {
        std::vector<std::uint32_t> ids = {43, 45, 46,  47,  48,  49,  50,   51,   52,   53,  77,
                                          78, 79, 188, 189, 190, 191, 3302, 3342, 3346, 3347};
        for (std::uint32_t id = 54; id <= 185; ++id) ids.push_back(id);
        for (std::uint32_t id = 2235; id <= 2247; ++id) ids.push_back(id);
        for (std::uint32_t id = 26014; id <= 26074; ++id) ids.push_back(id);
        using datagen::Lit;
        using datagen::Par;
        std::vector<datagen::Message> list;
        for (std::uint32_t id : ids) {
            // Decimal digits have the same codes in char16_t, so widening them one by one is
            // enough.
            std::u16string head;
            for (char c : std::to_string(id)) head += static_cast<char16_t>(c);
            // Each text starts with its own number and then shows two integer parameters. Message
            // 46 given 800 and 600 reads "46:800/600", so a test can tell from a string both which
            // message was used and what was put into it.
            list.push_back({id, {Lit(head + u":"), Par(0, 1, u"%d"), Lit(u"/"), Par(0, 2, u"%d")}});
        }
        auto* map = new CFormatMessageMap;
        static testsupport::TempDir dir;
        const auto path =
            dir.Write("dialog_messages.bin", datagen::MakeLocalizedFile(datagen::MakeMessageTable(list, 6)));
        // An ASSERT macro returns without a value and cannot stand in a lambda that returns a
        // pointer. A failed load is therefore reported here and the map is still returned.
        EXPECT_TRUE(map->Load(path.string()));
        return map;
    }();
    return messages;
}

SDeviceSettings Mode(UINT width, UINT height, D3DFORMAT format)
{
    SDeviceSettings m;
    m.width = width;
    m.height = height;
    m.format = format;
    return m;
}

// The client's side the dialog asks, with what it was asked to do.
class CRecordingEnvironmentHost : public IEnvironmentHost {
public:
    // The position of an entry in this list is the mode index used throughout: by current, by
    // SwitchDisplayMode and by the dialog's record under S::MODE.
    std::vector<CApp3DDeviceInfo> modes;
    int current = 0;
    // The device and the scene belong to the test. The scene stays null unless a test sets one,
    // and then it must outlive the calls the dialog makes.
    C3DDevice* device = nullptr;
    CMainScene* scene = nullptr;
    // Null means that nothing is logged. A test that checks the order of steps points this and the
    // scene's log at one vector, so the calls to both objects form a single sequence.
    std::vector<std::string>* log = nullptr;
    std::vector<int> switches;

    const std::vector<CApp3DDeviceInfo>& GetDisplayModes() override { return modes; }
    int GetCurrentDisplayModeIndex() override { return current; }
    // Succeeds for whatever index it gets and makes it current, so a later question about the mode
    // in use gives the new one. The index goes into switches even without a log, which lets a test
    // prove that no switch was asked for.
    BOOL SwitchDisplayMode(int index) override
    {
        switches.push_back(index);
        Log("mode");
        current = index;
        return TRUE;
    }
    C3DDevice* GetEnvironmentDevice() override { return device; }
    CMainScene* GetEnvironmentScene() override { return scene; }
    void RedrawChatLines() override { Log("chat lines"); }
    // Besides logging the step, this writes a fixed line to the profile and passes on the result
    // of that write.
    BOOL WriteDeviceSelection() override
    {
        Log("select_device");
        return WriteProfileStringA("window", "select_device", "1,2,1024,768,22,1");
    }
    void Log(const char* what)
    {
        if (log) log->push_back(what);
    }
};

// A main scene that records the two option operations.
class CRecordingScene : public CMainScene {
public:
    std::vector<std::string>* log = nullptr;
    // Neither override calls the base class, so a scene that was never set up can take part in
    // Apply. Both return 1 as their answer.
    int OnOptionsChanged(C3DDevice*) override
    {
        if (log) log->push_back("scene options");
        return 1;
    }
    int RecreateOcean(C3DDevice*) override
    {
        if (log) log->push_back("scene ocean");
        return 1;
    }
};

// Opens the dialog through the command controller against a recording host and a test server. A
// test prepares flags or options first, opens the dialog, drives its controls, then compares the
// record, the saved profile and the received requests.
class EnvironmentDlgTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be checked
        // here before the half-built fixture is used.
        if (HasFatalFailure()) return;
        CDataContext::Current().SetGameMessageMap(0, DialogMessages());
        ASSERT_TRUE(OpenBaseStillCaches());
        requests_.Register(core_, GetClientFlags());
        env_.device = &device_;
        // Index 0 is 800 x 600 full screen, index 1 the same size in a window and index 2 is 1024
        // x 768 full screen. Index 1 is in use, so choosing 0 or 2 is a real change while choosing
        // 1 is none.
        env_.modes = {Entry(FALSE, 800, 600), Entry(TRUE, 800, 600), Entry(FALSE, 1024, 768)};
        env_.current = 1;
        // The factory receives the address of env_, so windows made by it must be gone before the
        // fixture's members are destroyed; TearDown sees to that.
        Factory([&](CCommandWindowFactory& f) { RegisterInfoWindows(f, nullptr, &env_); });
        // Loading comes before the test body, so values a test writes to Requested() afterwards
        // are not overwritten by it.
        options_.LoadSettings(device_);
    }
    void TearDown() override
    {
        // The order matters: the command ends and the windows go first, while the host, the
        // options and the still caches they may use still exist. The caches close next, and the
        // base fixture is taken down last.
        controller_.EndCommand();
        windows_.DestroyAll();
        CloseAllStillCaches();
        CommandWindowTest::TearDown();
    }
    static CApp3DDeviceInfo Entry(BOOL windowed, UINT width, UINT height)
    {
        CApp3DDeviceInfo e;
        e.windowed = windowed;
        e.mode = Mode(width, height, D3DFMT_X8R8G8B8);
        return e;
    }
    CRyEnvironmentDlg* OpenDialog()
    {
        // This function returns a pointer, so a refused opening can only be an EXPECT here;
        // callers assert that the result is not null before using it.
        EXPECT_EQ(controller_.OpenEnvironmentDlg({}, {}), 1);
        windows_.Update();
        return Window<CRyEnvironmentDlg>(CRyEnvironmentDlg::WINDOW_ID);
    }
    static bool Enabled(CDxWindow* window, int id)
    {
        // A null window or a missing control counts as not enabled. An expected false therefore
        // does not prove that the control exists.
        CDxWindow* control = window ? window->GetDlgItem(id) : nullptr;
        return control && control->IsWindowEnabled();
    }
    // Clicks a control of a window as its button does.
    void Click(CDxWindow* window, int id)
    {
        // The command goes straight to the window and passes by the control, so neither its
        // position nor its enabled state is tested. Tests check Enabled separately, and the mouse
        // test covers the positions.
        window->OnCommand(id, 0, 0);
        Settle();
    }
    // The requests of category 10 and the subtype the server received, once
    // it holds at least the given number of them (a busy machine may take
    // longer than a short poll to deliver them); with none expected, after
    // a short poll.
    std::vector<testsupport::Bytes> Requests(int subtype, std::size_t atLeast = 0)
    {
        // The filter runs anew over all messages the server has kept, and takes none away. Counts
        // therefore add up over a test: one request before and none since still gives 1. The size
        // check protects the reads of the two leading bytes.
        const auto matching = [&] {
            std::vector<testsupport::Bytes> out;
            for (const auto& m : server_.Messages())
                if (m.size() >= 2 && m[0] == 10 && m[1] == subtype) out.push_back(m);
            return out;
        };
        if (atLeast == 0)
            PendingRequestCount();
        else
            PollUntil([&] {
                // Flushing on each round pushes out data still waiting in the client's socket. If
                // the wait runs out, the shorter list is returned and the caller's size check
                // fails.
                sock_.Flush();
                return matching().size() >= atLeast;
            });
        return matching();
    }

    CGameOptions options_;
    CSoundOptions sound_;
    CSocketCoreRequests requests_{sock_};
    CRecordingEnvironmentHost env_;
};

// Merely visiting a page must not alter the record. A page that rounded or reset a value while
// filling its controls would show up here as an enabled OK or Apply.
TEST_F(EnvironmentDlgTest, PagesOpenedAndLeftUnchangedKeepOkAndApplyDisabled)
{
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->GetRecord()[S::MODE], 1);
    // Message 46 is the text for a windowed mode; a full-screen one uses 45, as the mode test
    // shows with "45:1024/768".
    EXPECT_EQ(std::u16string(dialog->GetModeText().GetString()), u"46:800/600");
    EXPECT_FALSE(Enabled(dialog, CRyEnvironmentDlg::ID_OK));
    EXPECT_FALSE(Enabled(dialog, CRyEnvironmentDlg::ID_APPLY));
    for (int button : {CRyEnvironmentDlg::ID_GAME, CRyEnvironmentDlg::ID_CHAT, CRyEnvironmentDlg::ID_SOUND,
                       CRyEnvironmentDlg::ID_GRAPHIC}) {
        SCOPED_TRACE(button);
        Click(dialog, button);
        CRyEnvironmentDlgChild* page = dialog->GetOpenPage();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsWindowVisible());
        EXPECT_FALSE(dialog->IsWindowVisible());
        EXPECT_FALSE(Enabled(page, CRyEnvironmentDlgChild::ID_OK));
        // OK of an unchanged page: nothing to take.
        Click(page, CRyEnvironmentDlgChild::ID_CANCEL);
        EXPECT_EQ(dialog->GetOpenPage(), nullptr);
        EXPECT_TRUE(dialog->IsWindowVisible());
        EXPECT_FALSE(Enabled(dialog, CRyEnvironmentDlg::ID_OK));
        EXPECT_FALSE(Enabled(dialog, CRyEnvironmentDlg::ID_APPLY));
    }
}

// The page buttons take their size from the generated faces, each in its
// own place: a press and a release of the mouse on a button's centre,
// through the window manager, open that button's page.
TEST_F(EnvironmentDlgTest, AMouseClickOnAPageButtonOpensItsPage)
{
    const std::pair<int, int> pages[] = {{CRyEnvironmentDlg::ID_GAME, 10061},
                                         {CRyEnvironmentDlg::ID_CHAT, 10062},
                                         {CRyEnvironmentDlg::ID_SOUND, 10063},
                                         {CRyEnvironmentDlg::ID_GRAPHIC, 10064}};
    for (const auto& [button, page] : pages) {
        SCOPED_TRACE(button);
        CRyEnvironmentDlg* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        CDxWindow* control = dialog->GetDlgItem(button);
        ASSERT_NE(control, nullptr);
        RECT r;
        control->GetWindowRect(&r);
        // An empty rectangle would make the computed centre meaningless, so the size is checked
        // before the mouse events are sent.
        ASSERT_GT(r.right - r.left, 0);
        ASSERT_GT(r.bottom - r.top, 0);
        const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The events carry nothing but a point, so the window manager has to find the button by
        // itself. Overlapping or misplaced buttons would open the wrong page, which the page id
        // below reveals.
        windows_.OnMouseMove(0, centre);
        windows_.OnLButtonDown(MK_LBUTTON, centre);
        windows_.OnLButtonUp(0, centre);
        Settle();
        ASSERT_NE(dialog->GetOpenPage(), nullptr);
        EXPECT_EQ(dialog->GetOpenPage()->GetId(), page);
        // Ending the command closes the dialog and its open page, so each round starts from a
        // newly opened dialog and the old pointer is not used again.
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(EnvironmentDlgTest, GamePageFlagsAndChatColoursAreSentOnceWhenApplied)
{
    // Bit 32 is set before opening so that row 0 starts on its first choice, which gives the click
    // on the second choice something to clear.
    GetClientFlags().SetFlags(CLIENTFLAGS_DEFAULT_FLAGS | 32);
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // Game page row 0 (mask 32, the first choice stores 1): the second
    // choice clears it; row 2 (mask 0x4000, by choice): the second sets it.
    Click(dialog, CRyEnvironmentDlg::ID_GAME);
    CRyEnvironmentGameDlg& game = dialog->GetGamePage();
    auto* first = dynamic_cast<CDxButton*>(game.GetDlgItem(40000));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCheck(), 1);
    // Control ids here follow 40000 + 10 x row + choice: 40001 is the second choice of row 0 and
    // 40021 the second choice of row 2.
    Click(&game, 40001);
    Click(&game, 40021);
    // The click changes the page's own copy. The dialog's record takes it over with the page's OK,
    // which is why Apply is checked after that.
    EXPECT_EQ(game.GetCopy()[S::FLAGS + 0], 0);
    EXPECT_EQ(game.GetCopy()[S::FLAGS + 2], 1);
    EXPECT_EQ(first->GetCheck(), 0);
    ASSERT_TRUE(Enabled(&game, CRyEnvironmentDlgChild::ID_OK));
    Click(&game, CRyEnvironmentDlgChild::ID_OK);
    EXPECT_TRUE(Enabled(dialog, CRyEnvironmentDlg::ID_APPLY));
    // Chat page: kind 1 from the chart, kind 3 back to its default (0).
    GetClientFlags().SetChatColour(3, 0xFF112233);
    Click(dialog, CRyEnvironmentDlg::ID_CHAT);
    CRyEnvironmentChatDlg& chat = dialog->GetChatPage();
    chat.GetList().SetCurSel(1);
    // The chart reports its colour as an int command parameter. The cast makes 0xFF204060 negative
    // but keeps its bits, and the colour goes to the row selected just before.
    chat.OnCommand(CRyEnvironmentChatDlg::CHART_ID, 0, static_cast<int>(0xFF204060));
    chat.GetList().SetCurSel(3);
    Click(&chat, CRyEnvironmentChatDlg::ID_DEFAULT_ONE);
    auto* row3 = dynamic_cast<CListChatColorItem*>(chat.GetList().GetItemAt(3));
    ASSERT_NE(row3, nullptr);
    // A stored colour of 0 means the default: the row still shows the kind's real default colour,
    // while the request below carries the zero.
    EXPECT_EQ(row3->GetShownColour(), 0xFF10C870u);  // kind 3's default
    Click(&chat, CRyEnvironmentDlgChild::ID_OK);
    // Apply: 10/82 with the new word, 10/83 with the 13 colours (kind 3 as
    // four zero bytes), each most significant byte first.
    Click(dialog, CRyEnvironmentDlg::ID_APPLY);
    // Bit 32 was cleared and 0x4000 set. The comparison relies on the default flags not containing
    // bit 32 themselves.
    const DWORD word = (CLIENTFLAGS_DEFAULT_FLAGS | 0x4000);
    EXPECT_EQ(GetClientFlags().GetFlags(), word);
    const auto flags = Requests(82, 1);
    ASSERT_EQ(flags.size(), 1u);
    const testsupport::Bytes wordBytes{BYTE(word >> 24), BYTE(word >> 16), BYTE(word >> 8), BYTE(word)};
    // Taking the last four bytes keeps the check independent of how long the request's header is.
    EXPECT_EQ(testsupport::Bytes(flags[0].end() - 4, flags[0].end()), wordBytes);
    const auto colours = Requests(83, 1);
    ASSERT_EQ(colours.size(), 1u);
    const testsupport::Bytes& c = colours[0];
    ASSERT_GE(c.size(), 4u + 13u * 4u);
    // 13 colours of 4 bytes make 52, so kind n starts at base + 4 x n: kind 1 at base + 4 and kind
    // 3 at base + 12.
    const std::size_t base = c.size() - std::size_t{52};  // the colours end the request
    EXPECT_EQ(testsupport::Bytes(c.begin() + std::ptrdiff_t(base + 4), c.begin() + std::ptrdiff_t(base + 8)),
              (testsupport::Bytes{0xFF, 0x20, 0x40, 0x60}));
    EXPECT_EQ(testsupport::Bytes(c.begin() + std::ptrdiff_t(base + 12), c.begin() + std::ptrdiff_t(base + 16)),
              (testsupport::Bytes{0, 0, 0, 0}));
    // After Apply the applied values are the ones later changes are measured against, so nothing
    // is left to apply.
    EXPECT_FALSE(Enabled(dialog, CRyEnvironmentDlg::ID_APPLY));
    // A second Apply sends nothing.
    Click(dialog, CRyEnvironmentDlg::ID_APPLY);
    EXPECT_EQ(Requests(82).size(), 1u);
    EXPECT_EQ(Requests(83).size(), 1u);
}

TEST_F(EnvironmentDlgTest, RecommendedValuesKeepTheShootingRange)
{
    SGameSettings& r = options_.Requested();
    // The starting values differ from the expected ones where it counts: gamma goes from 150 to
    // 100 and the ocean preset from 0 to 3, while shooting range 2 must survive.
    r.shootRange = 2;
    r.farClip = 1;
    r.gamma = 150;
    r.oceanPreset = 0;
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, CRyEnvironmentDlg::ID_RECOMMENDED);
    // The recommendation depends on the device, so the expected far clip and wave are asked for
    // rather than written as constants.
    SGameSettings recommended;
    options_.GetRecommended(device_, recommended);
    const S& record = dialog->GetRecord();
    EXPECT_EQ(record[S::SHOOT_RANGE], 2);
    EXPECT_EQ(record[S::FAR_CLIP], recommended.farClip);
    EXPECT_EQ(record[S::GAMMA], 100);
    EXPECT_EQ(record[S::OCEAN_PRESET], 3);
    EXPECT_EQ(record[S::OCEAN + 2], recommended.oceanWave);
    EXPECT_TRUE(Enabled(dialog, CRyEnvironmentDlg::ID_APPLY));
}

TEST_F(EnvironmentDlgTest, TheModeInUseIsNotSwitchedAgainAndAnotherIs)
{
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, CRyEnvironmentDlg::ID_DROP);
    ASSERT_TRUE(dialog->GetDropList().HasParentOrChild());
    EXPECT_EQ(dialog->GetDropList().GetCount(), 3);
    // While the list is open the dialog is disabled; a choice closes the list and enables the
    // dialog again.
    EXPECT_FALSE(dialog->IsWindowEnabled());
    dialog->OnCommand(CRyEnvironmentDlg::DROP_ID, CRyComboBox::CODE_CHOOSE, 1);
    EXPECT_FALSE(dialog->GetDropList().HasParentOrChild());
    EXPECT_TRUE(dialog->IsWindowEnabled());
    // Apply is called directly, so it runs even though the chosen mode equals the one in use. It
    // must itself notice that there is nothing to switch.
    dialog->Apply();
    EXPECT_TRUE(env_.switches.empty());
    Click(dialog, CRyEnvironmentDlg::ID_DROP);
    dialog->OnCommand(CRyEnvironmentDlg::DROP_ID, CRyComboBox::CODE_CHOOSE, 2);
    EXPECT_EQ(std::u16string(dialog->GetModeText().GetString()), u"45:1024/768");
    EXPECT_TRUE(Enabled(dialog, CRyEnvironmentDlg::ID_APPLY));
    dialog->Apply();
    // A single entry also proves that the earlier Apply added none.
    EXPECT_EQ(env_.switches, std::vector<int>{2});
    EXPECT_EQ(dialog->GetRecord()[S::MODE], 2);
}

TEST_F(EnvironmentDlgTest, ApplyRunsItsStepsInOrderAndSavesAllButTheStartupSection)
{
    std::vector<std::string> log;
    CRecordingScene scene;
    scene.log = &log;
    env_.log = &log;
    env_.scene = &scene;
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // Writing to the record directly skips the pages, so one Apply meets changes of several kinds
    // at once. Mode 0 differs from the current index 1, which makes the switch part of the
    // sequence.
    S& record = dialog->Record();
    record[S::MODE] = 0;
    record[S::COLOURS + 5] = static_cast<int>(0xFF010203);
    record[S::MUSIC_VOLUME] = 7;
    record[S::MUSIC_MUTE] = 1;
    record[S::GAMMA] = 200;
    record[S::FAR_CLIP] = 2;
    record[S::OCEAN_PRESET] = 1;
    dialog->Apply();
    EXPECT_EQ(log, (std::vector<std::string>{"mode", "chat lines", "scene options", "scene ocean", "select_device"}));
    EXPECT_EQ(sound_.GetMusicVolume(), 7u);
    EXPECT_EQ(options_.GetEffective().gamma, 200);
    EXPECT_EQ(options_.GetEffective().farClip, 2);
    // Preset 1 takes its row.
    EXPECT_EQ(dialog->GetRecord()[S::OCEAN + 1], 2);
    EXPECT_EQ(ProfileInt("sound", "bgm", -1), 7);
    EXPECT_EQ(ProfileInt("sound", "bgm_mute", -1), 1);
    EXPECT_EQ(ProfileInt("render_d", "gamma", -1), 200);
    EXPECT_EQ(ProfileInt("render_d", "farclip", -1), 2);
    EXPECT_EQ(ProfileInt("render_d", "ocean_set", -1), 1);
    // The preset's number is saved, but the shoal value is not: the fallback -1 comes back.
    EXPECT_EQ(ProfileInt("render_d", "ocean_shoal", -1), -1);
    // Getting -7 back means the key is absent. These startup settings must stay unwritten by
    // Apply.
    for (const char* key : {"antialias", "sync", "bbc", "2dtex", "3dtexsize", "maxlod"})
        EXPECT_EQ(ProfileInt("render_s", key, -7), -7) << key;
}

TEST_F(EnvironmentDlgTest, GraphicPageBarsPresetsAndTheOceanPage)
{
    SGameSettings& r = options_.Requested();
    r.modelTexture = 100;
    r.farClip = 5;
    r.oceanPreset = 1;
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, CRyEnvironmentDlg::ID_GRAPHIC);
    CRyEnvironmentGraphicDlg& page = dialog->GetGraphicPage();
    // Presets 0 to 2 disable the custom-ocean button, 3 enables it.
    for (int preset = 0; preset < 4; ++preset) {
        Click(&page, 40000 + preset);
        // The loop ends on preset 3, which leaves the custom-ocean button enabled for the steps
        // further down.
        EXPECT_EQ(Enabled(&page, CRyEnvironmentGraphicDlg::ID_OCEAN), preset == 3) << preset;
    }
    // Model texture level 100 at bar position 90; position 0 gives 10.
    EXPECT_EQ(page.GetBar(1).GetPos(), 90);
    // Moving the bar and telling the page are separate steps: OnHScroll with the bar's id makes
    // the page read the new position. The level is the position plus 10, so 0 becomes 10.
    page.GetBar(1).SetScrollPos(0);
    page.OnHScroll(CRyEnvironmentGraphicDlg::FIRST_BAR + 1);
    EXPECT_EQ(page.GetCopy()[S::MODEL_TEXTURE], 10);
    // Far clip 5 shows 500, 0 shows 250.
    EXPECT_EQ(std::u16string(page.GetBarText(0).GetString()), u"500");
    page.GetBar(0).SetScrollPos(0);
    page.OnHScroll(CRyEnvironmentGraphicDlg::FIRST_BAR);
    EXPECT_EQ(std::u16string(page.GetBarText(0).GetString()), u"250");
    // The ocean page: Cancel keeps the graphic page's copy, OK takes its own.
    const int wave = page.GetCopy()[S::OCEAN + 2];
    Click(&page, CRyEnvironmentGraphicDlg::ID_OCEAN);
    CRyEnvironmentOceanDlg& ocean = page.GetOceanPage();
    ASSERT_TRUE(ocean.IsWindowVisible());
    EXPECT_FALSE(page.IsWindowVisible());
    EXPECT_FALSE(Enabled(&ocean, CRyEnvironmentOceanDlg::ID_OK));
    ocean.OpenDropList(2);
    // The next value modulo 4 stays within 0 to 3 and always differs from the current one; 3 wraps
    // to 0. OK must therefore become enabled.
    ocean.OnCommand(CRyEnvironmentOceanDlg::DROP_ID, CRyComboBox::CODE_CHOOSE, (wave + 1) % 4);
    EXPECT_TRUE(Enabled(&ocean, CRyEnvironmentOceanDlg::ID_OK));
    Click(&ocean, CRyEnvironmentOceanDlg::ID_CANCEL);
    EXPECT_FALSE(ocean.HasParentOrChild());
    EXPECT_TRUE(page.IsWindowVisible());
    // The choice lived in the ocean page's own copy, so Cancel drops it. The second pass makes the
    // same choice and keeps it with OK.
    EXPECT_EQ(page.GetCopy()[S::OCEAN + 2], wave);
    Click(&page, CRyEnvironmentGraphicDlg::ID_OCEAN);
    ocean.OpenDropList(2);
    ocean.OnCommand(CRyEnvironmentOceanDlg::DROP_ID, CRyComboBox::CODE_CHOOSE, (wave + 1) % 4);
    Click(&ocean, CRyEnvironmentOceanDlg::ID_OK);
    EXPECT_EQ(page.GetCopy()[S::OCEAN + 2], (wave + 1) % 4);
    EXPECT_TRUE(Enabled(&page, CRyEnvironmentDlgChild::ID_OK));
}

TEST_F(EnvironmentDlgTest, WithoutASoundDeviceTheSoundPageShowsItsNotices)
{
    // Both parts are switched off before the dialog opens, because the page then leaves out the
    // bar and the mute button instead of disabling them.
    sound_.SetMusicAvailable(FALSE);
    sound_.SetEffectsAvailable(FALSE);
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, CRyEnvironmentDlg::ID_SOUND);
    CRyEnvironmentSoundDlg& page = dialog->GetSoundPage();
    const CRyDrawLink* list = page.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    EXPECT_TRUE(uitest::ShowsMessage(list, 77));
    EXPECT_TRUE(uitest::ShowsMessage(list, 78));
    EXPECT_FALSE(page.GetMusicBar().HasParentOrChild());
    EXPECT_EQ(page.GetDlgItem(CRyEnvironmentSoundDlg::ID_MUSIC_MUTE), nullptr);
    EXPECT_FALSE(Enabled(&page, CRyEnvironmentDlgChild::ID_OK));
}

TEST_F(EnvironmentDlgTest, WithASoundDeviceTheBarsAndMutesEditTheCopy)
{
    sound_.SetMusicVolume(13);
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, CRyEnvironmentDlg::ID_SOUND);
    CRyEnvironmentSoundDlg& page = dialog->GetSoundPage();
    ASSERT_TRUE(page.GetMusicBar().HasParentOrChild());
    // Volume and bar position are the same number, unlike the model texture bar with its offset of
    // 10.
    EXPECT_EQ(page.GetMusicBar().GetPos(), 13);
    page.GetMusicBar().SetScrollPos(20);
    page.OnHScroll(CRyEnvironmentSoundDlg::MUSIC_BAR);
    Click(&page, CRyEnvironmentSoundDlg::ID_EFFECTS_MUTE);
    EXPECT_EQ(page.GetCopy()[S::MUSIC_VOLUME], 20);
    EXPECT_EQ(page.GetCopy()[S::EFFECTS_MUTE], 1);
    ASSERT_TRUE(Enabled(&page, CRyEnvironmentDlgChild::ID_OK));
    Click(&page, CRyEnvironmentDlgChild::ID_OK);
    // The record is read after the page's OK; until then the new volume and mute are in the page's
    // copy.
    EXPECT_EQ(dialog->GetRecord()[S::MUSIC_VOLUME], 20);
    EXPECT_EQ(dialog->GetRecord()[S::EFFECTS_MUTE], 1);
}

// A device without pixel shader 2.0.
class EnvironmentDlgShader14Test : public EnvironmentDlgTest {
protected:
    // Replaces the device profile of the base fixture, so the inherited set-up and helpers run
    // unchanged on the weaker device.
    d3d9sim::DeviceProfile Profile() const override { return d3d9sim::DeviceProfile::Shader14(); }
};

TEST_F(EnvironmentDlgShader14Test, TheStatisticalOceanIsGreyedAndItsExplanationWarns)
{
    // Preset 3 is the one that enables the custom-ocean button, so the page can be reached as a
    // user would reach it.
    options_.Requested().oceanPreset = 3;
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, CRyEnvironmentDlg::ID_GRAPHIC);
    CRyEnvironmentGraphicDlg& page = dialog->GetGraphicPage();
    Click(&page, CRyEnvironmentGraphicDlg::ID_OCEAN);
    CRyEnvironmentOceanDlg& ocean = page.GetOceanPage();
    ocean.OpenDropList(0);
    // The count is asserted first because items 1 and 2 are dereferenced next. Just the last
    // choice is greyed; the one before it stays available.
    ASSERT_EQ(ocean.GetDropList().GetCount(), 3);
    EXPECT_TRUE(ocean.GetDropList().GetItem(1)->enabled);
    EXPECT_FALSE(ocean.GetDropList().GetItem(2)->enabled);
    const std::u16string text = options_.GetOptionExplanation(device_, 14).GetString();
    EXPECT_NE(text.find(u"26024:"), std::u16string::npos);
    // The leading line break checks that the warning follows the explanation on a line of its own.
    EXPECT_NE(text.find(u"\n26073:"), std::u16string::npos);
    // The gamma explanation has no warning on a device with full-screen gamma.
    EXPECT_EQ(std::u16string(options_.GetOptionExplanation(device_, 32).GetString()).find(u"79:"),
              std::u16string::npos);
}

// Real pixels: the chat page's swatches on the OpenGL backend.
class EnvironmentDlgPixelsTest : public draw2dtest::OnOpenGL<EnvironmentDlgTest> {};

TEST_F(EnvironmentDlgPixelsTest, TheChatSwatchShowsTheDefaultThenTheChosenColour)
{
    CRyEnvironmentDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, CRyEnvironmentDlg::ID_CHAT);
    CRyEnvironmentChatDlg& chat = dialog->GetChatPage();
    // Samples one pixel 8 to the right and 8 below the corner of row 1. A missing row gives 0,
    // which cannot equal the opaque colours compared here, so it fails the test instead of reading
    // outside the frame.
    const auto swatch = [&](const d3d9test::Pixels& frame) {
        RECT r{};
        CSelectListItem* row = chat.GetList().GetItemAt(1);
        if (!row || !row->GetScreenRect(&r)) return DWORD(0);
        return DWORD(frame.at(UINT(r.left + 8), UINT(r.top + 8)));
    };
    windows_.Update();
    const d3d9test::Pixels before = DrawWindowFrames(2, "settings_chat_swatch_default");
    EXPECT_EQ(swatch(before), 0xFFD480FFu);
    // A click on a cell of the chart picks its colour for the selected kind.
    chat.GetList().SetCurSel(1);
    D3DCOLOR picked = 0;
    ASSERT_TRUE(CColorChartWindow::ColourAt(POINT{35, 55}, &picked));
    // If the chart had the default colour at this point, the second picture would prove nothing.
    ASSERT_NE(picked, 0xFFD480FFu);
    // The click uses the same chart point as ColourAt above, so the colour stored for kind 1 must
    // match the picked one exactly.
    chat.GetChart().OnLButtonDown(0, POINT{35, 55});
    Settle();
    EXPECT_EQ(static_cast<D3DCOLOR>(chat.GetCopy()[S::COLOURS + 1]), picked);
    const d3d9test::Pixels after = DrawWindowFrames(2, "settings_chat_swatch_chosen");
    EXPECT_EQ(swatch(after), DWORD(picked));
}

}  // namespace
