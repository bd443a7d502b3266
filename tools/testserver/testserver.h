// The test game server: accepts the client on loopback with the middleware's
// own accepting side, runs the key exchange (Blowfish with an 8-byte key, as
// the game server does), unpacks the category-99 containers the client
// sends and answers from a script of messages, each answer one container.
//
// The middleware is one per process and runs on the thread that calls its
// heartbeat, so the server is a listening context inside the same
// middleware: in a test it moves whenever the client polls; the program
// (main.cpp) runs the heartbeat itself.
//
// Script, one rule per line ('#' starts a comment):
//
//     on <category>[/<subtype>] [<hex bytes>] : <message> [; <message> ...]
//     once <category>[/<subtype>] [<hex bytes>] : <message> [; <message> ...]
//
//     seq <category>[/<subtype>] [<hex bytes>] : <answer> | <answer> ...
//     after <category>[/<subtype>] [<hex bytes>] : <message> [; <message> ...]
//     push <milliseconds> : <message> [; <message> ...]
//
// Hex bytes after the key match only the requests whose bytes after the
// serial begin with them (the character id of a detail request, say). A
// "once" rule answers the first matching request only; later ones go to
// the rules after it. A key "17/<subtype>@<code>" matches the facility
// requests of one command code: the 16-bit code after 17/1 to 17/4, the
// 8-bit code after 17/5 (17/1@36 asks for the bank deposit's window,
// 17/4@36 submits it). A "seq" rule gives
// its nth matching request the nth answer ('|' separates the answers, each
// one or more messages) and then lets later requests go to the rules after
// it. An "after" rule answers nothing itself: when a request it matches has
// been answered, its messages follow in a container of their own (a notice
// the server pushes after the request). A "push" rule sends its messages
// once, the given milliseconds after the client connected, measured by the
// times given to Tick.
// A message is hex bytes and tokens: {serial} the two serial bytes of the
// request, {rest} every byte of the request after its category byte,
// {str:text} the text as a counted byte string (count prefix of the
// marshalling layer, then its bytes), {block:hex} the hex bytes as a counted
// byte string. A rule with "on <n>" matches every
// subtype; an empty answer list ("on 10/5 :") answers nothing. Rules of the
// script come before the built-in ones: the game login answers success
// (01 {serial} 00 01 00), the logout success (02 {serial} 00 01), the
// ping its echo (03 {rest}); the event request 21/2 places the event
// character of number 7 (id 0x02000007, "Guide") at (95, 200), whose base,
// action and land outline details are answered when asked; the event
// requests with a count answer (21/4, 7, 10, 11, 13 to 16, 19, 20) answer
// 42.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/tern/tern_tcp.h"

namespace testserver {

using Bytes = std::vector<std::uint8_t>;

// The land look of the test server's characters (the road's own and the story's guide) in a land outline answer (10/43):
// body 0 with face 1, hair 1 (brown), body clothing 1 and hands 1 of the
// generated part tables.
inline constexpr const char* kTestLandLook =
    "00 28 00 FF FF FF 00 00 00 00 01 01 8C 5A 2D 00 00 00 01 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00";
// The body clothing's byte in kTestLandLook's bytes (its low byte; the
// high byte follows).
inline constexpr int kTestLandLookClothing = 18;

struct Rule {
    Rule() = default;
    Rule(int c, int s, std::vector<std::string> r) : category(c), subtype(s), replies(std::move(r)) {}

    int category = 0;
    int subtype = -1;                  // -1: any
    std::vector<std::string> replies;  // message templates
    Bytes prefix;                      // the request's first bytes after the serial
    bool once = false;                 // answers one request only
    bool spent = false;                // a "once" or "seq" rule that has answered
    int code = -1;                     // category 17: the command code, -1 any
    // "seq": the answers in order (each one container) and how many were
    // given.
    std::vector<std::vector<std::string>> sequence;
    std::size_t given = 0;
    bool after = false;  // pushed after a matching request was answered
    int pushDelay = -1;  // "push": milliseconds after the connection
};

// The command code of a category-17 request: 16-bit after subtypes 1 to 4,
// 8-bit after 5; -1 for any other request.
int CommandCode(const Bytes& request);

// The script rules that answer one character's details when asked: its base
// information (value and name), its action standing at (x, z) of the
// server's map, and its land outline with kTestLandLook, wearing the body
// clothing given (1 to 255).
std::string CharacterDetailScript(std::uint32_t id, std::uint32_t value, const std::string& name, int x, int z,
                                  int clothing = 1);
// Parses a script into rules; false with a message naming the line.
bool ParseScript(std::string_view text, std::vector<Rule>& rules, std::string* error);
// Fills one message template for a request; false on a malformed template.
bool ExpandTemplate(std::string_view pattern, const Bytes& request, Bytes& out, std::string* error);
// Splits one received record into its game messages: a container's entries
// (containers within containers too, at most 4 levels), else the record
// itself. false when the record is malformed.
bool UnpackRecord(const std::uint8_t* data, int length, std::vector<Bytes>& messages);
// The serial bytes' offset in a request of the category and subtype: 1 for
// categories 1 and 2, none (-1) for 3, 80, 99 and 255; in category 17, 4
// for subtypes 1 to 4, 3 for subtype 5 and 2 for the others; else 2.
int SerialOffset(int category, int subtype);

class CTestGameServer {
public:
    CTestGameServer();
    ~CTestGameServer();
    CTestGameServer(const CTestGameServer&) = delete;
    CTestGameServer& operator=(const CTestGameServer&) = delete;

    bool LoadScript(std::string_view text, std::string* error = nullptr);
    void AddRule(const Rule& rule) { m_rules.push_back(rule); }

    // Listens on 127.0.0.1 (port 0: any free port); the middleware is
    // started when it is not running yet. cipherFlags 0 makes a plain server.
    bool Start(int port = 0, int cipherFlags = TERN_CIPHER_BLOWFISH, int keyLength = 8);
    // Closes the connections and the listening context while the middleware
    // still runs.
    void Stop();
    int Port() const { return m_port; }

    bool HasClient() const;
    // Every game message the client sent, in order, containers unpacked.
    const std::vector<Bytes>& Messages() const { return m_messages; }
    // The client's records as they came.
    const std::vector<Bytes>& Records() const { return m_records; }
    // Answer containers written to the client.
    const std::vector<Bytes>& Sent() const { return m_sent; }
    // Records that could not be unpacked.
    int MalformedCount() const { return m_malformed; }
    // Forgets the messages, records and answers kept so far, so that a long
    // run keeps no more than what is in flight.
    void ClearLogs()
    {
        m_messages.clear();
        m_records.clear();
        // The answers' buffers are kept for the next ones, so that a server
        // streaming to the client allocates nothing per record.
        for (Bytes& sent : m_sent) m_spareSent.push_back(std::move(sent));
        m_sent.clear();
    }
    // Sends messages to the client in one container; false with no client.
    bool Push(const std::vector<Bytes>& messages);
    // Sends one raw record as it is.
    bool PushRecord(const Bytes& record);
    // Closes the client's connection.
    bool DropClient();

    // A test's own answers: called first for every request; true when it
    // answered (answers sent in one container, none when empty), false to
    // leave the request to the script.
    using AnswerHook = std::function<bool(const Bytes& request, std::vector<Bytes>& answers)>;
    void SetAnswerHook(AnswerHook hook) { m_hook = std::move(hook); }
    // Sends the messages once Tick's clock is delay ms past its last time.
    void PushLater(unsigned delay, const std::vector<Bytes>& messages);
    // The server's clock: sends the script's timed pushes and those of
    // PushLater that are due. The script's delays count from the first
    // Tick that sees the client connected.
    void Tick(unsigned nowMs);

private:
    static int OnAccept(tern_conn* conn, int serial);
    static int OnRecord(tern_conn* conn, int serial, unsigned char* record, int length);
    static int OnClose(tern_conn* conn, int serial, int closeCode);
    void HandleRecord(const std::uint8_t* data, int length);
    void Answer(const Bytes& request);

    struct SLater {
        unsigned due;
        std::vector<Bytes> messages;
    };
    void PushRuleMessages(const Rule& rule, const std::vector<std::string>& patterns, const Bytes& request);

    std::vector<Rule> m_rules;
    std::vector<Rule> m_builtin;
    AnswerHook m_hook;
    std::vector<SLater> m_later;
    bool m_bConnectedSeen = false;
    unsigned m_nNow = 0;
    tern_tcpcontext* m_context = nullptr;
    tern_conn* m_conn = nullptr;
    int m_connSerial = 0;
    int m_port = 0;
    std::vector<Bytes> m_messages;
    std::vector<Bytes> m_records;
    std::vector<Bytes> m_sent;
    std::vector<Bytes> m_spareSent;
    int m_malformed = 0;
};

}  // namespace testserver
