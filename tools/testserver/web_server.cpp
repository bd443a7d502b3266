/*
 * Serves plain HTTP on loopback without threads: Start opens a non-blocking listener, and each
 * Poll accepts the waiting connections and lets Serve advance them. Serve gathers a request across
 * polls, answers once the blank line after the headers has come, and then has Poll close the
 * connection. An answer set for the path goes first; failing that, a sign-in command goes to
 * SignInAnswer, which decodes it and writes the account and notice lines. Poll does nothing until
 * Start has succeeded.
 */
#include "web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace testserver {

namespace {

// A client that sends more than this is closed by Serve without an answer, which bounds the memory
// one request can take.
constexpr std::size_t kMaxRequest = 16384;

bool NonBlocking(int fd) { return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK) == 0; }

// The socket is non-blocking, so send may take part of the text or none: sent keeps the place, and
// a full buffer is waited out a millisecond at a time. The 1000 tries keep a client that does not
// read from holding up the polling loop much beyond a second.
void WriteAll(int fd, const std::string& text)
{
    std::size_t sent = 0;
    for (int tries = 0; sent < text.size() && tries < 1000; ++tries) {
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
        // and end the process.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return;
        else
            usleep(1000);
    }
}

// '+' a space, "%XX" the byte.
std::string UrlDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            // Also takes a '%' without two characters after it: in "ab%4" the '%' is at index 2,
            // and 2 + 2 is not below 4.
            out += text[i];
        }
    }
    return out;
}

// Letters and digits stay, every other byte "%XX".
std::string UrlEncode(const std::string& text)
{
    std::string out;
    char hex[4];
    // The bytes must be unsigned: isalnum is undefined for negative values, and 0xE9 has to print
    // as "%E9".
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The value of a query key ("" when absent).
std::string QueryValue(const std::string& target, const std::string& key)
{
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return {};
    std::size_t at = q + 1;
    while (at < target.size()) {
        const std::size_t end = target.find('&', at);
        const std::string pair = target.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Tests the start of the pair, so the key "a" does not match "data=1". The value is
        // returned still encoded.
        if (pair.rfind(key + "=", 0) == 0) return pair.substr(key.size() + 1);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

// The word of the command that starts with the letter, decoded.
std::string CommandWord(const std::string& command, char letter)
{
    std::size_t at = 0;
    while (at < command.size()) {
        const std::size_t end = command.find(' ', at);
        const std::string word = command.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The command was decoded once before it was split at its spaces, and each word is decoded
        // again here. A space inside a word must therefore be encoded twice: "%2520" becomes
        // "%20", then a space.
        if (!word.empty() && word[0] == letter) return UrlDecode(word.substr(1));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

std::string Now14()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
    return text;
}

}  // namespace

std::string CTestWebServer::SignInAnswer(const WebSignIn& signIn, const std::string& query)
{
    const std::string command = UrlDecode(query);
    if (signIn.status != 0) return std::to_string(signIn.status) + " 0\n";
    if (CommandWord(command, 'C') != signIn.account || CommandWord(command, 'P') != signIn.password) return "21 0\n";
    std::string answer = "0 1 " + (signIn.serverTime.empty() ? Now14() : signIn.serverTime) + " 0 0\n";
    // The region of code page 936 reads extended records.
    const bool extended = CommandWord(command, 'T').find("7BA3F") != std::string::npos;
    char line[512];
    for (const WebAccount& a : signIn.accounts) {
        // Numbers are written in upper-case hexadecimal, so account number 26 gives "1A". The
        // fields go by position: the empty ones between the commas must stay, or the later fields
        // shift.
        std::snprintf(line, sizeof line, "%X,%X,,,,%X,%X,%s,,,,,,,%s,%X", a.number, unsigned(a.lock), a.worldKey,
                      unsigned(a.balanceRequired), a.end.c_str(), UrlEncode(a.text.empty() ? "plan" : a.text).c_str(),
                      a.flags);
        answer += line;
        // The mark searched for in the T word, 7BA3F, is 506431 in hexadecimal, the product code
        // named at WebAccount.
        if (extended) {
            std::snprintf(line, sizeof line, ",%X,,%X,0,0", a.balance, a.required);
            answer += line;
        }
        answer += "\n";
    }
    // The empty line parts the account records from the notices, and is written even when there
    // are none of either.
    answer += "\n";
    for (std::size_t i = 0; i < signIn.notices.size(); ++i) {
        std::snprintf(line, sizeof line, "%zX,1,0,", i + 1);
        answer += line + UrlEncode(signIn.notices[i]) + "\n";
    }
    return answer;
}

CTestWebServer::~CTestWebServer() { Stop(); }

bool CTestWebServer::Start(int port)
{
    Stop();
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) return false;
    const int on = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    // getsockname replaces the port asked for with the one bound, which is how port 0 yields a
    // usable Port(). It has to come after bind.
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listen, 16) != 0 ||
        !NonBlocking(m_listen) || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Stop();
        return false;
    }
    m_port = ntohs(address.sin_port);
    return true;
}

void CTestWebServer::Stop()
{
    for (SClient& c : m_clients) close(c.fd);
    m_clients.clear();
    if (m_listen >= 0) close(m_listen);
    // Marks the server as stopped: Poll returns at once and a second Stop closes nothing. Recorded
    // targets, set answers and counters are kept.
    m_listen = -1;
    m_port = 0;
}

void CTestWebServer::Poll()
{
    if (m_listen < 0) return;
    for (;;) {
        const int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0) break;
        if (!NonBlocking(fd)) {
            close(fd);
            continue;
        }
        m_clients.push_back(SClient{fd, {}});
    }
    for (std::size_t i = 0; i < m_clients.size();) {
        if (Serve(m_clients[i])) {
            close(m_clients[i].fd);
            // The next client moves into index i, so i is not advanced here.
            m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

bool CTestWebServer::Serve(SClient& client)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(client.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            client.request.append(buffer, static_cast<std::size_t>(n));
            if (client.request.size() > kMaxRequest) return true;
            continue;
        }
        if (n == 0) return true;  // closed before a whole request
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return true;
    }
    // The headers are not complete yet; the bytes stay in client.request for the next Poll.
    if (client.request.find("\r\n\r\n") == std::string::npos) return false;
    // "GET <target> HTTP/1.x"
    const std::size_t space = client.request.find(' ');
    const std::size_t end = space == std::string::npos ? space : client.request.find(' ', space + 1);
    const std::string target =
        space == std::string::npos || end == std::string::npos ? "" : client.request.substr(space + 1, end - space - 1);
    m_targets.push_back(target);
    const std::string path = target.substr(0, target.find('?'));
    const auto found = m_answers.find(path);
    std::string body = found == m_answers.end() ? "not found\n" : found->second;
    const char* status = found == m_answers.end() ? "404 Not Found" : "200 OK";
    // A path with an answer of its own never reaches the sign-in commands.
    if (m_bSignIn && found == m_answers.end()) {
        const std::string signIn = QueryValue(target, "a"), read = QueryValue(target, "read");
        if (!signIn.empty()) {
            ++m_nSignIns;
            body = SignInAnswer(m_signIn, signIn);
            status = "200 OK";
        } else if (!read.empty()) {
            ++m_nAcknowledgements;
            body = "0\n";
            status = "200 OK";
        }
    }
    WriteAll(client.fd, std::string("HTTP/1.0 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    return true;
}

}  // namespace testserver
