/*
 * Reads the text that names a server into a host and an optional port. ParseServerAddress cuts the
 * trimmed text at the first colon and hands the port part to ParseServerPort, whose reason for a
 * refusal it passes on unchanged. Trimmed only narrows a view, so both work on the caller's
 * characters without copying them until a result or a message is stored.
 */
#include "common/siteaddress.h"

namespace {

constexpr int kHighestPort = 65535;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool ParseServerPort(std::string_view text, int& port, std::string& why)
{
    const std::string_view digits = Trimmed(text);
    long value = 0;
    bool number = !digits.empty() && digits.size() <= 9;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            number = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (!number || value < 1 || value > kHighestPort) {
        why = "the port \"" + std::string(text) + "\" is not a number from 1 to 65535";
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

bool ParseServerAddress(std::string_view text, std::string& host, int& port, bool& hasPort, std::string& why)
{
    hasPort = false;
    const std::string_view whole = Trimmed(text);
    const std::size_t colon = whole.find(':');
    std::string_view name = whole.substr(0, colon);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    if (name.empty()) {
        why = "the server address \"" + std::string(text) + "\" names no host";
        return false;
    }
    if (colon != std::string_view::npos) {
        std::string_view rest = whole.substr(colon + 1);
        // Text from a second colon on is ignored: "a:80:90" leaves "80".
        rest = rest.substr(0, rest.find(':'));
        if (!rest.empty()) {
            int value = 0;
            if (!ParseServerPort(rest, value, why)) return false;
            port = value;
            hasPort = true;
        }
    }
    // Stored last, so a refused port leaves both host and port as they were.
    host.assign(name);
    return true;
}
