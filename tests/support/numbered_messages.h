// A message table whose templates show their id and two numbers,
// "<id>:<d1>/<d2>", so that a test reads which message a text was made of
// and with what numbers. Header only: for test programs that link the
// data-tree generator's library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/formatmsg.h"
#include "text_tables.h"

namespace testsupport {

// The map lives for the whole test program.
inline const CFormatMessageMap* MakeNumberedMessages(std::initializer_list<std::uint32_t> ids)
{
    using datagen::Lit;
    using datagen::Par;
    std::vector<datagen::Message> messages;
    for (std::uint32_t id : ids) {
        std::u16string head;
        for (char c : std::to_string(id)) head += static_cast<char16_t>(c);
        messages.push_back({id, {Lit(head + u":"), Par(0, 1, u"%d"), Lit(u"/"), Par(0, 2, u"%d")}});
    }
    const auto bytes = datagen::MakeMessageTable(messages, 6);
    auto* loaded = new CFormatMessageMap;
    loaded->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    return loaded;
}

}  // namespace testsupport
