// The test game server on loopback with a game socket connected to it, for
// the character tests: the characters' requests go out through the socket
// (a test hands it to the affair queue, FakeWorld(&server.sock)), and the
// test reads them as the server received them, decoded into world units.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "../../net/protocol/protocol_fixture.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"

namespace charatest {

class CharaServer {
public:
    // A movement request the server received: kind 1 move and 2 stop
    // (10/12), 31 position report, 21 steer to a point, 22 heading. v is the
    // position (x and z; a coordinate sent as none reads NaN) or, for a
    // heading, its direction; direction is the unit direction of the
    // heading's 2-degree step (10/12 and 22); speed in world units per
    // second (0 where none is sent).
    struct Move {
        int kind = 0;
        float v[4] = {0, 0, 0, 0};
        float direction[4] = {0, 0, 0, 0};
        float speed = 0.0f;
        signed char heading = 0;
    };

    CRySocket sock;
    testserver::CTestGameServer server;

    CharaServer() = default;
    CharaServer(const CharaServer&) = delete;
    CharaServer& operator=(const CharaServer&) = delete;
    ~CharaServer()
    {
        server.Stop();
        sock.Shutdown();
        prototest::RestoreLog();
    }

    // Starts the server and connects the socket; false when either failed.
    bool Connect()
    {
        prototest::SilenceLog();
        if (tern_initialize(nullptr) != 0 || !sock.Init() || !server.Start()) return false;
        if (sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME) != 0) return false;
        return PollUntil([&] { return sock.IsConnectedNotified() && server.HasClient(); });
    }

    // The movement requests the server has received since the last Clear,
    // in order (the socket's batch is flushed first).
    const std::vector<Move>& Moves()
    {
        Collect();
        return m_moves;
    }
    // The character modes (10/11) the server has received since the last
    // Clear.
    const std::vector<int>& Modes()
    {
        Collect();
        return m_modes;
    }
    // Every request the server has received since the last Clear, as
    // category and subtype.
    const std::vector<std::pair<int, int>>& Requests()
    {
        Collect();
        return m_requests;
    }
    void Clear()
    {
        Collect();
        m_moves.clear();
        m_modes.clear();
        m_requests.clear();
    }

private:
    template <class Done>
    bool PollUntil(Done done)
    {
        return prototest::PollSocketUntil(sock, done);
    }
    void Collect()
    {
        if (sock.GetBatchUsed() > 0) {
            const std::size_t before = server.Records().size();
            EXPECT_TRUE(sock.Flush());
            EXPECT_TRUE(PollUntil([&] { return server.Records().size() > before; }));
        }
        const auto& messages = server.Messages();
        for (; m_seen < messages.size(); ++m_seen) Decode(messages[m_seen]);
    }
    static float Coordinate(const std::vector<std::uint8_t>& m, std::size_t at)
    {
        const std::uint32_t v = std::uint32_t(m[at]) << 16 | std::uint32_t(m[at + 1]) << 8 | m[at + 2];
        return v == 0xFFFFFF ? std::numeric_limits<float>::quiet_NaN() : float(v) * 10.0f;
    }
    static void Position(const std::vector<std::uint8_t>& m, std::size_t at, Move& move)
    {
        move.v[0] = Coordinate(m, at);
        move.v[2] = Coordinate(m, at + 3);
        move.v[3] = 1.0f;
    }
    static float Speed(const std::vector<std::uint8_t>& m, std::size_t at)
    {
        return float(std::uint32_t(m[at]) << 8 | m[at + 1]) * 10.0f;
    }
    // The heading byte: atan2(-x, z) in 2-degree steps.
    static void Heading(const std::vector<std::uint8_t>& m, std::size_t at, Move& move)
    {
        move.heading = static_cast<signed char>(m[at]);
        const double t = move.heading * 2.0 * 3.14159265358979323846 / 180.0;
        move.direction[0] = float(-std::sin(t));
        move.direction[2] = float(std::cos(t));
    }
    void Decode(const std::vector<std::uint8_t>& m)
    {
        if (m.size() < 2) return;
        m_requests.emplace_back(m[0], m[1]);
        if (m[0] != 10) return;
        Move move;
        switch (m[1]) {
        case 11:
            if (m.size() >= 3) m_modes.push_back(m[2]);
            return;
        case 12:
            if (m.size() < 10) return;
            move.kind = m[2];
            Position(m, 3, move);
            Heading(m, 9, move);
            if (move.kind == 1 && m.size() >= 12) move.speed = Speed(m, 10);
            break;
        case 31:
            if (m.size() < 10) return;
            move.kind = 31;
            Position(m, 2, move);
            move.speed = Speed(m, 8);
            break;
        case 21:
            if (m.size() < 8) return;
            move.kind = 21;
            Position(m, 2, move);
            break;
        case 22:
            if (m.size() < 3) return;
            move.kind = 22;
            Heading(m, 2, move);
            for (int i = 0; i < 4; ++i) move.v[i] = move.direction[i];
            break;
        default: return;
        }
        m_moves.push_back(move);
    }

    std::vector<Move> m_moves;
    std::vector<int> m_modes;
    std::vector<std::pair<int, int>> m_requests;
    std::size_t m_seen = 0;
};

}  // namespace charatest
