/*
 * Reads message text files into one message list per map, turning each line's UTF-8 text into
 * literal and parameter segments. ParseMessageFiles splits files into lines, follows the map
 * directive and checks ids; ParseText handles one message's escapes, braces and parameters, then
 * has the parameters renumbered by kind. Reading stops at the first fault, with the file name and
 * line in the error. The maps are cleared at the start but not on failure, so after a false return
 * they may hold the messages read before the fault.
 */
#include "message_files.h"

#include <algorithm>

#include <cstdint>
#include <map>
#include <utility>

namespace datagen {

namespace {

// Appends the UTF-16 form of UTF-8 bytes; false on a malformed sequence.
bool AppendUtf8(std::string_view bytes, std::u16string& out)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        std::uint32_t code = 0;
        std::size_t length = 0;
        // The smallest code that needs this sequence length; anything below it is an overlong
        // form. The bytes C0 80, for instance, decode to 0, which is under 0x80.
        std::uint32_t least = 0;
        if (b0 < 0x80) {
            code = b0;
            length = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            code = b0 & 0x1Fu;
            length = 2;
            least = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            code = b0 & 0x0Fu;
            length = 3;
            least = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            code = b0 & 0x07u;
            length = 4;
            least = 0x10000;
        } else {
            return false;
        }
        // Written as a subtraction because i is below the size here, so it can't wrap; it also
        // keeps the loop below from reading past the end.
        if (bytes.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            code = (code << 6) | (b & 0x3Fu);
        }
        // Surrogate values are refused too, because in UTF-16 they only have meaning as halves of
        // a pair.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code >= 0x10000) {
            // U+1F600 becomes 0xF600 here; its upper bits, 0x3D, give 0xD83D and its lower ten
            // bits, 0x200, give 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number at text[pos...] no greater than limit; advances pos.
bool ReadNumber(std::string_view text, std::size_t& pos, std::uint64_t limit, std::uint64_t& value)
{
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        // Checking after every digit keeps the value at or below the limit before the next
        // multiplication, so with the limits used here 64 bits can't overflow. On failure pos may
        // already have moved past some digits.
        if (value > limit) return false;
        ++pos;
    }
    return pos > start;
}

// The caller's numbers fill the number slots in order and its texts the text
// slots in order, so a template counts each kind from 1 on its own: a text
// and a number are {1:%s} and {1:%d}. A file may number its parameters in
// the caller's order instead ({1:%s} and {2:%d}); either way the parameters
// of one kind keep their order, and are renumbered here by their rank among
// that kind's numbers.
void NumberParametersByKind(std::vector<MessageSegment>& segments)
{
    for (const char16_t kind : {u'd', u's'}) {
        std::vector<std::int16_t> numbers;
        for (const MessageSegment& s : segments)
            if (!s.literal && s.spec.back() == kind) numbers.push_back(s.number);
        std::sort(numbers.begin(), numbers.end());
        // Repeated numbers must collapse so that two uses of one parameter keep sharing a number:
        // {2:%d} {5:%d} {2:%d} gives the list 2, 5 and becomes 1, 2, 1.
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (MessageSegment& s : segments) {
            if (s.literal || s.spec.back() != kind) continue;
            const auto rank = std::lower_bound(numbers.begin(), numbers.end(), s.number) - numbers.begin();
            s.number = static_cast<std::int16_t>(rank + 1);
        }
    }
}

// Parses a message text into segments; false with a reason on a fault.
bool ParseText(std::string_view text, std::vector<MessageSegment>& segments, std::string& reason)
{
    std::string literal;
    // Turns the text gathered so far into one literal segment. Nothing is added when it is empty,
    // so two adjacent parameters have no blank segment between them.
    const auto flush = [&]() {
        if (literal.empty()) return true;
        std::u16string wide;
        if (!AppendUtf8(literal, wide)) return false;
        segments.push_back(Lit(std::move(wide)));
        literal.clear();
        return true;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // A zero stands for the end of the text, so the tests below can look one character ahead
        // without a bounds check.
        const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
        if (c == '\\') {
            if (next == 'n') {
                literal += '\n';
            } else if (next == 't') {
                literal += '\t';
            } else if (next == '\\') {
                literal += '\\';
            } else {
                reason = next == '\0' ? "a backslash ends the text" : std::string("unknown escape \\") + next;
                return false;
            }
            pos += 2;
        } else if (c == '{' && next == '{') {
            literal += '{';
            pos += 2;
        } else if (c == '}' && next == '}') {
            literal += '}';
            pos += 2;
        } else if (c == '}') {
            reason = "a lone '}' (write '}}' for a brace)";
            return false;
        } else if (c == '{') {
            ++pos;
            std::uint64_t number = 0;
            // The limit 0x7FFF is the largest value that survives the cast to a 16-bit number
            // further down.
            if (!ReadNumber(text, pos, 0x7FFF, number) || number == 0 || pos >= text.size() || text[pos] != ':') {
                reason = "a parameter is not {N:SPEC} with N from 1 (write '{{' for a brace)";
                return false;
            }
            ++pos;
            const std::size_t close = text.find('}', pos);
            // A missing closing brace gives an empty spec, which the check below refuses, so close
            // is a real position by the time it is used.
            const std::string_view spec =
                close == std::string_view::npos ? std::string_view{} : text.substr(pos, close - pos);
            // The client fills numbers into specs ending in 'd' and texts
            // into specs ending in 's'; any other spec would show nothing.
            if (spec.empty() || spec.front() != '%' || spec.find_first_of("{\\") != std::string_view::npos ||
                (spec.back() != 'd' && spec.back() != 's')) {
                reason = "a parameter's spec is not a conversion ending in d or s, such as %d, %5d or %s";
                return false;
            }
            // The text before the parameter has to become a segment first, or the segments would
            // be out of order.
            if (!flush()) {
                reason = "the text is not UTF-8";
                return false;
            }
            std::u16string wideSpec;
            AppendUtf8(spec, wideSpec);
            segments.push_back(Par(0, static_cast<std::int16_t>(number), std::move(wideSpec)));
            pos = close + 1;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            reason = "a control character in the text (write \\t for a tab)";
            return false;
        } else {
            // Bytes of multi-byte characters pass through one at a time; flush checks and converts
            // them together.
            literal += c;
            ++pos;
        }
    }
    if (!flush()) {
        reason = "the text is not UTF-8";
        return false;
    }
    NumberParametersByKind(segments);
    return true;
}

}  // namespace

bool ParseMessageFiles(const std::vector<MessageFileText>& files, GameMessageMaps& maps, std::string& error)
{
    for (auto& map : maps) map.clear();
    // Where each id of each map was given: file name and line.
    std::array<std::map<std::uint32_t, std::pair<const std::string*, int>>, kGameMessageMaps> seen;
    for (const MessageFileText& file : files) {
        // A file without a map line fills map 0, and the choice doesn't carry over to the next
        // file.
        int map = 0;
        bool first = true;
        int lineNumber = 0;
        // A byte-order mark at the start is no text.
        std::size_t start = file.text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
        while (start < file.text.size()) {
            std::size_t end = file.text.find('\n', start);
            if (end == std::string_view::npos) end = file.text.size();
            std::string_view line = file.text.substr(start, end - start);
            start = end + 1;
            // Counted before blank and comment lines are skipped, so the number in an error
            // matches the line in the file.
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty() || line.front() == '#') continue;

            const auto fail = [&](const std::string& reason) {
                error = file.name + ":" + std::to_string(lineNumber) + ": " + reason;
                return false;
            };
            if (line.front() == '@') {
                constexpr std::string_view kMap = "@map ";
                std::size_t pos = kMap.size();
                std::uint64_t which = 0;
                // Requiring pos to reach the line's end refuses anything after the number, even a
                // space.
                if (line.substr(0, kMap.size()) != kMap || !ReadNumber(line, pos, kGameMessageMaps - 1, which) ||
                    pos != line.size())
                    return fail("expected \"@map N\" with N from 0 to " + std::to_string(kGameMessageMaps - 1));
                if (!first) return fail("\"@map\" must come before the file's first message");
                map = static_cast<int>(which);
                // A second map line is refused as well, since this one already ends the file's
                // opening part.
                first = false;
                continue;
            }
            first = false;

            std::size_t pos = 0;
            std::uint64_t id = 0;
            if (!ReadNumber(line, pos, 0xFFFFFFFFu, id) || pos >= line.size() || line[pos] != '\t')
                return fail("expected a decimal id (at most 4294967295), a tab and the text");
            const std::string_view text = line.substr(pos + 1);
            if (text.empty()) return fail("message " + std::to_string(id) + " has no text");
            Message message{static_cast<std::uint32_t>(id), {}};
            std::string reason;
            if (!ParseText(text, message.segments, reason))
                return fail("message " + std::to_string(id) + ": " + reason);

            // emplace leaves an existing entry as it is, so on a repeat at points to the first
            // place the id was given, which the error names.
            const auto [at, added] = seen[map].emplace(message.id, std::make_pair(&file.name, lineNumber));
            if (!added)
                return fail("message " + std::to_string(id) + " of map " + std::to_string(map) +
                            " is given again (first at " + *at->second.first + ":" + std::to_string(at->second.second) +
                            ")");
            // Messages keep the order of the files and their lines; they are not sorted by id.
            maps[map].push_back(std::move(message));
        }
    }
    return true;
}

bool TreeMessageMaps(GameMessageMaps& maps, std::string& error)
{
    return ParseMessageFiles(EmbeddedMessageFiles(), maps, error);
}

}  // namespace datagen
