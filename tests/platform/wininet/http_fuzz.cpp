// Fuzz target of the web readers: the URL splitter on the input as text, and
// the answer's line reader on the input as the body of a real answer from a
// small loopback server in this process. Input: the URL text up to the first
// zero byte, then the body.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "wininet/afxinet.h"

namespace {

// Answers every request with the current body, then closes.
class BodyServer {
public:
    BodyServer()
    {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 5) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            __builtin_trap();
        port_ = ntohs(a.sin_port);
        std::thread([this] { Serve(); }).detach();
    }
    int port() const { return port_; }
    void SetBody(std::string body)
    {
        std::lock_guard<std::mutex> g(lock_);
        body_ = std::move(body);
    }

private:
    void Serve()
    {
        for (;;) {
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            // Reads the request up to its blank line.
            std::string request;
            char buf[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, std::size_t(n));
            }
            std::string body;
            {
                std::lock_guard<std::mutex> g(lock_);
                body = body_;
            }
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body;
            for (std::size_t done = 0; done < answer.size();) {
                const ssize_t n = send(fd, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += std::size_t(n);
            }
            close(fd);
        }
    }

    int listen_ = -1;
    int port_ = 0;
    std::mutex lock_;
    std::string body_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static BodyServer* server = new BodyServer;
    if (size > (1 << 16)) return 0;
    const auto* zero = size ? static_cast<const std::uint8_t*>(std::memchr(data, 0, size)) : nullptr;
    const std::string url(reinterpret_cast<const char*>(data), zero ? std::size_t(zero - data) : size);
    const std::string body = zero ? std::string(reinterpret_cast<const char*>(zero + 1), size - url.size() - 1) : "";

    DWORD service = 0;
    CStringA host, object;
    INTERNET_PORT port = 0;
    if (AfxParseURL(url.c_str(), service, host, object, port) && (host.IsEmpty() || object.IsEmpty())) __builtin_trap();

    server->SetBody(body);
    CInternetSession session("fuzz");
    CHttpFile file(("http://127.0.0.1:" + std::to_string(server->port()) + "/").c_str(), INTERNET_FLAG_RELOAD, 1);
    try {
        file.SendRequest();
        CStringA line;
        std::size_t total = 0;
        while (file.ReadString(line)) {
            total += std::size_t(line.GetLength());
            if (total > body.size()) __builtin_trap();
        }
    } catch (CInternetException* e) {
        e->Delete();
    }
    file.Close();
    session.Close();
    return 0;
}
