// The registry of the game notification handlers by category, and a
// handler's receive table: a category added the way a new server message
// is, its notices raised through the game socket and handed on by the
// registry to the function that takes each message's own class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/protocol/gamenotify.h"
#include "net/protocol/rysocket.h"

namespace {

class Handler : public IGameNotifyHandler {
public:
    void OnGameNotice(const SGameNotice&) override {}
};

TEST(GameNotifyRegistry, OneHandlerPerCategoryReplacedAndRemoved)
{
    CGameNotifyHandlers handlers;
    Handler a;
    Handler b;
    EXPECT_EQ(handlers.Register(101, &a), nullptr);
    EXPECT_EQ(handlers.Find(101), &a);
    EXPECT_EQ(handlers.Find(100), nullptr);
    EXPECT_EQ(handlers.Register(101, &b), &a);
    EXPECT_EQ(handlers.Find(101), &b);
    EXPECT_EQ(handlers.Register(101, nullptr), &b);
    EXPECT_EQ(handlers.Find(101), nullptr);

    for (int outside : {-1, 256, 100000}) {
        EXPECT_EQ(handlers.Register(outside, &a), nullptr) << outside;
        EXPECT_EQ(handlers.Find(outside), nullptr) << outside;
    }
}

TEST(GameNotifyRegistry, ARegistrationLastsAsLongAsItsHandlerAndLeavesATakeOverAlone)
{
    CGameNotifyHandlers handlers;
    Handler a;
    Handler b;
    {
        CNoticeRegistration registration(handlers, a, {240, 241, 300});
        EXPECT_EQ(handlers.Find(240), &a);
        EXPECT_EQ(handlers.Find(241), &a);
        handlers.Register(241, &b);
    }
    EXPECT_EQ(handlers.Find(240), nullptr);
    EXPECT_EQ(handlers.Find(241), &b);
}

// ---- A category of its own, added as a new server message is -------------

// The messages' objects, as a group's notification objects are.
struct SFakeSighting {
    int id = 0;
    int bearing = 0;
};
struct SFakeWeather {
    std::string text;
};

// The handler of the fake category 250: one function per message in its
// receive table, each taking its message's class.
class CFakeNotices : public IGameNotifyHandler {
public:
    static constexpr int kCategory = 250;

    explicit CFakeNotices(CGameNotifyHandlers& handlers) : m_registration(handlers, *this, {kCategory}) {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        if (!RunNoticeRoute(kRoutes, *this, notice)) seen.push_back("unrouted " + std::to_string(notice.subtype));
    }

    std::vector<std::string> seen;

private:
    void OnSighting(const SFakeSighting& sighting)
    {
        seen.push_back("sighting " + std::to_string(sighting.id) + " at " + std::to_string(sighting.bearing));
    }
    void OnWeather(const SGameNotice& notice, SFakeWeather& weather)
    {
        seen.push_back("weather " + weather.text + " result " + std::to_string(notice.value));
    }
    void OnCalm(const SGameNotice& notice) { seen.push_back("calm, event " + std::to_string(notice.event)); }

    static constexpr SNoticeRoute<CFakeNotices> kRoutes[] = {
        NoticeRoute<&CFakeNotices::OnSighting>(kCategory, 1),
        NoticeRoute<&CFakeNotices::OnWeather>(kCategory, 2),
        NoticeRoute<&CFakeNotices::OnCalm>(kCategory, 3),
    };

    CNoticeRegistration m_registration;
};

// What the application does with the socket's notices: the registry hands
// them on.
class DispatchingSink : public ISocketNotifySink {
public:
    explicit DispatchingSink(CGameNotifyHandlers& handlers) : m_handlers(handlers) {}
    void OnSocketNotify(const SGameNotice& notice) override { m_handlers.Dispatch(notice); }

private:
    CGameNotifyHandlers& m_handlers;
};

TEST(GameNotifyReceiveTable, AFakeCategorysMessagesReachTheirFunctionsWithTheirOwnClasses)
{
    CGameNotifyHandlers handlers;
    CFakeNotices fake(handlers);
    DispatchingSink sink(handlers);
    CRySocket socket;
    socket.SetNotifySink(&sink);

    SFakeSighting sighting{7, 30};
    SFakeWeather weather{"fog"};
    socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 250, 1, 0, &sighting);
    socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_FAILED, 250, 2, 3, &weather);
    socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 250, 3, 0, nullptr);
    // A subtype the table does not list reaches the handler unrouted.
    socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 250, 9, 0, &sighting);
    EXPECT_EQ(fake.seen,
              std::vector<std::string>({"sighting 7 at 30", "weather fog result 3", "calm, event 4", "unrouted 9"}));

    // A message whose object is of another class reaches no function, nor
    // does one that carries no object where its function reads one.
    fake.seen.clear();
    socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 250, 1, 0, &weather);
    socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 250, 2, 0, &sighting);
    socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 250, 1, 0, nullptr);
    socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 250, 1, 0, CNoticeObject::Number(5));
    EXPECT_TRUE(fake.seen.empty());

    // Other categories are not the fake handler's.
    socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 249, 1, 0, &sighting);
    EXPECT_TRUE(fake.seen.empty());
    EXPECT_FALSE(handlers.Dispatch(SGameNotice{4, 249, 1, 0, &sighting}));
    socket.SetNotifySink(nullptr);
}

TEST(GameNotice, AnObjectIsAskedForWithTheClassItWasRaisedWith)
{
    SFakeSighting sighting{1, 2};
    const SFakeSighting& constant = sighting;
    const CNoticeObject held(&sighting);
    EXPECT_EQ(held.Get<SFakeSighting>(), &sighting);
    EXPECT_EQ(held.Get<const SFakeSighting>(), &sighting);
    EXPECT_EQ(held.Get<SFakeWeather>(), nullptr);
    EXPECT_FALSE(held.IsEmpty());
    // Raised through a const reference it is the same class.
    EXPECT_EQ(CNoticeObject(&constant).Get<SFakeSighting>(), &sighting);

    const CNoticeObject none(nullptr);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.Get<SFakeSighting>(), nullptr);
    const SFakeSighting* missing = nullptr;
    EXPECT_TRUE(CNoticeObject(missing).IsEmpty());

    const CNoticeObject number = CNoticeObject::Number(12);
    EXPECT_FALSE(number.IsEmpty());
    EXPECT_EQ(number.GetNumber(), 12);
    EXPECT_EQ(number.Get<SFakeSighting>(), nullptr);
    EXPECT_TRUE(CNoticeObject::Number(0).IsEmpty());
}

}  // namespace
