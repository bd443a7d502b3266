// The settings dialog in the running client against the test game server:
// the command menu's settings command opens the dialog itself, a changed
// game-page flag and a changed chat colour applied reach the server as
// 10/82 and 10/83, and the profile then holds the written keys.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chat_test_util.h"
#include "data/clientflags.h"
#include "facility_fixture.h"
#include "settings/options.h"
#include "win32/profile.h"
#include "windows/info/environmentdlg.h"

namespace {

int ProfileInt(const char* section, const char* key, int fallback)
{
    return static_cast<int>(GetProfileIntA(section, key, fallback));
}

class SettingsDialogAppTest : public FacilityAppTest {
protected:
    SettingsDialogAppTest() { framesWhilePolling = false; }

    // The dialog opened from the command menu, a game-page flag changed and
    // applied with OK.
    void ChangeAFlagAndApply()
    {
        Controller().OnCommandButton(34);
        Frame();
        auto* dialog = dynamic_cast<CRyEnvironmentDlg*>(Controller().FindWindow(CRyEnvironmentDlg::WINDOW_ID));
        ASSERT_NE(dialog, nullptr);
        dialog->PostCommand(CRyEnvironmentDlg::ID_GAME, 0, 0);
        Frame();
        CRyEnvironmentGameDlg& game = dialog->GetGamePage();
        game.PostCommand(40021, 0, 0);
        Frame();
        game.PostCommand(CRyEnvironmentDlgChild::ID_OK, 0, 0);
        Frame();
        Frame();
        ASSERT_TRUE(dialog->GetDlgItem(CRyEnvironmentDlg::ID_OK)->IsWindowEnabled());
        dialog->PostCommand(CRyEnvironmentDlg::ID_OK, 0, 0);
        Frame();
        Frame();
        Frame();
    }
    std::vector<std::string> ChatLines() const
    {
        std::vector<std::string> texts;
        for (const CChatLineInfo& line : GetChatLineStore().GetLines())
            texts.emplace_back(CStringA(chattest::LineText(line)).GetString());
        return texts;
    }
};

TEST_F(SettingsDialogAppTest, TheCommandMenusSettingsApplyFlagsColoursAndSaves)
{
    ConnectTo("", 0x01000002);
    if (HasFatalFailure()) return;
    GetClientFlags().SetFlags(CLIENTFLAGS_DEFAULT_FLAGS);
    // The window entry the client started with goes: applying writes it.
    WriteProfileStringA("window", "select_device", nullptr);
    Controller().OnCommandButton(34);
    Frame();
    auto* dialog = dynamic_cast<CRyEnvironmentDlg*>(Controller().FindWindow(CRyEnvironmentDlg::WINDOW_ID));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_TRUE(Controller().IsCommandActive());
    // The dialog reads the mode in use from the application's list.
    ASSERT_FALSE(app->GetDisplayModes().empty());
    EXPECT_EQ(dialog->GetRecord()[SEnvironmentSettings::MODE], app->GetCurrentDisplayModeIndex());
    // Game page: row 2 (mask 0x4000) to its second choice.
    dialog->PostCommand(CRyEnvironmentDlg::ID_GAME, 0, 0);
    Frame();
    CRyEnvironmentGameDlg& game = dialog->GetGamePage();
    ASSERT_TRUE(game.IsWindowVisible());
    game.PostCommand(40021, 0, 0);
    Frame();
    game.PostCommand(CRyEnvironmentDlgChild::ID_OK, 0, 0);
    Frame();
    Frame();
    // Chat page: kind 4 takes a colour of the chart.
    dialog->PostCommand(CRyEnvironmentDlg::ID_CHAT, 0, 0);
    Frame();
    CRyEnvironmentChatDlg& chat = dialog->GetChatPage();
    chat.GetList().SetCurSel(4);
    chat.PostCommand(CRyEnvironmentChatDlg::CHART_ID, 0, static_cast<int>(0xFF336699));
    Frame();
    chat.PostCommand(CRyEnvironmentDlgChild::ID_OK, 0, 0);
    Frame();
    Frame();
    ASSERT_TRUE(dialog->GetDlgItem(CRyEnvironmentDlg::ID_OK)->IsWindowEnabled());
    // OK applies and ends the command with its window.
    dialog->PostCommand(CRyEnvironmentDlg::ID_OK, 0, 0);
    Frame();
    EXPECT_FALSE(Controller().IsCommandActive());
    EXPECT_EQ(Controller().FindWindow(CRyEnvironmentDlg::WINDOW_ID), nullptr);
    const DWORD word = CLIENTFLAGS_DEFAULT_FLAGS | 0x4000;
    ASSERT_TRUE(PollUntil([&] { return LastOf(10, 82) != nullptr && LastOf(10, 83) != nullptr; }));
    const testserver::Bytes& flags = *LastOf(10, 82);
    EXPECT_EQ(testserver::Bytes(flags.end() - 4, flags.end()),
              (testserver::Bytes{BYTE(word >> 24), BYTE(word >> 16), BYTE(word >> 8), BYTE(word)}));
    const testserver::Bytes& colours = *LastOf(10, 83);
    ASSERT_GE(colours.size(), 52u);
    const std::size_t kind4 = colours.size() - 52 + 16;
    EXPECT_EQ(testserver::Bytes(colours.begin() + std::ptrdiff_t(kind4), colours.begin() + std::ptrdiff_t(kind4 + 4)),
              (testserver::Bytes{0xFF, 0x33, 0x66, 0x99}));
    // The profile holds the three written sections.
    const SGameSettings& requested = GetGameOptions().GetRequested();
    EXPECT_EQ(ProfileInt("render_d", "gamma", -1), requested.gamma);
    EXPECT_EQ(ProfileInt("render_d", "farclip", -1), requested.farClip);
    EXPECT_EQ(ProfileInt("sound", "bgm", -1), static_cast<int>(GetSoundOptions().GetMusicVolume()));
    EXPECT_FALSE(GetProfileStringA("window", "select_device", "").empty());
}

// A profile that cannot be written in play: applying the settings keeps
// them for the run, and the warning names the settings and the file they
// were to go to, as the system line posted for the player does (where that
// line lands in the chat is not read here yet).
// The folder is read-only where that binds (not for the superuser), or a
// file stands where the folder should be.
TEST_F(SettingsDialogAppTest, SettingsThatCannotBeSavedAreNamed)
{
    ConnectTo("", 0x01000002);
    if (HasFatalFailure()) return;
    GetClientFlags().SetFlags(CLIENTFLAGS_DEFAULT_FLAGS);
    const std::string before = platform::ProfileFileSetting();
    const std::filesystem::path locked = dir / "locked";
    std::filesystem::create_directories(locked);
    std::ofstream(locked / "RyOnline.ini") << "[window]\nselect_device=0,0,800,600,22,1\n";
    ::chmod((locked / "RyOnline.ini").c_str(), 0444);
    ::chmod(locked.c_str(), 0555);
    std::ofstream(dir / "blocked") << "a file where the folder should be";
    struct Case {
        const char* name;
        std::filesystem::path profile;
    };
    std::vector<Case> cases;
    if (::access(locked.c_str(), W_OK) != 0) cases.push_back({"a read-only folder", locked / "RyOnline.ini"});
    cases.push_back({"a file in place of the folder", dir / "blocked" / "RyOnline.ini"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetProfileFile(c.profile.string());
        GetChatLineStore().Clear();
        ChangeAFlagAndApply();
        if (HasFatalFailure()) break;
        const std::string expected = "The settings could not be saved to " + c.profile.string() + ".";
        EXPECT_TRUE(app->LogHas(expected.substr(0, expected.size() - 1))) << ::testing::PrintToString(app->logLines);
    }
    platform::SetProfileFile(before);
    ::chmod(locked.c_str(), 0755);
    ::chmod((locked / "RyOnline.ini").c_str(), 0644);
}

}  // namespace
