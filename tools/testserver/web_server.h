// The account web service of the test servers: plain HTTP/1.0 on
// 127.0.0.1, one request per connection, polled from the program's loop
// (no threads). Each request target is recorded; a target with an answer
// set gets it (200, text/plain), any other 404. With a sign-in set, the
// account service's commands are answered whatever the path: the sign-in
// ("?a=") with the configured accounts and notices when the account id and
// password match (else status 21, wrong login strings), the
// acknowledgement of the notices ("?read=") with status 0.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testserver {

// One game account of the sign-in answer.
struct WebAccount {
    std::uint32_t number = 0;  // the account number (its id code is derived from it)
    int lock = 0;              // 0 usable, 1 or 2 locked
    std::uint32_t worldKey = 0;
    int balanceRequired = 0;
    std::string end = "29991231000000";  // end of the play period, 14 digits
    std::string text;                    // the record's text
    std::uint32_t flags = 0x40000000;    // the record flags
    // The balance and the balance needed, in hundredths: sent only in the
    // extended records of the region of code page 936 (product code 506431).
    std::uint32_t balance = 0;
    std::uint32_t required = 0;
};

struct WebSignIn {
    std::string account;
    std::string password;
    std::vector<WebAccount> accounts;
    std::vector<std::string> notices;  // UTF-8
    int status = 0;                    // a status other than 0 refuses every sign-in
    std::string serverTime;            // 14 digits; empty: now (UTC)
};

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
    void ClearAnswers() { m_answers.clear(); }
    const std::vector<std::string>& Targets() const { return m_targets; }
    // The account service's commands (see above).
    void SetSignIn(const WebSignIn& signIn)
    {
        m_signIn = signIn;
        m_bSignIn = true;
    }
    int SignIns() const { return m_nSignIns; }
    int Acknowledgements() const { return m_nAcknowledgements; }
    // The answer to a sign-in command (its query value, URL-encoded).
    static std::string SignInAnswer(const WebSignIn& signIn, const std::string& command);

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
    WebSignIn m_signIn;
    bool m_bSignIn = false;
    int m_nSignIns = 0;
    int m_nAcknowledgements = 0;
};

}  // namespace testserver
