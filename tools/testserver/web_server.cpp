#include "web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testserver {

namespace {

constexpr std::size_t kMaxRequest = 16384;

bool NonBlocking(int fd) { return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK) == 0; }

void WriteAll(int fd, const std::string& text)
{
    std::size_t sent = 0;
    for (int tries = 0; sent < text.size() && tries < 1000; ++tries) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return;
        else
            usleep(1000);
    }
}

}  // namespace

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
    if (client.request.find("\r\n\r\n") == std::string::npos) return false;
    // "GET <target> HTTP/1.x"
    const std::size_t space = client.request.find(' ');
    const std::size_t end = space == std::string::npos ? space : client.request.find(' ', space + 1);
    const std::string target =
        space == std::string::npos || end == std::string::npos ? "" : client.request.substr(space + 1, end - space - 1);
    m_targets.push_back(target);
    const std::string path = target.substr(0, target.find('?'));
    const auto found = m_answers.find(path);
    const std::string body = found == m_answers.end() ? "not found\n" : found->second;
    const char* status = found == m_answers.end() ? "404 Not Found" : "200 OK";
    WriteAll(client.fd, std::string("HTTP/1.0 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    return true;
}

}  // namespace testserver
