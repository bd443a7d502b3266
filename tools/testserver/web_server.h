// The account web service of the test servers: plain HTTP/1.0 on
// 127.0.0.1, one request per connection, polled from the program's loop
// (no threads). Each request target is recorded; a target with an answer
// set gets it (200, text/plain), any other 404. The sign-in answers of the
// account selection are added by the scripts of the login road.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testserver {

class CTestWebServer {
public:
    CTestWebServer() = default;
    ~CTestWebServer();
    CTestWebServer(const CTestWebServer&) = delete;
    CTestWebServer& operator=(const CTestWebServer&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port).
    bool Start(int port = 0);
    void Stop();
    int Port() const { return m_port; }
    // Accepts, reads and answers what is waiting; returns at once.
    void Poll();

    // The answer of a path (the target up to its '?').
    void SetAnswer(const std::string& path, const std::string& body) { m_answers[path] = body; }
    const std::vector<std::string>& Targets() const { return m_targets; }

private:
    struct SClient {
        int fd = -1;
        std::string request;
    };
    bool Serve(SClient& client);

    int m_listen = -1;
    int m_port = 0;
    std::vector<SClient> m_clients;
    std::map<std::string, std::string> m_answers;
    std::vector<std::string> m_targets;
};

}  // namespace testserver
