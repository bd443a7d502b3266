// CVESKOnlineGameBaseSocket: the two phases of an online game client on top
// of CTernSocket.
//   mode 1, login: login server, no cipher, each message sent at once as its
//                  own record;
//   mode 2, game:  game server, key exchange then Blowfish with an 8-byte key,
//                  small messages collected in a send batch that goes out as
//                  one record per flush.
// Every event reaches the owner through Notify:
//   0 connected, 1 connect failed, 2 connection lost, 3 closed on request or
//   sending while not connected, 4/5 game message succeeded/failed (raised by
//   the game socket), 6 login-phase message, 7 result message.
#pragma once

#include <string>

#include "net/tern/gamenotice.h"
#include "net/tern/loginphase.h"
#include "net/tern/ternsocket.h"

class CVESKOnlineGameBaseSocket : public CTernSocket {
public:
    enum { MODE_LOGIN = 1, MODE_GAME = 2 };
    enum : BYTE { FLAG_MODE_MASK = 0x0F, FLAG_SEND_PENDING = 0x10, FLAG_CLOSING = 0x40 };
    enum {
        EVENT_CONNECTED = 0,
        EVENT_CONNECT_FAILED = 1,
        EVENT_DISCONNECTED = 2,
        EVENT_CLOSED = 3,
        EVENT_GAME_OK = 4,
        EVENT_GAME_FAILED = 5,
        EVENT_LOGIN_MESSAGE = 6,
        EVENT_RESULT = 7,
    };
    static constexpr int kUploadBufferSize = 65537;

    CVESKOnlineGameBaseSocket() = default;
    ~CVESKOnlineGameBaseSocket() override;

    // Overrides of the socket's operations.
    void Shutdown() override;
    void Poll(int count) override;
    LPCSTR GetHost() override;
    int GetPort() override;
    int GetReceiveSize() override;
    int GetSendSize() override;
    int GetCipherFlags() override;
    int GetKeyLength() override;
    // Login phase: one framed record per message. Game phase: into the batch.
    int Send(const void* data, int length) override;
    void OnConnect(int result) override;
    void OnSocketError(int code) override;
    int OnReceive(const BYTE* record, int length) override;
    void OnClosed(int reason) override;

    // Starts the middleware and allocates the upload buffer and the batch;
    // FALSE on failure.
    virtual BOOL Init();
    // Writes the batch as one framed record when it holds bytes; TRUE when
    // empty or written, FALSE when the record did not fit (batch unchanged).
    virtual BOOL Flush();
    virtual void Notify(int nEvent, int nCategory, int nSubtype, int nResult, const CNoticeObject& object) = 0;
    virtual void OnConnectResult(int result);
    virtual void OnDisconnected(int reason);
    virtual void OnError(int code, int detail);
    virtual int OnLoginMessage(const BYTE* record, int length);
    virtual int OnGameMessage(const BYTE* record, int length);
    // A result message: the byte after the category; event 7 with object 1
    // when it is non-zero, else 0. 0 or the read error.
    virtual int ReceiveResult(const BYTE* record, int length);
    virtual int SendPing();
    virtual int GetGameCipherFlags();
    virtual int GetGameKeyLength();
    virtual int GetBatchSize();
    // Writes the batch's header (nothing in the base); 0.
    virtual int BeginBatch();
    // Appends the message as a counted byte string; TRUE, or FALSE when it
    // does not fit.
    virtual BOOL AppendToBatch(const void* data, int length);

    // mode must be 1 or 2; 0 on success, -1 on failure.
    int Connect(LPCSTR host, int port, int mode);
    void Close();
    void ReleaseContext();
    void SetSendPending(BOOL on);
    // In the game phase the game socket's ping, else login message 29 with
    // the client's millisecond tick.
    int SendKeepAlive();
    // Login-phase requests (loginphase.cpp); 1 when sent, 0 when packing or
    // sending failed. Request 20 carries second only when it is not 0;
    // request 21 sends nothing for an empty list and refuses more than 42
    // entries (the 512-byte message).
    int SendWorldRequest(DWORD first, DWORD second);
    int SendVersionCheck(DWORD value, const CCheckVerInfoArray& list);
    int SendVersionCheck(DWORD value, DWORD first, DWORD second);

    int GetMode() const { return m_byFlags & FLAG_MODE_MASK; }
    BYTE GetFlags() const { return m_byFlags; }
    BOOL IsSendPending() const { return (m_byFlags & FLAG_SEND_PENDING) ? TRUE : FALSE; }
    BOOL IsConnectedNotified() const { return m_bConnectedNotified; }
    int GetBatchUsed() const { return m_nBatchUsed; }
    const BYTE* GetBatch() const { return m_pBatch; }

protected:
    BYTE m_byFlags = 0;
    std::string m_strHost;
    WORD m_wPort = 0;
    int m_nCipherFlags = 0;
    int m_nKeyLength = 0;
    BYTE* m_pUpload = nullptr;
    int m_nUploadStored = 0;
    int m_nUploadSent = 0;
    DWORD m_dwUploadId = 0;
    BOOL m_bConnectedNotified = FALSE;
    BYTE* m_pBatch = nullptr;
    int m_nBatchUsed = 0;
};
