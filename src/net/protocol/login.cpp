// Login, logout, ping and check messages of the game phase.
#include <cstring>
#include <vector>

#include "net/protocol/msgio.h"
#include "net/protocol/notify_login.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"
#include "net/tern/latency.h"
#include "common/makerlib.h"
#include "win32/timeapi.h"

namespace {

// Serves twice: as the longest plain text that EncodeLoginText takes, and as the size of a whole
// outgoing message. Two encoded texts that fit one by one can still be too long together;
// SendGameLogin then returns 0.
constexpr int kLoginBufferSize = 1024;

// Masks a login text with its own tick sample and encodes it with the
// maker's printable codec; false when that fails.
bool EncodeLoginText(LPCSTR text, CStringA& encoded)
{
    const char* source = text ? text : "";
    const std::size_t n = std::strlen(source);
    if (n > kLoginBufferSize) return false;
    // Two bytes more than the text: the seed in front and the masked terminating zero at the end.
    // "abc" takes 5.
    std::vector<BYTE> masked(n + 2);
    const BYTE seed = static_cast<BYTE>(GetTickCount() & 0xFF);
    // Success is the full size; the -1 of a failure cannot equal it.
    if (CRySocket::MaskLoginText(source, seed, masked.data(), int(masked.size())) != int(masked.size())) return false;
    const int room = maker::Func0103(int(masked.size()));
    if (room <= 0) return false;
    // One zero byte beyond the room given to the encoder.
    std::vector<char> out(std::size_t(room) + 1, 0);
    const int written = maker::Func0101(masked.data(), int(masked.size()), out.data(), room);
    if (written <= 0) return false;
    encoded = CStringA(out.data(), written);
    return true;
}

}  // namespace

// XORs each character with a byte that starts at seed and grows by 31 per place; the seed goes out
// first, so the mask can be undone. Seed 10 and "AB" give 10, 65^10 = 75, 66^41 = 107 and 0^72 =
// 72, and the result is 4. A null text counts as empty and yields the seed twice.
int CRySocket::MaskLoginText(LPCSTR text, BYTE seed, BYTE* out, int capacity)
{
    const char* source = text ? text : "";
    const std::size_t n = std::strlen(source);
    // The negative test must precede the cast, which would turn a negative capacity into a huge
    // one.
    if (!out || capacity < 0 || n + 2 > std::size_t(capacity)) return -1;
    out[0] = seed;
    // Runs to i == n to include the terminating zero. The sum is cut to a byte: seed 250 at i = 1
    // is 281, used as 25.
    for (std::size_t i = 0; i <= n; ++i)
        out[i + 1] = static_cast<BYTE>(static_cast<BYTE>(seed + 31 * i) ^ static_cast<BYTE>(source[i]));
    return static_cast<int>(n + 2);
}

// Message: type 1, 16-bit serial, the two encoded texts as blocks, 32-bit value. Returns 1 when
// sent and 0 for any failure; the serial is requested before the texts are encoded, so also when
// encoding fails.
int CRySocket::SendGameLogin(LPCSTR text1, LPCSTR text2, DWORD value)
{
    const SHORT serial = NextRequestSerial();
    CStringA first;
    CStringA second;
    if (!EncodeLoginText(text1, first)) return 0;
    if (!EncodeLoginText(text2, second)) return 0;
    BYTE message[kLoginBufferSize];
    CMsgWriter out(message, sizeof message);
    out.Byte(1);
    out.Word(serial);
    out.Block(first.GetString(), first.GetLength());
    out.Block(second.GetString(), second.GetLength());
    out.Dword(value);
    // The writer keeps its first error, so one test covers all the fields.
    if (!out.Ok()) return 0;
    return SendGameMessage(message, out.Length(), 0, 1) ? 1 : 0;
}

// The type byte 2 and the serial are the whole message. Returns 1 or 0 as SendGameLogin does.
int CRySocket::SendLogout()
{
    const SHORT serial = NextRequestSerial();
    BYTE message[kLoginBufferSize];
    CMsgWriter out(message, sizeof message);
    out.Byte(2);
    out.Word(serial);
    if (!out.Ok()) return 0;
    return SendGameMessage(message, out.Length(), 0, 1) ? 1 : 0;
}

// [1][16-bit serial][16-bit result][byte value]; the serial is not passed on.
int CRySocket::ReceiveLogin(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    SHORT serial = 0;
    SHORT result = 0;
    LONG value = 0;
    in.Short(serial);
    in.Short(result);
    in.ByteS(value);
    if (!in.Ok()) return in.Error();
    CLoginNotifyObj notify;
    notify.m_nValue = value;
    // The result travels twice: as the event chosen from it and as the plain number.
    Notify(sendrequest::ResultEvent(result), 1, 0, result, &notify);
    return 0;
}

// [2][16-bit serial][16-bit result]
int CRySocket::ReceiveLogout(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    SHORT serial = 0;
    SHORT result = 0;
    in.Short(serial);
    in.Short(result);
    if (!in.Ok()) return in.Error();
    Notify(sendrequest::ResultEvent(result), 2, 0, result, nullptr);
    return 0;
}

// [3][32-bit timer value echoed]
int CRySocket::ReceivePing(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    DWORD stamp = 0;
    in.Dword(stamp);
    if (!in.Ok()) return in.Error();
    // Without a latency object the answer is dropped and still counts as handled.
    if (m_pLatency) m_pLatency->OnPingAnswer(stamp);
    return 0;
}

// [4][16-bit serial][16-bit result][byte b][32-bit a][block t1 (3)]
// [block t2 (40)][block t3 (2)][32-bit c]
int CRySocket::ReceiveLoginNM(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    SHORT serial = 0;
    SHORT result = 0;
    LONG b = 0;
    LONG a = 0;
    LONG c = 0;
    CString t1;
    CString t2;
    CString t3;
    in.Short(serial);
    in.Short(result);
    in.ByteS(b);
    in.Long(a);
    // The numbers are capacities in bytes of the encoded text, not in characters.
    in.AnsiString(t1, 3);
    in.AnsiString(t2, 40);
    in.AnsiString(t3, 2);
    in.Long(c);
    if (!in.Ok()) return in.Error();
    CLoginNMNotifyObj notify;
    notify.m_nValueA = a;
    notify.m_strText1 = t1;
    notify.m_strText2 = t2;
    notify.m_strText3 = t3;
    // The letters cross over here: the message's c goes to m_nValueB and its b to m_nValueC.
    notify.m_nValueB = c;
    notify.m_nValueC = b;
    Notify(sendrequest::ResultEvent(result), 4, 0, result, &notify);
    return 0;
}

// [80][byte]: the byte must be 1.
int CRySocket::ReceiveCheck(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE value = 0;
    in.Byte(value);
    if (!in.Ok()) return in.Error();
    // Any other value gives -1, though the message itself was read without error.
    return value == 1 ? 0 : -1;
}
