// The common road of a request builder that carries a serial: take the next
// serial, write [category][subtype][serial] and the fields into a fixed
// stack buffer, send it with the stamp flag set. And the common start of
// its answer: [subtype][serial][result] after the category, and the result
// object stamped with them.
#pragma once

#include "mfc/collections.h"
#include "net/protocol/msgio.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/rysocket.h"

namespace sendrequest {

// Packs the message with fields(writer, serial) into a buffer of Size bytes.
// Answers the serial when the socket accepted the message, -1 when it
// refused it and 0 when packing failed (the serial is used up all the same).
template <int Size, class Fields>
int SendSerial(CRySocket& sock, BYTE category, BYTE subtype, int urgent, Fields&& fields)
{
    const SHORT serial = sock.NextRequestSerial();
    BYTE message[Size];
    CMsgWriter out(message, Size);
    out.Byte(category);
    out.Byte(subtype);
    out.Word(serial);
    if (!fields(out, serial) || !out.Ok()) return 0;
    return sock.SendGameMessage(message, out.Length(), urgent, 1) ? serial : -1;
}

// The same for builders that answer the send result: nonzero when accepted,
// 0 when refused or when packing failed.
template <int Size, class Fields>
int SendResult(CRySocket& sock, BYTE category, BYTE subtype, int urgent, Fields&& fields)
{
    const int sent = SendSerial<Size>(sock, category, subtype, urgent, fields);
    return sent > 0 ? 1 : 0;
}

// The road of a message without a serial: [category][subtype] and the
// fields. Nonzero when the socket accepted it, 0 when it refused it or when
// packing failed.
template <int Size, class Fields>
int SendPlain(CRySocket& sock, BYTE category, BYTE subtype, int urgent, Fields&& fields)
{
    BYTE message[Size];
    CMsgWriter out(message, Size);
    out.Byte(category);
    out.Byte(subtype);
    if (!fields(out) || !out.Ok()) return 0;
    return sock.SendGameMessage(message, out.Length(), urgent, 1);
}

// A counted array of 32-bit ids; a negative count or a missing list with a
// positive count fails the writer.
inline bool Ids(CMsgWriter& out, const DWORD* ids, int count)
{
    if (count < 0 || (count > 0 && !ids)) {
        out.Fail(-1);
        return false;
    }
    static const DWORD none = 0;
    return out.DwordArray(ids ? ids : &none, count);
}

// A one-byte count followed by the ids one by one.
inline bool ByteCountedIds(CMsgWriter& out, const DWORD* ids, int count)
{
    if (count < 0 || count > 255 || (count > 0 && !ids)) {
        out.Fail(-1);
        return false;
    }
    out.Byte(count);
    for (int i = 0; i < count; ++i) out.Dword(ids[i]);
    return out.Ok();
}

// Event code of an answer: 4 when its result is 1, else 5.
inline int ResultEvent(SHORT result)
{
    return result == 1 ? CVESKOnlineGameBaseSocket::EVENT_GAME_OK : CVESKOnlineGameBaseSocket::EVENT_GAME_FAILED;
}

// Reads the head of an answer after its category byte: subtype, 16-bit
// serial and 16-bit result. False when the message ends before it does.
inline bool ReadAnswerHead(CMsgReader& in, BYTE& subtype, SHORT& serial, SHORT& result)
{
    in.Byte(subtype);
    in.Short(serial);
    in.Short(result);
    return in.Ok();
}

// Appends the nonzero ones of count ids to list, as signed ids.
inline void AppendNonZero(CList<LONG, LONG>& list, const DWORD* ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (ids[i] != 0) list.AddTail(LONG(ids[i]));
}

// A 32-bit counted array of at most capacity 32-bit ids (Max bounds the
// capacity), its nonzero ids appended to list. 0, or the reader's error (a
// larger count fails before anything is kept).
template <int Max>
int ReadNonZeroIds(CMsgReader& in, CList<LONG, LONG>& list, int capacity = Max)
{
    DWORD ids[Max];
    int count = 0;
    if (!in.DwordArray(ids, capacity < Max ? capacity : Max, &count)) return in.Error();
    AppendNonZero(list, ids, count);
    return 0;
}

// Stamps obj with the answer's serial and result and hands it on with the
// answer's event; 0, the handler's success.
template <class Answer>
int NotifyResult(CRySocket& sock, Answer& obj, BYTE category, BYTE subtype, SHORT serial, SHORT result)
{
    obj.m_nSerial = serial;
    obj.m_nResult = result;
    sock.Notify(ResultEvent(result), category, subtype, result, &obj);
    return 0;
}

}  // namespace sendrequest
