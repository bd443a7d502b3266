// Fuzz target of the road from the game socket to the application's
// character, field and event handlers: messages of categories 10, 14, 101,
// 103 and 112 go through the socket's receive switch into the registered
// handlers, and the affairs they queue are played, so that the affair block
// writers and readers see server texts of every length. Input layout:
// messages, each behind a 16-bit big-endian length; a message's first byte
// is its category when it is one of the five, else it picks one of them.
// Characters 1 (the own one), 2 and 3 are in sight and loaded in every state
// before the first message.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/ryonlineapp.h"
#include "game/affairs/affairstack.h"
#include "net/tern/tern_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 16)) return 0;
    static const bool quiet = [] {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        return true;
    }();
    (void)quiet;
    static const BYTE kCategories[] = {10, 14, 101, 103, 112};
    auto app = std::make_unique<CRyOnlineApp>();
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(1);
    for (int id = 1; id <= 3; ++id) {
        CCoreCharacter* c = core.FindOrCreateCharacter(id);
        // Every detail loaded and asked for again: the answers apply.
        if (c) c->AddStateFlags(0x3F | 0x3F0000);
    }

    std::vector<BYTE> message;
    for (std::size_t pos = 0; pos + 2 <= size;) {
        std::size_t length = std::size_t(data[pos]) << 8 | data[pos + 1];
        pos += 2;
        if (length > size - pos) length = size - pos;
        message.assign(data + pos, data + pos + length);
        pos += length;
        if (message.empty()) continue;
        BYTE& category = message[0];
        bool known = false;
        for (BYTE c : kCategories) known = known || c == category;
        if (!known) category = kCategories[category % 5];
        app->GetSocket()->OnGameMessage(message.data(), int(message.size()));
        GetAffairStack().ProcessAffairs();
    }
    return 0;
}
