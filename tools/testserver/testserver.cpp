/*
 * Plays the game server's side of the wire for a client under test: incoming records are unpacked
 * into messages and answered from rules written as text. ParseScript turns the text into rules,
 * and ExpandTemplate turns a rule's hex pattern into bytes, filling in parts of the request. A
 * record passes from OnRecord through HandleRecord and UnpackRecord to Answer, which tries the
 * hook, then the script's rules, then the built-in ones, and sends through Push. The connection
 * callbacks reach the object through g_active, which Start sets and Stop clears. Timed pushes go
 * out from Tick, so the owner has to keep calling it.
 */
#include "testserver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "net/tern/cipher_coders.h"
#include "net/tern/tern_connection.h"
#include "net/tern/tern_marshal.h"

namespace testserver {

namespace {

// The first byte that marks a record as a list of counted messages instead of a single message.
constexpr int kContainer = 99;
// Containers at depths 0 to 3 are opened; one nested at depth 4 makes the whole record malformed,
// which bounds the recursion in Unpack.
constexpr int kMaxDepth = 4;
// The room offered for one entry of a container, in bytes.
constexpr int kMaxEntry = 8192;

// The callbacks receive a connection and its serial but no object pointer, so the running server
// is kept here. This is why Start refuses a second server while one is running.
CTestGameServer* g_active = nullptr;

// Line ends count as space here, so a script with "\r\n" line ends parses like one with "\n".
std::string Trim(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Accepts one to three decimal digits with a value of 0 to 255, since categories and subtypes are
// single bytes on the wire. On failure out keeps its old value, so a rule's default survives.
bool ParseNumber(std::string_view s, int& out)
{
    if (s.empty() || s.size() > 3) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    out = v;
    return true;
}

// Gives -1 for a character that is no hex digit; callers test both digits of a pair before
// combining them.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes the size as a varint and then the bytes. An empty block still gets its count, so the
// reader finds a field of length zero.
void AppendCounted(Bytes& out, const void* data, std::size_t size)
{
    std::uint8_t prefix[9];
    const int n = tern_push_varint(prefix, sizeof prefix, 0, static_cast<std::uint32_t>(size));
    out.insert(out.end(), prefix, prefix + n);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Collects the plain messages of a record depth first, in wire order. Messages found before a
// failure stay in the list, so UnpackRecord hands in a list of its own.
bool Unpack(const std::uint8_t* data, int length, int depth, std::vector<Bytes>& messages)
{
    if (length < 1) return false;
    if (data[0] != kContainer) {
        messages.emplace_back(data, data + length);
        return true;
    }
    if (depth >= kMaxDepth) return false;
    int position = 1;
    // Local to this call because a nested call reads its data from the caller's entry buffer while
    // filling its own.
    Bytes entry(kMaxEntry);
    while (position < length) {
        // Set anew for each entry: the call takes the room available in size and leaves the
        // entry's length there.
        int size = kMaxEntry;
        const int next = tern_pop_bytes(data, length, position, entry.data(), &size);
        if (next < 0) return false;
        position = next;
        // An empty entry is skipped, because the recursive call would reject a length of 0 and
        // fail the record.
        if (size > 0 && !Unpack(entry.data(), size, depth + 1, messages)) return false;
    }
    return true;
}

}  // namespace

// The code of a category 17 request, or -1 when it has none or is cut short. Subtypes 1 to 4 hold
// it in two bytes, high byte first: 11 01 01 2C gives 0x012C, which a script writes as 17/1@300.
// Subtype 5 holds one byte.
int CommandCode(const Bytes& request)
{
    if (request.size() < 3 || request[0] != 17) return -1;
    if (request[1] >= 1 && request[1] <= 4) return request.size() < 4 ? -1 : request[2] << 8 | request[3];
    if (request[1] == 5) return request[2];
    return -1;
}

// Index of the first of the two serial bytes, or -1 for a category without a serial. Answer also
// calls it with subtype -1 to learn whether a category has a subtype byte: a result of 2 or more
// means the byte at index 1 is one.
int SerialOffset(int category, int subtype)
{
    if (category == 17) {
        // Facility requests: [17][subtype][code][serial] for the command
        // headers, a one-byte code in the lists, no code in the rest.
        if (subtype >= 1 && subtype <= 4) return 4;
        // The one-byte code at index 2 pushes the serial to index 3.
        if (subtype == 5) return 3;
        return 2;
    }
    switch (category) {
    case 1:
    case 2: return 1;
    case 3:
    case 80:
    case kContainer:
    case 255: return -1;
    default: return 2;
    }
}

// Reads one rule per line and adds them to the end of rules once the whole text has parsed; after
// an error rules is unchanged. Since Answer takes the first match, scripts loaded earlier win over
// later ones.
bool ParseScript(std::string_view text, std::vector<Rule>& rules, std::string* error)
{
    std::vector<Rule> parsed;
    int lineNo = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNo;
        const std::size_t hash = line.find('#');
        // The cut is made wherever '#' stands, even inside a {str:...} token, so such texts cannot
        // contain it.
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        const std::string body = Trim(line);
        if (body.empty()) continue;
        auto fail = [&](const char* what) {
            if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        const std::size_t word = body.find(' ');
        const std::string kind = body.substr(0, word);
        if (kind != "on" && kind != "once" && kind != "seq" && kind != "after" && kind != "push")
            return fail("a rule starts with \"on\", \"once\", \"seq\", \"after\" or \"push\"");
        const std::size_t start = word + 1;
        const std::size_t colon = body.find(':', start);
        if (colon == std::string::npos) return fail("missing ':'");
        std::string key = Trim(std::string_view(body).substr(start, colon - start));
        Rule rule;
        rule.once = kind == "once";
        rule.after = kind == "after";
        if (kind == "push") {
            int delay = 0;
            // Seven digits at most keep the delay, in milliseconds, well inside an int.
            if (key.empty() || key.size() > 7 || key.find_first_not_of("0123456789") != std::string::npos)
                return fail("bad delay");
            for (char c : key) delay = delay * 10 + (c - '0');
            rule.pushDelay = delay;
            // No request rule can have category 0, as the check further down refuses it.
            rule.category = 0;
            std::string_view messages = std::string_view(body).substr(colon + 1);
            while (!messages.empty()) {
                const std::size_t semi = messages.find(';');
                const std::string one = Trim(messages.substr(0, semi));
                messages = semi == std::string_view::npos ? std::string_view() : messages.substr(semi + 1);
                if (one.empty()) continue;
                Bytes probe;
                std::string why;
                // A trial expansion, so that a bad pattern is reported with its line number at
                // load time. Four zero bytes stand for the request, just enough for {serial} at
                // index 2.
                if (!ExpandTemplate(one, Bytes{0, 0, 0, 0}, probe, &why)) return fail(why.c_str());
                rule.replies.push_back(one);
            }
            parsed.push_back(rule);
            continue;
        }
        const std::size_t space = key.find_first_of(" \t");
        if (space != std::string::npos) {
            // Hex after the key narrows the rule to requests that have these bytes right after
            // their serial, such as the character id in "on 10/41 00 00 01 01 : ...".
            const std::string hex = Trim(std::string_view(key).substr(space + 1));
            key.resize(space);
            std::string why;
            // Tokens are refused here because they would be filled from the dummy request and not
            // from the one being matched.
            if (!ExpandTemplate(hex, Bytes{0, 0, 0, 0}, rule.prefix, &why) || hex.find('{') != std::string::npos)
                return fail("bad request bytes");
        }
        const std::size_t at = key.find('@');
        if (at != std::string::npos) {
            const std::string code = key.substr(at + 1);
            if (code.empty() || code.size() > 5 || code.find_first_not_of("0123456789") != std::string::npos)
                return fail("bad command code");
            // At most five digits reach stoi, so it cannot overflow; the next check brings the
            // range down to 16 bits.
            rule.code = std::stoi(code);
            if (rule.code > 0xFFFF) return fail("bad command code");
            key.resize(at);
        }
        const std::size_t slash = key.find('/');
        if (!ParseNumber(std::string_view(key).substr(0, slash), rule.category) || rule.category == 0)
            return fail("bad category");
        if (slash != std::string::npos && !ParseNumber(std::string_view(key).substr(slash + 1), rule.subtype))
            return fail("bad subtype");
        // Without a subtype the code is allowed too, and is then compared with whatever
        // CommandCode finds in the request.
        if (rule.code >= 0 && (rule.category != 17 || (rule.subtype >= 0 && (rule.subtype < 1 || rule.subtype > 5))))
            return fail("a command code needs a request 17/1 to 17/5");
        // The answers: one (messages separated by ';'), or in a "seq" rule
        // several separated by '|'.
        std::string_view answers = std::string_view(body).substr(colon + 1);
        // Starts with one empty group, so a rule with nothing after the colon is valid: it
        // matches, sends nothing and hides later rules and built-in ones for that request.
        std::vector<std::vector<std::string>> groups(1);
        while (!answers.empty()) {
            // The split knows nothing of tokens, so a text in {str:...} cannot contain ';', nor
            // '|' in a "seq" rule.
            const std::size_t cut = answers.find_first_of(kind == "seq" ? ";|" : ";");
            const std::string one = Trim(answers.substr(0, cut));
            const bool nextGroup = cut != std::string_view::npos && answers[cut] == '|';
            answers = cut == std::string_view::npos ? std::string_view() : answers.substr(cut + 1);
            if (!one.empty()) {
                Bytes probe;
                std::string why;
                // The trial request has the rule's own category, so {serial} is refused at load
                // for categories without a serial, such as 3.
                if (!ExpandTemplate(one, Bytes{std::uint8_t(rule.category), 0, 0, 0}, probe, &why))
                    return fail(why.c_str());
                groups.back().push_back(one);
            }
            // A '|' opens a group even if nothing follows it; such an empty step uses up one
            // request without an answer.
            if (nextGroup) groups.emplace_back();
        }
        if (kind == "seq")
            rule.sequence = groups;
        else
            rule.replies = groups.front();
        parsed.push_back(rule);
    }
    rules.insert(rules.end(), parsed.begin(), parsed.end());
    return true;
}

// Builds one message from hex pairs and tokens: {serial} and {rest} copy from the request, {str:}
// and {block:} write counted data. out is cleared first and may hold a partial message after a
// failure, so it must not be the request itself.
bool ExpandTemplate(std::string_view pattern, const Bytes& request, Bytes& out, std::string* error)
{
    out.clear();
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '{') {
            const std::size_t close = pattern.find('}', i);
            if (close == std::string_view::npos) return fail("unclosed '{'");
            const std::string_view token = pattern.substr(i + 1, close - i - 1);
            i = close + 1;
            if (token == "serial") {
                const int at = request.empty() ? -1 : SerialOffset(request[0], request.size() > 1 ? request[1] : -1);
                // Both serial bytes must be present: for 10/45 the offset is 2, so the request
                // needs at least four bytes.
                if (at < 0 || request.size() < std::size_t(at) + 2) return fail("request has no serial");
                out.push_back(request[std::size_t(at)]);
                out.push_back(request[std::size_t(at) + 1]);
            } else if (token == "rest") {
                // Copies everything after the category byte; a request of one byte adds nothing.
                if (request.size() > 1) out.insert(out.end(), request.begin() + 1, request.end());
            } else if (token.substr(0, 4) == "str:") {
                const std::string_view text = token.substr(4);
                AppendCounted(out, text.data(), text.size());
            } else if (token.substr(0, 6) == "block:") {
                const std::string_view hex = token.substr(6);
                Bytes block;
                for (std::size_t k = 0; k < hex.size(); ++k) {
                    if (std::isspace(static_cast<unsigned char>(hex[k]))) continue;
                    const int hi = HexDigit(hex[k]);
                    const int lo = k + 1 < hex.size() ? HexDigit(hex[k + 1]) : -1;
                    if (hi < 0 || lo < 0) return fail("bad hex byte in a block");
                    block.push_back(std::uint8_t(hi * 16 + lo));
                    // Steps over the second digit, and the loop's own step over the first. Spaces
                    // may stand between pairs but not inside one.
                    ++k;
                }
                AppendCounted(out, block.data(), block.size());
            } else {
                return fail("unknown token {" + std::string(token) + "}");
            }
            continue;
        }
        if (i + 1 >= pattern.size()) return fail("odd number of hex digits");
        const int hi = HexDigit(c);
        const int lo = HexDigit(pattern[i + 1]);
        if (hi < 0 || lo < 0) return fail("bad hex byte");
        out.push_back(std::uint8_t(hi * 16 + lo));
        i += 2;
    }
    // Reached for a pattern such as {rest} alone when the request is a single byte.
    if (out.empty()) return fail("empty message");
    return true;
}

// All or nothing: messages gains the record's messages when the whole record unpacks, and is left
// alone otherwise.
bool UnpackRecord(const std::uint8_t* data, int length, std::vector<Bytes>& messages)
{
    std::vector<Bytes> found;
    if (!data || !Unpack(data, length, 0, found)) return false;
    messages.insert(messages.end(), found.begin(), found.end());
    return true;
}

// Three script rules that answer the detail requests 10/41, 10/42 and 10/43 for this one id. The
// name is placed in a {str:} token, so it must not contain '}', ';', '#' or a line break.
std::string CharacterDetailScript(std::uint32_t id, std::uint32_t value, const std::string& name, int x, int z,
                                  int clothing)
{
    char ids[16], values[16], place[24];
    std::snprintf(ids, sizeof ids, "%02X %02X %02X %02X ", unsigned(id >> 24), unsigned((id >> 16) & 0xFF),
                  unsigned((id >> 8) & 0xFF), unsigned(id & 0xFF));
    // High byte first, like the id: 7 becomes 00 00 00 07.
    std::snprintf(values, sizeof values, "%02X %02X %02X %02X ", unsigned(value >> 24), unsigned((value >> 16) & 0xFF),
                  unsigned((value >> 8) & 0xFF), unsigned(value & 0xFF));
    // Three bytes each of x and z.
    std::snprintf(place, sizeof place, "%02X %02X %02X %02X %02X %02X ", unsigned((x >> 16) & 0xFF),
                  unsigned((x >> 8) & 0xFF), unsigned(x & 0xFF), unsigned((z >> 16) & 0xFF), unsigned((z >> 8) & 0xFF),
                  unsigned(z & 0xFF));
    // The id doubles as the request prefix, so several characters can have their own rules for the
    // same three requests.
    const std::string head = std::string(ids) + ": ";
    std::string script = "on 10/41 " + head + "0A 29 {serial} 00 01 " + ids + values + "{str:" + name + "} 00 00 00\n";
    // The action (none), the place, the direction and the values after it.
    script += "on 10/42 " + head + "0A 2A {serial} 00 01 " + ids + "00 " + place + "00";
    for (int i = 0; i < 19; ++i) script += " 00";
    script += "\n";
    std::string look = kTestLandLook;
    char worn[3];
    std::snprintf(worn, sizeof worn, "%02X", unsigned(clothing & 0xFF));
    // In the look text each byte takes three characters, two digits and a space, so byte n starts
    // at 3 * n. The mask above keeps the replacement at two digits.
    look.replace(3 * std::size_t(kTestLandLookClothing), 2, worn);
    script += "on 10/43 " + head + "0A 2B {serial} 00 01 " + ids + look + "\n";
    return script;
}

CTestGameServer::CTestGameServer()
{
    m_builtin.push_back({1, -1, {"01 {serial} 00 01 00"}});
    m_builtin.push_back({2, -1, {"02 {serial} 00 01"}});
    // Category 3 has no serial, so the answer echoes what followed the category byte.
    m_builtin.push_back({3, -1, {"03 {rest}"}});
    // The event requests of the scripts: 21/2 places the event character
    // of number 7 ("Guide", id 0x02000007) at (95, 200) of the server's map,
    // five steps before the generated town's stop 3; the requests answered
    // with a count answer 42.
    // The guide's details are answered when asked (once it is in sight):
    // its base information, its action at that place and a land outline,
    // so that it is active, loaded and on land and walks.
    m_builtin.push_back(
        {21, 2, {"15 02 {serial} 00 01 02 00 00 07 00 00 00 07 {str:Guide} 00 00 00 00 00 5F 00 00 C8 00 00"}});
    std::string error;
    ParseScript(CharacterDetailScript(0x02000007, 7, "Guide", 95, 200), m_builtin, &error);
    for (int subtype : {4, 7, 10, 11, 13, 14, 15, 16, 19, 20}) {
        char reply[40];
        // The reply repeats the subtype in hex: 21/16 is answered with 15 10.
        std::snprintf(reply, sizeof reply, "15 %02X {serial} 00 01 00 00 00 2A", subtype);
        m_builtin.push_back({21, subtype, {reply}});
    }
}

CTestGameServer::~CTestGameServer() { Stop(); }

bool CTestGameServer::LoadScript(std::string_view text, std::string* error)
{
    return ParseScript(text, m_rules, error);
}

// Returns false if this or another server is already running, or if the middleware or the
// listening context cannot be set up. g_active is set last, so a failed start leaves no object
// behind for the callbacks.
bool CTestGameServer::Start(int port, int cipherFlags, int keyLength)
{
    if (m_context || g_active) return false;
    tern_cipher_install();
    if (!tern_is_initialized() && tern_initialize(nullptr) != 0) return false;
    // No delay: the server streams records in chunks smaller than a loopback
    // segment, which would otherwise wait for the client's delayed
    // acknowledgement, some 40 ms each time.
    m_context = tern_tcpcontext_create(1, "127.0.0.1", port, 4, 0x9000, 0x9000, 600, cipherFlags,
                                       cipherFlags ? keyLength : 0, 0, 1, 0);
    if (!m_context) return false;
    tern_tcpcontext_set_conn_parser(m_context, tern_framing_parser(0), &CTestGameServer::OnRecord);
    tern_tcpcontext_set_conn_acceptwatcher(m_context, &CTestGameServer::OnAccept, nullptr, 999999999);
    tern_tcpcontext_set_conn_closewatcher(m_context, &CTestGameServer::OnClose);
    // Read back from the context because the port argument may be 0.
    m_port = tern_tcpcontext_get_local_port(m_context);
    g_active = this;
    return true;
}

// Can be called repeatedly, and the destructor does so again. g_active is cleared first, so
// callbacks that run while the connections close no longer touch this object.
void CTestGameServer::Stop()
{
    if (g_active == this) g_active = nullptr;
    // After the middleware was finalised the context is already gone.
    if (m_context && tern_is_initialized()) {
        tern_conn_close_tcpcontext_all(m_context);
        tern_tcpcontext_cleanup(m_context);
    }
    m_context = nullptr;
    m_conn = nullptr;
}

// The serial is checked along with the pointer, so a connection that has ended does not pass for
// the current one.
bool CTestGameServer::HasClient() const { return m_conn && tern_conn_is_valid(m_conn, m_connSerial); }

// Sends one record as it is and keeps a copy in m_sent if the write was accepted. False means no
// client or a failed write, and then nothing is kept.
bool CTestGameServer::PushRecord(const Bytes& record)
{
    if (!HasClient()) return false;
    if (tern_conn_write_type0(m_conn, m_connSerial, record.data(), int(record.size())) < 0) return false;
    if (m_spareSent.empty()) {
        m_sent.push_back(record);
    } else {
        // Takes over a spare buffer, whose storage the assign below can reuse instead of
        // allocating again.
        m_sent.push_back(std::move(m_spareSent.back()));
        m_spareSent.pop_back();
        m_sent.back().assign(record.begin(), record.end());
    }
    return true;
}

// Packs the messages into one container, even a single message, so that they travel as one record
// in the given order.
bool CTestGameServer::Push(const std::vector<Bytes>& messages)
{
    Bytes container{kContainer};
    for (const Bytes& m : messages) AppendCounted(container, m.data(), m.size());
    return PushRecord(container);
}

bool CTestGameServer::DropClient()
{
    if (!HasClient()) return false;
    tern_conn_close(m_conn, m_connSerial);
    return true;
}

int CTestGameServer::OnAccept(tern_conn* conn, int serial)
{
    if (!g_active) return 0;
    // The newest connection replaces the one before; records and the close of an older one then
    // fail the comparison in the other callbacks and are ignored.
    g_active->m_conn = conn;
    g_active->m_connSerial = serial;
    return 0;
}

int CTestGameServer::OnRecord(tern_conn* conn, int serial, unsigned char* record, int length)
{
    if (g_active && conn == g_active->m_conn && serial == g_active->m_connSerial)
        g_active->HandleRecord(record, length);
    return 0;
}

int CTestGameServer::OnClose(tern_conn* conn, int serial, int)
{
    if (g_active && conn == g_active->m_conn && serial == g_active->m_connSerial) {
        g_active->m_conn = nullptr;
        g_active->m_connSerial = 0;
    }
    return 0;
}

void CTestGameServer::HandleRecord(const std::uint8_t* data, int length)
{
    // Kept before unpacking, so malformed records are recorded as well.
    m_records.emplace_back(data, data + length);
    std::vector<Bytes> messages;
    if (!UnpackRecord(data, length, messages)) {
        ++m_malformed;
        std::fprintf(stderr, "testserver: malformed record of %d bytes\n", length);
        return;
    }
    // Messages are answered one by one in wire order, each with its own container.
    for (const Bytes& m : messages) {
        m_messages.push_back(m);
        Answer(m);
    }
}

// Sends the hook's answer or that of the first matching rule, then those of all matching "after"
// rules, which apply even when the hook has answered or nothing matched.
void CTestGameServer::Answer(const Bytes& request)
{
    const int category = request[0];
    // Categories 1, 2, 3, 80, 99 and 255 have no subtype byte, so they get -1 and a rule naming a
    // subtype for them cannot match.
    const int subtype = (SerialOffset(category, -1) >= 2 && request.size() > 1) ? request[1] : -1;
    const int serial = SerialOffset(category, subtype);
    // Where a rule's prefix is compared: index 4 for 10/41, 6 for 17/1, and 1 for a category
    // without a serial.
    const std::size_t after = serial < 0 ? 1 : std::size_t(serial) + 2;
    const int code = CommandCode(request);
    const auto matches = [&](const Rule& rule) {
        if (rule.pushDelay >= 0 || rule.category != category || (rule.subtype >= 0 && rule.subtype != subtype) ||
            rule.spent)
            return false;
        if (rule.code >= 0 && rule.code != code) return false;
        if (rule.prefix.empty()) return true;
        return request.size() >= after + rule.prefix.size() &&
               std::equal(rule.prefix.begin(), rule.prefix.end(), request.begin() + std::ptrdiff_t(after));
    };
    std::vector<Bytes> hooked;
    // A hook that returns true has handled the request; with an empty list the request stays
    // unanswered and the ordinary rules are not tried.
    if (m_hook && m_hook(request, hooked)) {
        if (!hooked.empty()) Push(hooked);
    } else {
        Rule* match = nullptr;
        // Script rules come first, so they override built-in ones. A spent rule no longer matches,
        // so "once 10/3" followed by "on 10/3" answers the first request with one and the later
        // ones with the other.
        for (std::vector<Rule>* list : {&m_rules, &m_builtin}) {
            for (Rule& rule : *list) {
                if (!rule.after && matches(rule)) {
                    match = &rule;
                    break;
                }
            }
            if (match) break;
        }
        if (match) {
            const std::vector<std::string>* patterns = &match->replies;
            if (!match->sequence.empty()) {
                // With two steps, the first request takes step 0 and the second step 1; given is
                // then 2 and the rule is spent, which keeps the index in range.
                patterns = &match->sequence[match->given++];
                if (match->given >= match->sequence.size()) match->spent = true;
            }
            if (match->once) match->spent = true;
            PushRuleMessages(*match, *patterns, request);
        }
    }
    for (const Rule& rule : m_rules)
        if (rule.after && matches(rule)) PushRuleMessages(rule, rule.replies, request);
}

// Sends a rule's messages in one container. If one pattern cannot be filled from the request, none
// of them is sent.
void CTestGameServer::PushRuleMessages(const Rule& rule, const std::vector<std::string>& patterns, const Bytes& request)
{
    if (patterns.empty()) return;
    std::vector<Bytes> answers;
    for (const std::string& pattern : patterns) {
        Bytes message;
        std::string why;
        if (!ExpandTemplate(pattern, request, message, &why)) {
            std::fprintf(stderr, "testserver: cannot answer %d: %s\n", rule.category, why.c_str());
            return;
        }
        answers.push_back(message);
    }
    Push(answers);
}

// Counts the delay from the time of the last Tick, not from the moment of the call.
void CTestGameServer::PushLater(unsigned delay, const std::vector<Bytes>& messages)
{
    m_later.push_back({m_nNow + delay, messages});
}

void CTestGameServer::Tick(unsigned nowMs)
{
    // Stored first, so PushLater calls made after this tick count from it.
    m_nNow = nowMs;
    if (HasClient() && !m_bConnectedSeen) {
        // Keeps later ticks from queueing the script's pushes again.
        m_bConnectedSeen = true;
        for (const Rule& rule : m_rules) {
            if (rule.pushDelay < 0) continue;
            std::vector<Bytes> messages;
            for (const std::string& pattern : rule.replies) {
                Bytes message;
                std::string why;
                // With no request to answer, {serial} becomes 00 00. A pattern that fails is left
                // out and the others of the rule are still queued.
                if (ExpandTemplate(pattern, Bytes{0, 0, 0, 0}, message, &why))
                    messages.push_back(message);
                else
                    std::fprintf(stderr, "testserver: cannot push: %s\n", why.c_str());
            }
            m_later.push_back({nowMs + unsigned(rule.pushDelay), messages});
        }
    }
    // Due when now has reached it (on the wrapping millisecond clock).
    for (std::size_t i = 0; i < m_later.size();) {
        // The signed difference survives the clock's wrap: with due at 0x10, a now of 0xFFFFFFF8
        // gives -24 and waits, and a now of 0x10 gives 0 and sends. Delays must stay below 2^31
        // ms.
        if (static_cast<int>(nowMs - m_later[i].due) < 0) {
            ++i;
            continue;
        }
        // Taken out and erased before sending, so the list is consistent during Push. The index
        // stays put because the next entry moves into its place. Messages due without a client are
        // dropped, as Push then fails.
        const std::vector<Bytes> messages = std::move(m_later[i].messages);
        m_later.erase(m_later.begin() + std::ptrdiff_t(i));
        if (!messages.empty()) Push(messages);
    }
}

}  // namespace testserver
