// Fuzz target of the application's handling of the login, leave and NM-login
// answers (categories 1, 2 and 4): messages go through the game socket's
// receive switch into the application's server handlers, which take the
// login values, the account texts and the game phase from them or end the
// connection. Input layout: messages, each behind a 16-bit big-endian
// length; a message's first byte is its category when it is 1, 2 or 4, else
// it picks one of them. The application is made once: an answer changes only
// what the next answer replaces.
#include <cstdint>
#include <vector>

#include "app/ryonlineapp.h"
#include "net/tern/tern_log.h"

namespace {

CRyOnlineApp& App()
{
    static CRyOnlineApp* app = [] {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        return new CRyOnlineApp;
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 16)) return 0;
    static const BYTE kCategories[] = {1, 2, 4};
    CRyOnlineApp& app = App();
    std::vector<BYTE> message;
    for (std::size_t pos = 0; pos + 2 <= size;) {
        std::size_t length = std::size_t(data[pos]) << 8 | data[pos + 1];
        pos += 2;
        if (length > size - pos) length = size - pos;
        message.assign(data + pos, data + pos + length);
        pos += length;
        if (message.empty()) continue;
        BYTE& category = message[0];
        if (category != 1 && category != 2 && category != 4) category = kCategories[category % 3];
        app.GetSocket()->OnGameMessage(message.data(), int(message.size()));
    }
    // What the answers left: the account texts are whole strings.
    const SLoginValues& values = app.GetLoginValues();
    volatile std::size_t total = values.wLoginValue;
    for (const CStringA& text : values.strText)
        for (int i = 0; i < text.GetLength(); ++i) total = total + BYTE(text[i]);
    return 0;
}
