// The mail, new-mail and event answers: the mail manager and the mail
// window, the new-mail flag and its affair, the event characters and the
// answers to the running script; and the company answers that go to the
// company windows.
#include "game/routing/servicerouting.h"

#include <filesystem>

#include "community_test_util.h"
#include "game/routing/listrouting.h"
#include "game/commands/commandwindowfactory.h"
#include "game/model/mailstore.h"
#include "game/model/mirroredlists.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/notify_event.h"
#include "net/protocol/notify_mail.h"
#include "least_command_window.h"
#include "test_support.h"

namespace {

using namespace communitytest;

struct RecordingEvents : IEventScriptAnswers {
    std::vector<std::pair<int, int>> answers;
    void OnServerAnswer(SHORT kind, LONG value) override { answers.push_back({kind, value}); }
};

class ServiceRoutingTest : public CommunityFixture {
protected:
    ServiceRoutingTest()
    {
        controller.Attach(reinterpret_cast<CMainScene*>(&sceneToken));
        SCommandWindowInit init;
        init.windowClass = "CMailWindow";
        init.windowId = 30106;
        auto window = std::make_unique<CLeastCommandWindow>(init);
        mailWindow = window.get();
        controller.RegisterWindow(std::move(window));
    }
    void Notify(int category, int subtype, void* object, int result)
    {
        routing.OnGameNotify(result == 1 ? 4 : 5, category, subtype, result, object);
    }
    char sceneToken = 0;
    CLeastCommandWindow* mailWindow = nullptr;
    CMailManager mail;
    RecordingEvents events;
    CServiceRouting routing{controller, &core, mail, events};
};

TEST_F(ServiceRoutingTest, MailAnswersReachTheManagerAndTheWindow)
{
    // The mail window loads the boxes as it opens.
    mail.Reset();
    CMailListNotifyObj inbox;
    inbox.SetSerial(4);
    inbox.SetResult(1);
    for (LONG id = 1; id <= 60; ++id) inbox.m_arrMailID.Add(CMailID(id, 0, FALSE));
    Notify(15, 2, &inbox, 1);
    EXPECT_EQ(mail.GetPendingReceived().size(), 60u);
    ASSERT_EQ(mailWindow->GetAnswers().size(), 1u);
    EXPECT_EQ(mailWindow->GetAnswers()[0].values, (std::vector<LONG>{4, 1}));
    CMailHeaderNotifyObj headers;
    headers.SetSerial(6);
    headers.SetResult(1);
    CMailHeader header;
    header.m_nMailID = 7;
    header.m_arrCharaID.Add(3);
    header.m_strSender = u"Ann";
    headers.m_arrHeader.Add(header);
    Notify(15, 5, &headers, 1);
    ASSERT_NE(mail.GetReceivedBox().FindByServerId(7), nullptr);
    // A body that is gone: the window takes 1, the manager the real result.
    CMailBodyNotifyObj body;
    body.SetSerial(5);
    body.SetResult(-2451);
    body.m_nMailID = 7;
    Notify(15, 6, &body, -2451);
    EXPECT_EQ(mailWindow->GetAnswers().back().values, (std::vector<LONG>{5, 1}));
    EXPECT_EQ(mail.GetReceivedBox().FindByServerId(7), nullptr);
    // Sent ids go to the manager only.
    CMailListNotifyObj sent;
    sent.SetResult(1);
    sent.m_arrMailID.Add(CMailID(9, 0, FALSE));
    Notify(15, 7, &sent, 1);
    ASSERT_EQ(mail.GetPendingSent().size(), 1u);
    EXPECT_EQ(mail.GetPendingSent()[0].m_nMailID, 9);
    EXPECT_EQ(mailWindow->GetAnswers().size(), 3u);
}

// A deletion whose kept copy cannot be saved (a folder stands where the saved
// box's temporary file goes) reaches the window as a failure, which it
// shows; the server's deletion still takes the mail out of the received box.
TEST_F(ServiceRoutingTest, AKeptCopyThatCannotBeSavedReachesTheWindowAsAFailure)
{
    testsupport::TempDir folder;
    core.m_strWorldName = u"Sea";
    core.m_strCharacterName = u"Kit";
    SMailSources sources;
    sources.core = &core;
    sources.mailFolder = [&](CStringA& out) {
        out = CStringA(folder.path().string().c_str());
        return TRUE;
    };
    mail.Attach(std::move(sources));
    CMailMessage kept;
    kept.m_dwServerId = 7;
    kept.m_nStatus = CMailMessage::STATUS_READ;
    kept.m_nPending = CMailMessage::PENDING_DELETE_KEEP;
    kept.m_addressees.push_back(CString(u"Ann"));
    kept.m_strSubject = u"Kept";
    mail.GetReceivedBox().Add(kept);
    ASSERT_TRUE(std::filesystem::create_directory(folder / "Sea" / "Kit_ReceiveBox.txt.tmp"));
    CMailDataNotifyObj deleted;
    deleted.SetSerial(12);
    deleted.SetResult(1);
    deleted.m_nValue = 7;
    Notify(15, 3, &deleted, 1);
    ASSERT_EQ(mailWindow->GetAnswers().size(), 1u);
    EXPECT_EQ(mailWindow->GetAnswers()[0].values, (std::vector<LONG>{12, CServiceRouting::RESULT_NOT_KEPT}));
    EXPECT_NE(mailWindow->GetAnswers()[0].result, 1);
    EXPECT_FALSE(mail.GetReceivedBox().ContainsServerId(7));
    EXPECT_TRUE(mail.GetSavedReceivedBox().ContainsServerId(7));
    EXPECT_TRUE(testsupport::ReadFileBytes(folder / "Sea" / "Kit_ReceiveBox.txt").empty());
}

TEST_F(ServiceRoutingTest, NewMailRaisesTheFlagAndItsAffair)
{
    Notify(115, 2, nullptr, 1);
    EXPECT_FALSE(mail.HasNewMail());
    Notify(115, 1, nullptr, 1);
    EXPECT_TRUE(mail.HasNewMail());
    ASSERT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(stack.GetAt(0)->m_wCode, 290);
    EXPECT_EQ(stack.GetAt(0)->m_dwCharaId, kOwn);
    mail.Reset();
    EXPECT_FALSE(mail.HasNewMail());
    mail.SetNewMail(TRUE);
    mail.Clear();
    EXPECT_FALSE(mail.HasNewMail());
}

TEST_F(ServiceRoutingTest, EventAnswers)
{
    CEventNPCNotifyObj npc;
    npc.m_nID = 900;
    npc.m_strName = u"Guide";
    npc.m_byLast = 3;
    Notify(21, 2, &npc, -1);
    EXPECT_EQ(core.FindCharacter(900), nullptr);
    Notify(21, 2, &npc, 1);
    ASSERT_NE(core.FindCharacter(900), nullptr);
    EXPECT_EQ(core.FindCharacter(900)->GetName(), CString(u"Guide"));
    EXPECT_EQ(core.FindCharacter(900)->m_nLastMotion, 3);
    Notify(21, 3, &npc, 1);
    EXPECT_EQ(core.FindCharacter(900), nullptr);
    CEventFlagNotifyObj flag;
    Notify(21, 5, &flag, 1);
    Notify(21, 12, &flag, -3);
    CEventCountNotifyObj count;
    // A count keeps its 32 bits.
    count.m_nValue = 100042;
    Notify(21, 13, &count, 1);
    Notify(21, 1, &count, 1);
    Notify(21, 21, &count, 1);
    EXPECT_EQ(events.answers,
              (std::vector<std::pair<int, int>>{{11, -1}, {11, -1}, {11, -1}, {11, -1}, {11, 0}, {3, 100042}}));
}

TEST_F(ServiceRoutingTest, CompanyMailAnswerAndMemberNotices)
{
    SMirroredLists lists{nullptr};
    CMirroredListRouting company{lists, nullptr, &controller, &core, &mail};
    CMailDataNotifyObj sent;
    sent.SetSerial(8);
    sent.SetResult(1);
    sent.m_nValue = 31;
    // Without a socket the company mail never went out: its copy stays
    // unsent when a reply comes.
    CMailMessage message;
    message.m_strSubject = u"S";
    EXPECT_LE(mail.SendCompanyMail(message), 0);
    company.OnGameNotify(4, 20, 15, 1, &sent);
    EXPECT_EQ(mail.GetSentBox().FindByLocalId(message.m_nLocalId)->m_nStatus, int(CMailMessage::STATUS_UNSENT));
    ASSERT_EQ(mailWindow->GetAnswers().size(), 1u);
    EXPECT_EQ(mailWindow->GetAnswers()[0].values, (std::vector<LONG>{31, 1}));
    // Kind 2 in a member notice is skipped; kinds 0 and 1 wait for the list.
    CCompanyMemberNameNotifyObj notice;
    notice.m_list.AddTail({5, CString(u"x"), 2});
    company.OnGameNotify(4, 117, 1, 0, &notice);
    EXPECT_TRUE(lists.members.GetElements().empty());
}

}  // namespace
