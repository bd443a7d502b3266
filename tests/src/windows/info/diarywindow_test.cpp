// The diary window opened as the own menu's diary command does: the state
// asked of the test game server (21/17), a refused answer asked again, the
// chapters and texts the state reaches from a generated diary table (by
// nation, level and flags), and the reach rule's flag numbers past the
// flag sets.
#include "windows/info/diarywindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../../game/lists/wire_message.h"
#include "../../ui/command_window_fixture.h"
#include "game/model/mailstore.h"
#include "game/routing/servicerouting.h"
#include "windows/info/infowindows.h"

namespace {

constexpr int kDiaryWindow = CDiaryWindow::WINDOW_ID;
constexpr BYTE kNation = 2;

// A record of the diary table by its fields.
CDataDiary Record(WORD nation, BYTE level, BYTE flagA, BYTE flagB, BYTE chapter)
{
    CDataDiary r;
    r.m_c = nation;
    r.m_d = level;
    r.m_e = flagA;
    r.m_f = flagB;
    r.m_g = chapter;
    return r;
}

TEST(DiaryStateTest, ReachRuleByLevelAndFlags)
{
    SDiaryState state;
    state.level = 2;
    state.flagsA[0] = 0x04;   // flag A 3
    state.flagsB[1] = 0x01;   // flag B 9
    state.flagsA[13] = 0x80;  // flag A 112, the last of the set
    struct SCase {
        BYTE level, flagA, flagB;
        bool reached;
    };
    const SCase cases[] = {
        {1, 0, 0, true},    {1, 7, 7, true},    {3, 0, 0, false},  {2, 0, 0, true},    {2, 3, 0, true},
        {2, 2, 0, false},   {2, 3, 9, true},    {2, 3, 10, false}, {2, 112, 0, true},  {2, 113, 0, false},
        {2, 120, 0, false}, {2, 255, 0, false}, {2, 0, 41, false}, {2, 0, 255, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(state.Reaches(Record(1, c.level, c.flagA, c.flagB, 1)) != 0, c.reached)
            << int(c.level) << " " << int(c.flagA) << " " << int(c.flagB);
    // Every bit set: still nothing past the sets.
    std::fill(std::begin(state.flagsA), std::end(state.flagsA), BYTE(0xFF));
    std::fill(std::begin(state.flagsB), std::end(state.flagsB), BYTE(0xFF));
    EXPECT_FALSE(state.Reaches(Record(1, 2, 120, 0, 1)));
    EXPECT_FALSE(state.Reaches(Record(1, 2, 0, 41, 1)));
    EXPECT_TRUE(state.Reaches(Record(1, 2, 112, 40, 1)));
}

class DiaryWindowTest : public uitest::CommandWindowTest {
protected:
    struct SEvents : IEventScriptAnswers {
        void OnServerAnswer(SHORT, LONG) override {}
    };
    class Sink : public ISocketNotifySink {
    public:
        IGameNotifyHandler* handler = nullptr;
        void OnSocketNotify(const SGameNotice& notice) override
        {
            if (handler && notice.category == 21) handler->OnGameNotice(notice);
        }
    };

    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const first =
            testsupport::MakeNumberedMessages({865, 866, 867, 868, 1139, 1176});
        static const CFormatMessageMap* const second =
            testsupport::MakeNumberedMessages({2003, 2020, 1003, 1005, 1007, 1010, 1012, 1014, 1020});
        CDataContext::Current().SetGameMessageMap(0, first);
        CDataContext::Current().SetGameMessageMap(1, second);
        LoadDiary();
        core_.GetMyCharacter()->SetNation(kNation);
        core_.GetMyCharacter()->SetName(CString(u"Mara"));
        Factory([&](CCommandWindowFactory& f) { RegisterInfoWindows(f, &core_, nullptr, &sock_); });
        sink_.handler = &routing_;
        sock_.SetNotifySink(&sink_);
    }
    void TearDown() override
    {
        sock_.SetNotifySink(nullptr);
        CDataContext::Current().SetGameMessageMap(1, nullptr);
        CommandWindowTest::TearDown();
    }
    // Records 1..20 in file order: the padding ones belong to nation 9.
    void LoadDiary()
    {
        std::vector<datagen::PlainRecord> diary(20);
        const auto set = [&](std::uint32_t id, double nation, double level, double flagA, double chapter) {
            diary[id - 1].values = {double(2000 + id), double(1000 + id), nation, level, flagA, 0, chapter, double(id)};
        };
        for (std::uint32_t id = 1; id <= 20; ++id) set(id, 9, 1, 0, 9);
        set(3, kNation, 1, 0, 0);     // chapter 0, reached below the level
        set(5, kNation, 0, 0, 2);     // a plain record alone in chapter 2
        set(7, 3, 1, 0, 6);           // another nation
        set(10, kNation, 0, 0, 1);    // plain, in chapter 1
        set(20, kNation, 2, 3, 1);    // chapter 1 at the level with flag A 3
        set(12, kNation, 2, 120, 4);  // flag A past the set
        set(14, kNation, 3, 0, 5);    // above the level
        auto tables = datagen::TreeStaticTables();
        const auto& schemas = datagen::StaticTableSchemas();
        for (std::size_t i = 0; i < schemas.size(); ++i)
            if (std::string(schemas[i].name) == "Diary") tables[i] = diary;
        const auto path =
            dir_.Write("diary.bin", datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(tables, {})));
        ASSERT_TRUE(core_.m_tables.LoadFile(path.string()));
    }
    CDiaryWindow* OpenDiary()
    {
        EXPECT_EQ(controller_.OpenDiaryWindow(), 1);
        windows_.Update();
        return Window<CDiaryWindow>(kDiaryWindow);
    }
    // The diary state's answer: level, flags A (all set) and flags B, each
    // block after its byte count.
    static Wire StateAnswer(unsigned serial, int result, BYTE level)
    {
        Wire w;
        w.U8(21).U8(17).U16(serial).U16(unsigned(result) & 0xFFFF).U8(level).U8(14);
        for (int i = 0; i < 14; ++i) w.U8(0xFF);
        return w.U8(2).U8(0).U8(0);
    }
    template <class Done>
    bool Push(const Wire& message, Done done)
    {
        return server_.Push({message.b}) && PollUntil(done);
    }
    static std::u16string Body(DWORD id)
    {
        const CParamString owner(u"Mara");
        return FormatGameMessage2(id, &owner);
    }

    CMailManager mail_;
    SEvents events_;
    CServiceRouting routing_{controller_, &core_, mail_, events_};
    Sink sink_;
};

TEST_F(DiaryWindowTest, StateIsAskedOnceAndFillsTheChapters)
{
    CDiaryWindow* window = OpenDiary();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetChapters().GetCount(), 0);

    // A refused answer shows 1139 and the next tick asks again.
    auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testsupport::ToHex(sent[0]).substr(0, 5), "15 11");
    ASSERT_EQ(sent[0].size(), 4u);
    EXPECT_EQ(window->GetRequestSerial(), int(unsigned(sent[0][2]) << 8 | sent[0][3]));
    ASSERT_TRUE(
        Push(StateAnswer(unsigned(sent[0][2]) << 8 | sent[0][3], -1, 2), [&] { return !window->IsRequestPending(); }));
    EXPECT_TRUE(window->IsErrorShown());
    EXPECT_FALSE(window->IsLoaded());
    windows_.Update();
    sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testsupport::ToHex(sent[0]).substr(0, 5), "15 11");

    ASSERT_TRUE(
        Push(StateAnswer(unsigned(sent[0][2]) << 8 | sent[0][3], 1, 2), [&] { return window->IsRequestDone() != 0; }));
    windows_.Update();
    ASSERT_TRUE(window->IsLoaded());
    EXPECT_EQ(PendingRequestCount(), 0u);

    // Chapters 0 and 1 only, in chapter order, the last one selected.
    CDiaryListChild& chapters = window->GetChapters();
    ASSERT_EQ(chapters.GetCount(), 2);
    EXPECT_EQ(chapters.GetCurSel(), 1);
    const auto* first = dynamic_cast<const CDiaryListItem*>(chapters.GetItemAt(0));
    const auto* second = dynamic_cast<const CDiaryListItem*>(chapters.GetItemAt(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetRecord().GetId(), 3u);
    EXPECT_EQ(second->GetRecord().GetId(), 20u);
    const auto captions = uitest::MessageIds(chapters.GetItemList());
    EXPECT_NE(std::find(captions.begin(), captions.end(), 867), captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), 866), captions.end());

    // Chapter 1: the plain record 10, then 20, an empty line between.
    const std::u16string expected = Body(1010) + u"\n\n" + Body(1020) + u"\n";
    EXPECT_EQ(std::u16string(window->GetChapterText().GetString()), expected);
    chapters.SetCurSel(0);
    window->PostCommand(CDiaryWindow::ID_CHAPTERS, CListBaseChild::CODE_SELECT, 0);
    Settle();
    EXPECT_EQ(std::u16string(window->GetChapterText().GetString()), Body(1003) + u"\n");
}

}  // namespace
