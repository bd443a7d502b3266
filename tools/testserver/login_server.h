// The login-server side of the test server: a plain (no cipher) listening
// context on 127.0.0.1 that speaks the login-phase protocol, each message its
// own record. It answers the version check (21) with one version notice (34)
// per entry, keyed by the request's value and the entry's first number, and
// the world request (20) with the world count (31), one world entry (30) per
// configured world and the end of the list (32). Keep-alives (29) are only
// recorded.
//
// Like the game server it lives in the process's middleware and moves
// whenever the client polls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/tern/tern_tcp.h"

namespace testserver {

struct LoginWorld {
    int id = 0;
    std::string name;  // UTF-8
    std::string address;
    int port = 0;
    int kind = 0;        // the world's state: 9 open, 8 locked, other closed
    int group = -1;      // -1: the group byte is left out
    int population = 0;  // players on the world (-1: not reported)
};

class CTestLoginServer {
public:
    using Bytes = std::vector<std::uint8_t>;

    CTestLoginServer() = default;
    ~CTestLoginServer();
    CTestLoginServer(const CTestLoginServer&) = delete;
    CTestLoginServer& operator=(const CTestLoginServer&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port); starts the middleware
    // when it does not run yet. One login server at a time.
    bool Start(int port = 0);
    void Stop();
    int Port() const { return m_port; }
    bool HasClient() const;
    // Connections accepted so far.
    int Accepts() const { return m_nAccepts; }

    // What the version notices carry: their status, and before them (when
    // not empty) a notice of chunk 0 with the server text and the web
    // command address.
    // A refusal with a notice (-100) carries the server text as its notice
    // instead. A silent server records the check and answers nothing.
    void SetVersionStatus(int status) { m_versionStatus = status; }
    void SetSilent(bool silent) { m_silent = silent; }
    void SetServerText(const std::string& text, const std::string& webAddress)
    {
        m_serverText = text;
        m_webAddress = webAddress;
    }
    void SetWorlds(const std::vector<LoginWorld>& worlds) { m_worlds = worlds; }

    // Every request of the client, as it came.
    const std::vector<Bytes>& Requests() const { return m_requests; }
    // Sends one record to the client; false without a client.
    bool Push(const Bytes& record);

    // The message builders, shared with the tests.
    static Bytes WorldEntry(const LoginWorld& world);
    static Bytes VersionNotice(std::uint32_t key1, std::uint32_t key2, std::uint32_t status, int chunkCount,
                               int chunkNumber, const std::string& data, const std::string& text);

private:
    static int OnAccept(tern_conn* conn, int serial);
    static int OnRecord(tern_conn* conn, int serial, unsigned char* record, int length);
    static int OnClose(tern_conn* conn, int serial, int closeCode);
    void Answer(const Bytes& request);

    tern_tcpcontext* m_context = nullptr;
    tern_conn* m_conn = nullptr;
    int m_connSerial = 0;
    int m_port = 0;
    int m_nAccepts = 0;
    int m_versionStatus = 0;
    bool m_silent = false;
    std::string m_serverText;
    std::string m_webAddress;
    std::vector<LoginWorld> m_worlds;
    std::vector<Bytes> m_requests;
};

}  // namespace testserver
