// A message table for the tavern and party window tests whose templates
// show their id and three numbers, "<id>:<d1>/<d2>/<d3>", so that a test
// reads which message a text was made of and with what numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/formatmsg.h"
#include "text_tables.h"

namespace tavernmessages {

// The map lives for the whole test program.
inline const CFormatMessageMap* Make(std::initializer_list<std::uint32_t> ids)
{
    using datagen::Lit;
    using datagen::Par;
    std::vector<datagen::Message> messages;
    for (std::uint32_t id : ids) {
        std::u16string head;
        for (char c : std::to_string(id)) head += static_cast<char16_t>(c);
        messages.push_back(
            {id, {Lit(head + u":"), Par(0, 1, u"%d"), Lit(u"/"), Par(0, 2, u"%d"), Lit(u"/"), Par(0, 3, u"%d")}});
    }
    const auto bytes = datagen::MakeMessageTable(messages, 6);
    auto* loaded = new CFormatMessageMap;
    loaded->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    return loaded;
}

// Every message id the tavern and party windows show.
inline const CFormatMessageMap* TavernMessages()
{
    static const CFormatMessageMap* const messages =
        Make({424,  461,  462,  463,  464,  503,  508,  511,  618,  622,  623,  624,   626,   739,  763,
              781,  782,  783,  825,  858,  861,  862,  921,  2806, 4110, 4112, 4113,  9009,  9010, 9011,
              9012, 9020, 9076, 9527, 9528, 9531, 9533, 9535, 9537, 9538, 9539, 30080, 30081, 30082});
    return messages;
}

}  // namespace tavernmessages
