// The mail store on a socket connected to the test game server: the box
// files as written and read back, the header fetch in batches with the
// received and sent limits, sends settled in order, deletions that keep a
// copy in the saved box file, bodies and the mark-read request, company
// mail, the address book, and the two mends (a send that never went out,
// no mail folder).
#include "game/model/mailstore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../../net/protocol/protocol_fixture.h"
#include "data/gamecore.h"
#include "game/model/mirroredlists.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/notify_friend.h"
#include "test_support.h"
#include "win32/crt_time.h"
#include "data/datacontext.h"

namespace {

using testsupport::Bytes;

// 2023-11-14 22:13:20 UTC.
constexpr LONG kTime = 1700000000;

// The box files are written in local time: the tests pin the zone to UTC.
class UtcZone {
public:
    UtcZone()
    {
        const char* tz = std::getenv("TZ");
        if (tz) saved_ = tz, had_ = true;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone()
    {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    std::string saved_;
    bool had_ = false;
};

CMailMessage Message(LONG time, int status, std::vector<const char16_t*> names, const char16_t* subject,
                     const char16_t* body)
{
    CMailMessage m;
    m.m_nTime = time;
    m.m_nStatus = status;
    for (const char16_t* n : names) m.m_addressees.push_back(CString(n));
    m.m_strSubject = subject;
    m.m_strBody = body;
    return m;
}

std::string ReadText(const std::filesystem::path& p)
{
    const Bytes bytes = testsupport::ReadFileBytes(p);
    return std::string(bytes.begin(), bytes.end());
}

// Writes one message into a fresh box file and answers the file's text.
std::string Written(const testsupport::TempDir& dir, const CMailMessage& message)
{
    const auto path = dir / "written.txt";
    std::filesystem::remove(path);
    CMailBox box;
    EXPECT_TRUE(box.Load(CString(path.string().c_str())));
    box.Add(message);
    box.Save();
    box.Clear();
    return ReadText(path);
}

// Loads a box from a file holding the text.
void LoadText(const testsupport::TempDir& dir, CMailBox& box, std::string_view text)
{
    const auto path = dir.Write("read.txt", text);
    ASSERT_TRUE(box.Load(CString(path.string().c_str())));
}

class MailBoxFileTest : public testing::Test {
protected:
    // The local ids of the messages the test makes.
    CMailLocalIds localIds;
    UtcZone zone;
    testsupport::TempDir dir;
};

TEST_F(MailBoxFileTest, MessagesAreWrittenAsTheirBlocks)
{
    struct Case {
        const char* name;
        CMailMessage message;
        std::string text;
    };
    const std::u16string longBody(130, u'b');
    const std::string cutBody(128, 'b');
    const std::vector<Case> cases = {
        {"unread", Message(kTime, 1, {u"Ann"}, u"Hi", u"Body"), "2023/11/14 22:13:20 R\r\nAnn\r\nHi\r\nBody\r\n\r\n"},
        {"unsent", Message(kTime, 2, {u"Ann", u"Bob"}, u"Hi", u"Body"),
         "2023/11/14 22:13:20 S\r\nAnn, Bob\r\nHi\r\nBody\r\n\r\n"},
        {"read", Message(kTime, 0, {u"Ann"}, u"Hi", u"Body"), "2023/11/14 22:13:20\r\nAnn\r\nHi\r\nBody\r\n\r\n"},
        {"no status", Message(kTime, -1, {u"Ann"}, u"Hi", u"Body"), "2023/11/14 22:13:20\r\nAnn\r\nHi\r\nBody\r\n\r\n"},
        {"subject and body cut before escaping", Message(kTime, 0, {u"Ann"}, u"abcdefghijk\\lmn", longBody.c_str()),
         "2023/11/14 22:13:20\r\nAnn\r\nabcdefghijk\\\\\r\n" + cutBody + "\r\n\r\n"},
        {"backslash doubled", Message(kTime, 0, {u"Ann"}, u"a\\b", u"x"),
         "2023/11/14 22:13:20\r\nAnn\r\na\\\\b\r\nx\r\n\r\n"},
        {"line breaks on one line", Message(kTime, 0, {u"Ann"}, u"s", u"1\r\n2\r3\n4"),
         "2023/11/14 22:13:20\r\nAnn\r\ns\r\n1\\n2\\n3\\n4\r\n\r\n"},
        {"no addressee ends the block", Message(kTime, 0, {}, u"s", u"b"), "2023/11/14 22:13:20\r\n\r\n"},
        {"no body ends the block", Message(kTime, 0, {u"Ann"}, u"s", u""), "2023/11/14 22:13:20\r\nAnn\r\ns\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(dir, c.message), c.text);
    }
}

TEST_F(MailBoxFileTest, FilesReadBackIntoMessages)
{
    struct Expected {
        LONG time;
        int status;
        std::vector<const char16_t*> names;
        const char16_t* subject;
        std::u16string body;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> messages;  // in box order
    };
    const std::vector<Case> cases = {
        {"lower-case marks",
         "2023/11/14 22:13:20 r\nA\ns\nb\n\n2023/11/14 22:13:21 s\nB\nt\nc\n\n",
         {{kTime, 1, {u"A"}, u"s", u"b"}, {kTime + 1, 2, {u"B"}, u"t", u"c"}}},
        {"names split at commas and blanks",
         "2023/11/14 22:13:20\r\nAnn Lee,,Bob , Cy\r\ns\r\nb\r\n\r\n",
         {{kTime, 0, {u"Ann", u"Lee", u"Bob", u"Cy"}, u"s", u"b"}}},
        {"escapes undone",
         "2023/11/14 22:13:20\nA\na\\\\b\\q\nx\\r\\ny\\rz\\nw\\\n\n",
         {{kTime, 0, {u"A"}, u"a\\b\\q", u"x\ny\nz\nw\\"}}},
        {"a message without addressees, then the next one",
         "2023/11/14 22:13:20\n\n2023/11/14 22:13:21\nB\nt\nc\n\n",
         {{kTime, 0, {}, u"", u""}, {kTime + 1, 0, {u"B"}, u"t", u"c"}}},
        {"extra lines after the body skipped",
         "2023/11/14 22:13:20\nA\ns\nb\nmore\nand more\n\n2023/11/14 22:13:21\nB\nt\nc\n",
         {{kTime, 0, {u"A"}, u"s", u"b"}, {kTime + 1, 0, {u"B"}, u"t", u"c"}}},
        {"a bad date sorts first without a time",
         "2023/11/14 22:13:20 R\nA\ns\nb\n\nyesterday R\nB\nt\nc\n\n",
         {{-1, 0, {u"B"}, u"t", u"c"}, {kTime, 1, {u"A"}, u"s", u"b"}}},
        {"long fields cut when read",
         "2023/11/14 22:13:20\nA\nabcdefghijklmnop\n" + std::string(200, 'b') + "\n",
         {{kTime, 0, {u"A"}, u"abcdefghijkl", std::u16string(128, u'b')}}},
        {"empty lines before a block", "\n\n\n2023/11/14 22:13:20\nA\ns\nb\n", {{kTime, 0, {u"A"}, u"s", u"b"}}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMailBox box;
        LoadText(dir, box, c.text);
        box.SortByTime();
        ASSERT_EQ(box.GetCount(), int(c.messages.size()));
        for (int i = 0; i < box.GetCount(); ++i) {
            const CMailMessage& got = *box.GetAt(i);
            const Expected& want = c.messages[std::size_t(i)];
            EXPECT_EQ(got.m_nTime, want.time) << i;
            EXPECT_EQ(got.m_nStatus, want.status) << i;
            CMailAddressList names;
            for (const char16_t* n : want.names) names.push_back(CString(n));
            EXPECT_EQ(got.m_addressees, names) << i;
            EXPECT_EQ(got.m_strSubject, CString(want.subject)) << i;
            EXPECT_EQ(got.m_strBody, CString(want.body.c_str())) << i;
            EXPECT_EQ(got.m_dwServerId, 0u);
        }
    }
}

TEST_F(MailBoxFileTest, TextIsInTheClientsCodePage)
{
    // U+00E9 is one byte, 0xE9, in the Western code page the tests run in.
    const std::string text = Written(dir, Message(kTime, 0, {u"Ren\u00e9"}, u"caf\u00e9", u"x"));
    EXPECT_EQ(text, "2023/11/14 22:13:20\r\nRen\xE9\r\ncaf\xE9\r\nx\r\n\r\n");
    CMailBox box;
    LoadText(dir, box, text);
    ASSERT_EQ(box.GetCount(), 1);
    EXPECT_EQ(box.GetAt(0)->m_strSubject, CString(u"caf\u00e9"));
}

// A box of count messages of one letter, and its file's text written out
// by hand, block by block.
struct SBoxText {
    std::vector<CMailMessage> messages;
    std::string text;
};
SBoxText MakeBox(char letter, int count)
{
    SBoxText box;
    for (int i = 0; i < count; ++i) {
        const std::string subject = letter + std::to_string(i);
        const std::string body = std::string(100, letter) + std::to_string(i);
        box.messages.push_back(
            Message(kTime, 0, {u"Ann"}, CString(subject.c_str()).GetString(), CString(body.c_str()).GetString()));
        box.text += "2023/11/14 22:13:20\r\nAnn\r\n" + subject + "\r\n" + body + "\r\n\r\n";
    }
    return box;
}

void Fill(CMailBox& box, const std::vector<CMailMessage>& messages)
{
    while (box.GetCount() > 0) box.RemoveAt(0);
    for (const CMailMessage& m : messages) box.Add(m);
}

// Runs the work in a child process and answers what it reported ("" when
// all went well).
std::string InChild(const std::function<std::string()>& work)
{
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const std::string report = work();
        (void)!::write(out[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n = 0; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child died: " + report;
    return report;
}

// A folder of its own in /dev/shm, removed with what it holds; an empty
// path where there is none.
class MemoryFolder {
public:
    MemoryFolder()
    {
        char name[] = "/dev/shm/ryo-mail-XXXXXX";
        if (::mkdtemp(name)) path_ = name;
    }
    ~MemoryFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A client that saves its box over and over, alternating two boxes, killed
// 200 times at random points of its saves: the file is always one whole box.
TEST_F(MailBoxFileTest, AKilledSaveLeavesTheOldOrTheNewBox)
{
    const SBoxText oldBox = MakeBox('a', 40);
    const SBoxText newBox = MakeBox('b', 60);
    // In memory where the system has such a folder: a kill does not care
    // for the disk, and saves that wait for the disk only slow the loop.
    const MemoryFolder memory;
    const std::filesystem::path folder = memory.path().empty() ? dir.path() : memory.path();
    const auto path = folder / "Kit_ReceiveBox.txt";
    const auto oldFile = folder / "old.txt";
    const auto newFile = folder / "new.txt";
    std::ofstream(path, std::ios::binary) << oldBox.text;
    std::ofstream(oldFile, std::ios::binary) << oldBox.text;
    std::ofstream(newFile, std::ios::binary) << newBox.text;
    // The clients are started and killed by a small program of their own
    // (the kills at random points from its first save on); the file is
    // looked at after each.
    std::string args[] = {RYO_MAILBOX_SAVER, path.string(), oldFile.string(), newFile.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    int toSaver[2];
    int fromSaver[2];
    ASSERT_EQ(::pipe(toSaver), 0);
    ASSERT_EQ(::pipe(fromSaver), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toSaver[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromSaver[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, toSaver[1]);
    posix_spawn_file_actions_addclose(&actions, fromSaver[0]);
    pid_t saver = 0;
    const int spawned = ::posix_spawn(&saver, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toSaver[0]);
    ::close(fromSaver[1]);
    ASSERT_EQ(spawned, 0) << argv[0];
    FILE* commands = ::fdopen(toSaver[1], "w");
    FILE* answers = ::fdopen(fromSaver[0], "r");
    ASSERT_TRUE(commands && answers);
    std::mt19937 random(20240611);
    int seen[2] = {};
    for (int kill = 0; kill < 200 && !HasFatalFailure(); ++kill) {
        std::fprintf(commands, "%u\n", std::uniform_int_distribution<unsigned>(0, 3000)(random));
        std::fflush(commands);
        char answer[32] = {};
        ASSERT_TRUE(std::fgets(answer, sizeof answer, answers)) << "the saver ended";
        ASSERT_STREQ(answer, "killed\n");
        const std::string text = ReadText(path);
        ASSERT_TRUE(text == oldBox.text || text == newBox.text)
            << "kill " << kill << " left " << text.size() << " bytes";
        ++seen[text == newBox.text ? 1 : 0];
    }
    std::fclose(commands);
    std::fclose(answers);
    int status = 0;
    ::waitpid(saver, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Which box a kill leaves is up to the moment; both are whole.
    EXPECT_EQ(seen[0] + seen[1], 200);
    // The box reads back whole, and its load takes away what the last
    // kill left of a replacement.
    CMailBox box;
    ASSERT_TRUE(box.Load(CString(path.string().c_str())));
    EXPECT_EQ(box.GetCount(), ReadText(path) == newBox.text ? 60 : 40);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

// A save on a full disk (a small file system of the test's own, mounted in a
// mount namespace of a child process) reports the failure, keeps the old
// file whole and leaves no temporary file; with room again the next save
// writes the new box.
TEST_F(MailBoxFileTest, ASaveOnAFullDiskKeepsTheOldBoxAndSaysSo)
{
    const std::filesystem::path disk = dir / "disk";
    std::filesystem::create_directories(disk);
    const SBoxText oldBox = MakeBox('a', 10);
    const SBoxText newBox = MakeBox('b', 100);
    const std::string report = InChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("skip: ") + std::strerror(errno);
        const auto path = disk / "Kit_ReceiveBox.txt";
        {
            std::ofstream file(path, std::ios::binary);
            file << oldBox.text;
            if (!file.flush()) return "the old box could not be written";
        }
        CMailBox box;
        if (!box.Load(CString(path.string().c_str())) || box.GetCount() != 10) return "the old box did not load";
        // Every page of the file system taken.
        const auto filler = disk / "filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {}
        if (fd < 0 || errno != ENOSPC) return "the disk did not fill";
        ::close(fd);
        Fill(box, newBox.messages);
        if (box.Save()) return "the save on the full disk reported success";
        if (ReadText(path) != oldBox.text) return "the old box was not kept";
        if (std::filesystem::exists(path.string() + ".tmp")) return "the temporary file was left";
        std::filesystem::remove(filler);
        if (!box.Save()) return "the save with room failed";
        if (ReadText(path) != newBox.text) return "the new box was not written";
        return "";
    });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << "no file system of the test's own: " << report;
    EXPECT_EQ(report, "");
}

// The local ids come from the counter of the newest mail manager alive: a
// fresh manager numbers its messages from 0, and when it ends the one
// before goes on where it stopped.
TEST(MailLocalIds, EachManagerNumbersItsMessagesFromZero)
{
    CMailManager client;
    const CMailMessage first, second;
    EXPECT_EQ(first.m_nLocalId, 0);
    EXPECT_EQ(second.m_nLocalId, 1);
    {
        CMailManager other;
        EXPECT_EQ(CMailMessage().m_nLocalId, 0);
    }
    CMailMessage third;
    EXPECT_EQ(third.m_nLocalId, 2);
    // Reset takes a new id too.
    third.Reset();
    EXPECT_EQ(third.m_nLocalId, 3);
}

// The manager on a connected socket; the requests it makes wait in the
// socket's send batch.
class MailManagerTest : public prototest::LoopbackFixture {
protected:
    void SetUp() override
    {
        prototest::LoopbackFixture::SetUp();
        StartAndConnect([&] { return sock.IsConnectedNotified(); });
        core.m_strWorldName = u"Sea";
        core.m_strCharacterName = u"Kit";
        Attach(true);
    }
    void Attach(bool withFolder)
    {
        SMailSources sources;
        sources.socket = &sock;
        sources.core = &core;
        sources.friends = &lists.friends;
        sources.members = &lists.members;
        if (withFolder)
            sources.mailFolder = [this](CStringA& folder) {
                folder = CStringA(dir.path().string().c_str());
                return TRUE;
            };
        else
            sources.mailFolder = [](CStringA&) { return FALSE; };
        mail.Attach(std::move(sources));
    }
    // The requests of a subtype in the send batch: their bytes after the
    // serial.
    std::vector<Bytes> Requests(int category, int subtype) const
    {
        std::vector<Bytes> out;
        for (const Bytes& m : Batch())
            if (m.size() >= 4 && m[0] == category && m[1] == subtype) out.emplace_back(m.begin() + 4, m.end());
        return out;
    }
    // The server ids of a header request.
    static std::vector<DWORD> Ids(const Bytes& fields)
    {
        std::vector<DWORD> ids;
        for (std::size_t at = 1; at + 4 <= fields.size(); at += 4)
            ids.push_back(DWORD(fields[at]) << 24 | DWORD(fields[at + 1]) << 16 | DWORD(fields[at + 2]) << 8 |
                          fields[at + 3]);
        return ids;
    }
    static CMailIDArray List(DWORD first, int count, LONG time0, BOOL unread = FALSE)
    {
        CMailIDArray list;
        for (int i = 0; i < count; ++i) list.Add(CMailID(LONG(first + DWORD(i)), time0 + i, unread));
        return list;
    }
    // Headers for every id of the pending list's first n entries.
    static CArray<CMailHeader, const CMailHeader&> Headers(const std::vector<DWORD>& ids, LONG sender = 7)
    {
        CArray<CMailHeader, const CMailHeader&> headers;
        for (DWORD id : ids) {
            CMailHeader h;
            h.m_nMailID = LONG(id);
            h.m_arrCharaID.Add(sender);
            h.m_strSender = u"Ann";
            h.m_strSubject = CString(std::to_string(id).c_str());
            headers.Add(h);
        }
        return headers;
    }
    void FillFriends(const std::vector<std::pair<LONG, const char16_t*>>& friends)
    {
        ASSERT_EQ(lists.friends.Poll(0), 0);
        CFriendIDNotifyObj ids;
        ids.SetSerial(static_cast<SHORT>(lists.friends.GetPending()));
        ids.SetResult(1);
        for (const auto& f : friends) ids.m_listID.AddTail(f.first);
        lists.friends.OnListReply(ids);
        ASSERT_EQ(lists.friends.Poll(0), 1);
        CFriendNameNotifyObj names;
        names.SetSerial(static_cast<SHORT>(lists.friends.GetPending()));
        names.SetResult(1);
        for (const auto& f : friends) names.m_list.AddTail({f.first, CString(f.second)});
        lists.friends.OnInfoReply(names);
    }
    std::filesystem::path BoxFile(const char* which) const { return dir / "Sea" / (std::string("Kit_") + which); }

    CDataContext context;
    UtcZone zone;
    testsupport::TempDir dir;
    CGameCore core;
    SMirroredLists lists{&sock};
    CMailManager mail;
};

TEST_F(MailManagerTest, ReceivedHeadersComeThirteenAtATimeAndTheBoxKeepsFifty)
{
    mail.Reset();
    mail.OnReceivedList(FALSE, List(100, 60, kTime));
    int rounds = 0;
    for (std::vector<Bytes> asked = Requests(15, 5); !asked.empty(); asked = Requests(15, 5), ++rounds) {
        const std::vector<DWORD> ids = Ids(asked.back());
        EXPECT_EQ(asked.back()[0], ids.size());
        EXPECT_EQ(ids.size(), std::min<std::size_t>(13, mail.GetPendingReceived().size()));
        ASSERT_TRUE(sock.Flush());
        mail.OnReceivedHeaders(FALSE, Headers(ids));
        ASSERT_LE(mail.GetReceivedBox().GetCount(), 50);
    }
    EXPECT_EQ(rounds, 5);  // 13 + 13 + 13 + 13 + 8
    EXPECT_TRUE(mail.GetPendingReceived().empty());
    CMailBox& box = mail.GetReceivedBox();
    ASSERT_EQ(box.GetCount(), 50);
    // The oldest ten went.
    EXPECT_EQ(box.GetAt(0)->m_dwServerId, 110u);
    EXPECT_EQ(box.GetAt(49)->m_dwServerId, 159u);
    EXPECT_EQ(box.GetAt(0)->m_nTime, kTime + 10);
    EXPECT_EQ(box.GetAt(0)->m_addressees, CMailAddressList({CString(u"Ann")}));
    EXPECT_EQ(box.GetAt(0)->m_strSubject, CString(u"110"));
}

TEST_F(MailManagerTest, ListsUpdateHeldMessagesAndDropHeadersWithoutSender)
{
    mail.Reset();
    mail.OnReceivedList(FALSE, List(1, 2, kTime, TRUE));
    CArray<CMailHeader, const CMailHeader&> headers = Headers({1});
    headers.Append(Headers({2}, 0));
    ASSERT_TRUE(sock.Flush());
    mail.OnReceivedHeaders(FALSE, headers);
    ASSERT_EQ(mail.GetReceivedBox().GetCount(), 1);
    EXPECT_TRUE(mail.GetPendingReceived().empty());
    EXPECT_TRUE(Requests(15, 5).empty());
    EXPECT_EQ(mail.GetReceivedBox().GetAt(0)->m_nStatus, int(CMailMessage::STATUS_UNREAD));
    // The held message only changes its status; nothing is asked again.
    mail.OnReceivedList(FALSE, List(1, 1, kTime + 99, FALSE));
    EXPECT_EQ(mail.GetReceivedBox().GetAt(0)->m_nStatus, int(CMailMessage::STATUS_READ));
    EXPECT_EQ(mail.GetReceivedBox().GetAt(0)->m_nTime, kTime);
    EXPECT_TRUE(mail.GetPendingReceived().empty());
    EXPECT_TRUE(Requests(15, 5).empty());
    // A failed header reply empties the pending list.
    mail.OnReceivedList(FALSE, List(5, 3, kTime));
    mail.OnReceivedHeaders(TRUE, {});
    EXPECT_TRUE(mail.GetPendingReceived().empty());
}

TEST_F(MailManagerTest, SentHeadersComeTwoAtATimeWithTheirNamesAndTheBoxKeepsTwentySettled)
{
    FillFriends({{7, u"Ann"}, {8, u"Bob"}});
    mail.Reset();
    // An unsent message at the front.
    CMailMessage unsent = Message(kTime - 100, 0, {u"Ann"}, u"u", u"b");
    const std::vector<DWORD> many(256, 7);
    ASSERT_LE(mail.SendMail(many.data(), 256, unsent), 0);
    mail.GetSentBox().GetAt(0)->m_nTime = 0;
    ASSERT_TRUE(sock.Flush());
    mail.OnSentList(FALSE, List(200, 22, kTime));
    int rounds = 0;
    for (std::vector<Bytes> asked = Requests(15, 8); !asked.empty(); asked = Requests(15, 8), ++rounds) {
        const std::vector<DWORD> ids = Ids(asked.back());
        EXPECT_LE(ids.size(), 2u);
        ASSERT_TRUE(sock.Flush());
        CArray<CMailHeader, const CMailHeader&> headers;
        for (DWORD id : ids) {
            CMailHeader h;
            h.m_nMailID = LONG(id);
            h.m_arrCharaID.Add(8);
            h.m_arrCharaID.Add(99);  // unknown: no name
            h.m_arrCharaID.Add(7);
            h.m_strSubject = u"s";
            headers.Add(h);
        }
        mail.OnSentHeaders(FALSE, headers);
    }
    EXPECT_EQ(rounds, 11);
    CMailBox& box = mail.GetSentBox();
    EXPECT_EQ(box.CountSettled(), 20);
    // The trim took the unsent one at the front too, then the oldest.
    EXPECT_EQ(box.GetCount(), 20);
    EXPECT_EQ(box.FindByLocalId(unsent.m_nLocalId), nullptr);
    EXPECT_EQ(box.GetAt(0)->m_dwServerId, 202u);
    EXPECT_EQ(box.GetAt(0)->m_addressees, CMailAddressList({CString(u"Bob"), CString(u"Ann")}));
}

TEST_F(MailManagerTest, SendRepliesSettleTheMessagesInSendOrder)
{
    mail.Reset();
    const DWORD ids[] = {7, 8};
    const CMailMessage first = Message(-1, -1, {u"Ann", u"Bob"}, u"one", u"body one");
    const CMailMessage second = Message(-1, -1, {u"Ann"}, u"two", u"body two");
    platform::SetCalendarTime(kTime);
    EXPECT_GT(mail.SendMail(ids, 2, first), 0);
    EXPECT_GT(mail.SendMail(ids, 1, second), 0);
    platform::SetCalendarTime(-1);
    const std::vector<Bytes> sent = Requests(15, 1);
    ASSERT_EQ(sent.size(), 2u);
    // Count byte, the counted ids, then subject and body.
    EXPECT_EQ(testsupport::ToHex(Bytes(sent[0].begin(), sent[0].begin() + 10)), "02 02 00 00 00 07 00 00 00 08");
    CMailBox& box = mail.GetSentBox();
    ASSERT_EQ(box.GetCount(), 2);
    EXPECT_EQ(box.FindByLocalId(first.m_nLocalId)->m_nStatus, int(CMailMessage::STATUS_UNSENT));
    EXPECT_EQ(box.FindByLocalId(first.m_nLocalId)->m_nTime, kTime);
    mail.OnSendResult(FALSE, 501);
    mail.OnSendResult(TRUE, 0);
    EXPECT_EQ(box.FindByLocalId(first.m_nLocalId)->m_nStatus, int(CMailMessage::STATUS_READ));
    EXPECT_EQ(box.FindByLocalId(first.m_nLocalId)->m_dwServerId, 501u);
    // The refused one stays unsent; sending it again replaces its copy.
    EXPECT_EQ(box.FindByLocalId(second.m_nLocalId)->m_nStatus, int(CMailMessage::STATUS_UNSENT));
    EXPECT_GT(mail.SendMail(ids, 1, second), 0);
    EXPECT_EQ(box.GetCount(), 2);
    mail.OnSendResult(FALSE, 502);
    EXPECT_EQ(box.FindByLocalId(second.m_nLocalId)->m_dwServerId, 502u);
    // A reply with nothing outgoing changes nothing.
    mail.OnSendResult(FALSE, 503);
    EXPECT_EQ(box.CountSettled(), 2);
}

TEST_F(MailManagerTest, ASendThatDidNotGoOutQueuesNothing)
{
    mail.Reset();
    std::vector<DWORD> many(256, 7);
    const DWORD one[] = {7};
    const CMailMessage refused = Message(-1, -1, {u"Ann"}, u"x", u"y");
    const CMailMessage good = Message(-1, -1, {u"Ann"}, u"z", u"w");
    // 256 addressees cannot be counted in a byte: the request is refused.
    EXPECT_LE(mail.SendMail(many.data(), 256, refused), 0);
    EXPECT_TRUE(mail.GetOutgoing().empty());
    EXPECT_GT(mail.SendMail(one, 1, good), 0);
    mail.OnSendResult(FALSE, 77);
    EXPECT_EQ(mail.GetSentBox().FindByLocalId(good.m_nLocalId)->m_dwServerId, 77u);
    EXPECT_EQ(mail.GetSentBox().FindByLocalId(refused.m_nLocalId)->m_nStatus, int(CMailMessage::STATUS_UNSENT));
    EXPECT_EQ(mail.GetSentBox().FindByLocalId(refused.m_nLocalId)->m_dwServerId, 0u);
}

TEST_F(MailManagerTest, WithoutAMailFolderTheServerBoxesKeepTheirMessages)
{
    Attach(false);
    mail.Reset();
    mail.OnReceivedList(FALSE, List(1, 1, kTime));
    mail.OnReceivedHeaders(FALSE, Headers({1}));
    ASSERT_EQ(mail.GetReceivedBox().GetCount(), 1);
    EXPECT_EQ(mail.GetSavedReceivedBox().GetCount(), 0);
    EXPECT_EQ(mail.GetReceivedBox().GetCount(), 1);
    // Keeping it deletes it on the server; no file is written anywhere.
    EXPECT_GT(mail.DeleteReceived(1, TRUE), 0);
    mail.OnReceivedDeleted(FALSE, 1);
    EXPECT_EQ(mail.GetReceivedBox().GetCount(), 0);
    EXPECT_EQ(mail.GetSavedReceivedBox().GetCount(), 1);
    EXPECT_FALSE(mail.GetSavedReceivedBox().IsFileOpen());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(MailManagerTest, ClearKeepsTheServerBoxesUntilTheNextLoad)
{
    mail.Reset();
    mail.OnReceivedList(FALSE, List(1, 1, kTime));
    mail.OnReceivedHeaders(FALSE, Headers({1}));
    mail.OnReceivedList(FALSE, List(2, 1, kTime));
    mail.SetNewMail(TRUE);
    CMailMessage* held = mail.GetReceivedBox().FindByServerId(1);
    ASSERT_NE(held, nullptr);
    mail.Clear();
    EXPECT_FALSE(mail.HasNewMail());
    EXPECT_FALSE(mail.IsLoaded());
    EXPECT_TRUE(mail.GetPendingReceived().empty());
    // A reply that comes in before the next access still finds its message.
    mail.OnReceivedBody(1, 1, CString(u"b"));
    EXPECT_EQ(held->m_strBody, CString(u"b"));
    // The next access loads again and empties the server boxes.
    EXPECT_EQ(mail.GetReceivedBox().GetCount(), 0);
    EXPECT_TRUE(mail.IsLoaded());
}

TEST_F(MailManagerTest, DeletionsKeepACopyInTheSavedBoxFile)
{
    FillFriends({{7, u"Ann"}});
    mail.Reset();
    mail.OnReceivedList(FALSE, List(1, 2, kTime, TRUE));
    mail.OnReceivedHeaders(FALSE, Headers({1, 2}));
    mail.OnSentList(FALSE, List(9, 1, kTime + 5));
    CMailHeader sentHeader;
    sentHeader.m_nMailID = 9;
    sentHeader.m_arrCharaID.Add(7);
    sentHeader.m_strSubject = u"out";
    CArray<CMailHeader, const CMailHeader&> sentHeaders;
    sentHeaders.Add(sentHeader);
    mail.OnSentHeaders(FALSE, sentHeaders);
    ASSERT_TRUE(sock.Flush());

    EXPECT_GT(mail.DeleteReceived(1, TRUE), 0);
    EXPECT_GT(mail.DeleteReceived(2, FALSE), 0);
    EXPECT_GT(mail.DeleteSent(9, TRUE), 0);
    EXPECT_EQ(mail.DeleteReceived(55, TRUE), 0);
    ASSERT_EQ(Requests(15, 3).size(), 2u);
    EXPECT_EQ(testsupport::ToHex(Requests(15, 3)[0]), "00 00 00 01");
    EXPECT_EQ(testsupport::ToHex(Requests(15, 10)[0]), "00 00 00 09");
    EXPECT_EQ(mail.GetReceivedBox().FindByServerId(1)->m_nPending, int(CMailMessage::PENDING_DELETE_KEEP));
    EXPECT_EQ(mail.GetReceivedBox().FindByServerId(2)->m_nPending, int(CMailMessage::PENDING_DELETE));
    // A failed reply keeps the message.
    mail.OnReceivedDeleted(TRUE, 1);
    EXPECT_EQ(mail.GetReceivedBox().GetCount(), 2);
    mail.OnReceivedDeleted(FALSE, 1);
    mail.OnReceivedDeleted(FALSE, 2);
    mail.OnSentDeleted(FALSE, 9);
    EXPECT_EQ(mail.GetReceivedBox().GetCount(), 0);
    EXPECT_EQ(mail.GetSentBox().GetCount(), 0);
    EXPECT_EQ(ReadText(BoxFile("ReceiveBox.txt")), "2023/11/14 22:13:20 R\r\nAnn\r\n1\r\n\r\n");
    EXPECT_EQ(ReadText(BoxFile("SendBox.txt")), "2023/11/14 22:13:25\r\nAnn\r\nout\r\n\r\n");
    // The next character's load reads the saved boxes back.
    mail.Clear();
    ASSERT_EQ(mail.GetSavedReceivedBox().GetCount(), 1);
    EXPECT_EQ(mail.GetSavedReceivedBox().GetAt(0)->m_nStatus, int(CMailMessage::STATUS_UNREAD));
    EXPECT_EQ(mail.GetSavedSentBox().GetAt(0)->m_strSubject, CString(u"out"));
}

TEST_F(MailManagerTest, BodiesFillTheirMessageAndMarkUnreadMailRead)
{
    mail.Reset();
    mail.OnReceivedList(FALSE, List(1, 3, kTime, TRUE));
    mail.OnReceivedHeaders(FALSE, Headers({1, 2, 3}));
    ASSERT_TRUE(sock.Flush());
    CMailMessage& first = *mail.GetReceivedBox().FindByServerId(1);
    EXPECT_GT(mail.RequestBody(0, first), 0);
    EXPECT_EQ(first.m_nPending, int(CMailMessage::PENDING_BODY));
    // A pending request is not sent again.
    EXPECT_EQ(mail.RequestBody(0, first), 0);
    EXPECT_EQ(Requests(15, 6).size(), 1u);
    ASSERT_TRUE(sock.Flush());
    mail.OnReceivedBody(1, 1, CString(std::u16string(140, u'x').c_str()));
    EXPECT_EQ(first.m_strBody.GetLength(), 128);
    EXPECT_EQ(first.m_nPending, 0);
    EXPECT_EQ(first.m_nStatus, int(CMailMessage::STATUS_READ));
    ASSERT_EQ(Requests(15, 4).size(), 1u);
    EXPECT_EQ(testsupport::ToHex(Requests(15, 4)[0]), "00 00 00 01");
    // Gone on the server: removed.
    mail.OnReceivedBody(CMailManager::RESULT_MAIL_GONE, 2, CString());
    EXPECT_EQ(mail.GetReceivedBox().FindByServerId(2), nullptr);
    // Another failure changes nothing.
    mail.OnReceivedBody(-1, 3, CString(u"no"));
    EXPECT_TRUE(mail.GetReceivedBox().FindByServerId(3)->m_strBody.IsEmpty());
}

TEST_F(MailManagerTest, CompanyMailGoesWithSubjectAndBody)
{
    mail.Reset();
    CMailMessage message = Message(-1, -1, {}, u"S", u"B");
    EXPECT_GT(mail.SendCompanyMail(message), 0);
    const std::vector<Bytes> sent = Requests(20, 15);
    ASSERT_EQ(sent.size(), 1u);
    const CMailMessage* copy = mail.GetSentBox().FindByLocalId(message.m_nLocalId);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_nStatus, int(CMailMessage::STATUS_UNSENT));
    EXPECT_EQ(copy->m_addressees.size(), 1u);
    mail.OnSendResult(FALSE, 40);
    EXPECT_EQ(copy->m_nStatus, int(CMailMessage::STATUS_READ));
}

TEST_F(MailManagerTest, TheAddressBookPutsFriendsFirstAndLeavesTheOwnCharacterOut)
{
    FillFriends({{7, u"Ann"}, {8, u"Bob"}});
    // Members 8 "Bob", 9 "Cy" and the player's own character 5.
    ASSERT_EQ(lists.members.Poll(0), 0);
    CCompanyMemberIDNotifyObj ids;
    ids.SetSerial(static_cast<SHORT>(lists.members.GetPending()));
    ids.SetResult(1);
    for (LONG id : {8, 9, 5}) ids.m_listID.AddTail(id);
    lists.members.OnListReply(ids);
    ASSERT_EQ(lists.members.Poll(0), 1);
    CCompanyMemberNameNotifyObj names;
    names.SetSerial(static_cast<SHORT>(lists.members.GetPending()));
    names.SetResult(1);
    names.m_list.AddTail({8, CString(u"Bob"), 0});
    names.m_list.AddTail({9, CString(u"Cy"), 0});
    names.m_list.AddTail({5, CString(u"Me"), 0});
    lists.members.OnInfoReply(names);
    CMailAddressArray book;
    book.Build(&lists.friends, &lists.members, 5);
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book[1].id, 8u);
    EXPECT_TRUE(book[1].isFriend && book[1].isCompanyMember);
    EXPECT_EQ(book[2].name, CString(u"Cy"));
    EXPECT_FALSE(book[2].isFriend);
    EXPECT_EQ(book.FindByName(CString(u"Cy"))->id, 9u);
    EXPECT_EQ(book.FindById(99), nullptr);
}

}  // namespace
