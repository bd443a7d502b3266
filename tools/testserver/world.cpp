#include "world.h"

#include <sstream>

#include "net/tern/tern_marshal.h"

namespace testserver {

namespace {

constexpr std::uint8_t kChat = 11;
constexpr std::uint8_t kChatNotice = 104;
// The chat line's flags: shown as a balloon, in the server's filter.
constexpr std::uint16_t kBalloonLine = 0x8001;
constexpr int kMaxText = 1024;

void Put16(Bytes& out, unsigned v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

void PutCounted(Bytes& out, const std::uint8_t* data, std::size_t size)
{
    std::uint8_t prefix[9];
    const int n = tern_push_varint(prefix, sizeof prefix, 0, static_cast<std::uint32_t>(size));
    out.insert(out.end(), prefix, prefix + n);
    out.insert(out.end(), data, data + size);
}

// The chat line's channel for a request's kind: say, shout, party, company,
// nation shout; -1 for another.
int ChannelOf(int kind)
{
    switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 3;
    case 4: return 4;
    case 5: return 2;
    default: return -1;
    }
}

}  // namespace

bool CTestWorld::Load(std::string_view text, std::string* error)
{
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        auto fail = [&](const char* what) {
            if (error) *error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (kind == "character") {
            unsigned long id = 0;
            std::string name;
            if (!(words >> id) || id == 0 || id > 0xFFFFFFFFul) return fail("a character needs an id");
            std::getline(words >> std::ws, name);
            if (name.empty() || name.size() > 32) return fail("a character needs a name of at most 32 bytes");
            m_ownId = static_cast<std::uint32_t>(id);
            m_ownName = name;
        } else {
            return fail("unknown entry");
        }
    }
    return true;
}

bool CTestWorld::Answer(const Bytes& request, std::vector<Bytes>& answers) const
{
    if (request.size() < 4 || request[0] != kChat) return false;
    const int channel = ChannelOf(request[1]);
    if (channel < 0 || m_ownId == 0) return false;
    // [11][kind][serial][emotion][target][text][value]
    const int length = static_cast<int>(request.size());
    int position = 4;
    if (length < position + 4) return false;
    const std::uint32_t emotion =
        std::uint32_t(request[4]) << 24 | std::uint32_t(request[5]) << 16 | std::uint32_t(request[6]) << 8 | request[7];
    position += 4;
    Bytes target(64), said(kMaxText);
    int targetSize = static_cast<int>(target.size());
    position = tern_pop_bytes(request.data(), length, position, target.data(), &targetSize);
    if (position < 0) return false;
    int saidSize = static_cast<int>(said.size());
    position = tern_pop_bytes(request.data(), length, position, said.data(), &saidSize);
    if (position < 0) return false;

    Bytes answer{kChat, request[1], request[2], request[3], 0x00, 0x01};
    Bytes line{kChatNotice, 1, std::uint8_t(channel)};
    Put16(line, kBalloonLine);
    Put16(line, 0);
    Put32(line, m_ownId);
    Put32(line, emotion);
    PutCounted(line, reinterpret_cast<const std::uint8_t*>(m_ownName.data()), m_ownName.size());
    PutCounted(line, nullptr, 0);
    PutCounted(line, target.data(), std::size_t(targetSize));
    PutCounted(line, said.data(), std::size_t(saidSize));
    answers.push_back(answer);
    answers.push_back(line);
    return true;
}

}  // namespace testserver
