// The driver shared by the game message fuzz targets: arbitrary bytes become
// one message of a group's categories, passed through a fresh game socket's
// receive switch to a sink that reads what it is handed. A target names only
// how the first byte becomes the category and what its sink reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"

namespace protofuzz {

// Larger inputs are dropped: no message of these groups comes near it.
constexpr std::size_t kMaxMessage = std::size_t(1) << 16;

// The middleware's log is silenced once per process.
inline void QuietLog()
{
    static const bool quiet = [] {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        return true;
    }();
    (void)quiet;
}

// Sum of a text's characters, so a sink reads every one of them.
inline std::size_t Touch(const CString& s)
{
    std::size_t t = 0;
    for (int i = 0; i < s.GetLength(); ++i) t += std::size_t(s.GetAt(i));
    return t;
}

// Sum of the ids of a list.
template <class List>
std::size_t TouchIds(const List& list)
{
    std::size_t t = 0;
    for (POSITION pos = list.GetHeadPosition(); pos;) t += std::size_t(list.GetNext(pos));
    return t;
}

// A sink that only counts the events.
class CountingSink : public ISocketNotifySink {
public:
    int events = 0;
    void OnSocketNotify(const SGameNotice&) override { ++events; }
};

// A sink that sums the event and value of every notification and hands each
// object to the target's Read, which adds what it reads of it to total.
class TouchingSinkBase : public ISocketNotifySink {
public:
    std::size_t total = 0;
    void OnSocketNotify(const SGameNotice& notice) override
    {
        total += std::size_t(notice.event) + std::size_t(notice.value);
        if (notice.object.GetAddress()) Read(notice.event, notice.category, notice.subtype, notice.object.GetAddress());
    }

protected:
    virtual void Read(int nEvent, int nCategory, int nSubtype, void* pObject) = 0;
};

// A socket with a fresh Sink as its notification sink, handed to use.
template <class Sink, class Use>
void WithSocket(Use use)
{
    CRySocket sock;
    Sink sink;
    sock.SetNotifySink(&sink);
    use(sock);
}

// No preparation of the socket beyond its sink.
struct NoPrepare {
    void operator()(CRySocket&) const {}
};

// The whole input, up to kMaxMessage bytes, as one message whose first byte
// is replaced by category(first byte); a negative category drops the input.
// prepare(sock) runs before the message arrives.
template <class Sink, class Category, class Prepare = NoPrepare>
int FeedMessage(const std::uint8_t* data, std::size_t size, Category category, Prepare prepare = {})
{
    QuietLog();
    if (size < 1 || size > kMaxMessage) return 0;
    const int first = category(BYTE(data[0]));
    if (first < 0) return 0;
    std::vector<BYTE> message(data, data + size);
    message[0] = BYTE(first);
    WithSocket<Sink>([&](CRySocket& sock) {
        prepare(sock);
        sock.OnGameMessage(message.data(), static_cast<int>(message.size()));
    });
    return 0;
}

// A category picker that keeps the first byte when it is one of the given
// categories and drops the input otherwise.
template <int... Categories>
int OnlyCategories(BYTE first)
{
    return ((first == Categories) || ...) ? first : -1;
}

}  // namespace protofuzz
