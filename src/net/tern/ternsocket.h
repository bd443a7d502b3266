// CTernSocket binds one middleware connection to the game: it starts the
// middleware, opens the connection with sizes and cipher settings asked from
// its own virtual operations, polls it, reports connect, receive and close
// through virtual operations, and writes framed records.
//
// Everything runs on the main thread; the middleware's callbacks arrive
// inside Poll.
#pragma once

#include "mfc/object.h"
#include "net/tern/tern_connection.h"
#include "win32/windef.h"

struct tern_tcpcontext;

// Process-wide start and stop of the middleware for the sockets.
// TernStartup: one TCP context, no tasks, the given connections and circuits;
// TRUE when started (or already started by a socket), FALSE with the last
// error stored.
BOOL TernStartup(int maxConnections, int maxCircuits);
void TernHeartbeat();
void TernCleanup();
BOOL TernIsStarted();

// Reason passed with a lost connection, from the middleware's close code:
// 0 -> 1, 1 -> 2, 2 -> 0, 3 -> 3, 4..9 -> ((code - 3) << 16) | 4, else -1.
int TernCloseCodeToReason(int closeCode);

class CTernSocket : public CObject {
public:
    // Connection states.
    enum { STATE_IDLE = 0, STATE_CONNECTING = 1, STATE_CONNECTED = 2, STATE_ENDED = 3 };

    // What SetFraming makes: the connection with its framing.
    struct Binding {
        tern_tcpcontext* context = nullptr;
        tern_conn* conn = nullptr;
        int serial = 0;
        tern_parser_fn parser = nullptr;
        tern_writer_fn writer = nullptr;
        int headerSize = 0;
    };

    CTernSocket() = default;
    ~CTernSocket() override;
    CTernSocket(const CTernSocket&) = delete;
    CTernSocket& operator=(const CTernSocket&) = delete;

    // Creates the binding with the writer and parser of types 0..3; FALSE for
    // another type.
    virtual BOOL SetFraming(int writerType, int parserType);
    // Disconnects and releases the TCP context.
    virtual void Shutdown();
    // count times: the middleware heartbeat (when started), then CheckConnect.
    virtual void Poll(int count);
    virtual void CheckConnect();
    virtual LPCSTR GetHost();
    virtual int GetPort();
    virtual int GetTimeout();
    virtual int GetReceiveSize();
    virtual int GetSendSize();
    virtual int GetCipherFlags();
    virtual int GetKeyLength();
    virtual int GetParseCount();
    virtual void OnConnecting();
    // Framed write: TRUE when the whole record was written, else FALSE and
    // nothing written.
    virtual int Send(const void* data, int length);
    virtual void OnConnect(int result);
    virtual void OnSocketError(int code);
    virtual int GetConnectSuccessCode();
    virtual int GetConnectFailureCode();
    // A record of the connection; a negative result makes the middleware close
    // the connection (close code 6).
    virtual int OnReceive(const BYTE* record, int length);
    virtual void OnClosed(int reason);

    // Opens the connection from the virtual settings; TRUE or FALSE.
    BOOL Connect();
    // Closes the connection when it is open (the next heartbeat frees it);
    // FALSE without a binding.
    BOOL Disconnect();

    int GetState() const { return m_nState; }
    const Binding* GetBinding() const { return m_pBinding; }
    // The middleware code of the last failed call, 0 after a connect starts.
    static int GetLastError();

protected:
    // Releases the TCP context when the middleware runs and one is kept.
    void ReleaseBindingContext();
    // The framed write shared by Send and the batch.
    BOOL WriteRecord(const void* data, int length);
    bool ConnectionValid() const;
    static void SetLastError(int code);

    Binding* m_pBinding = nullptr;
    int m_nState = STATE_IDLE;

private:
    static int RecvCallback(tern_conn* conn, int serial, unsigned char* record, int length);
    static int CloseWatcher(tern_conn* conn, int serial, int closeCode);
    static CTernSocket* FromConnection(tern_conn* conn, int serial);
    void ForgetConnection();
};
