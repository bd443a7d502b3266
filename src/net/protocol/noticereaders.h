// Receive tables: a message group's handler reads the subtype and looks up
// the reader of that message, one function per message, in a table of
// subtype to reader. A reader reads the fields after the subtype, builds its
// notification object and hands it to the socket's notify; it answers as a
// message handler does (0 consumed, the read error for a malformed message).
#pragma once

#include <cstddef>

#include "mfc/object.h"
#include "net/protocol/msgio.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"

// Where a reader hands its object: the socket, the notification category
// and the message's subtype (notified as given, or as notified when a group
// passes it on in another form).
struct SNoticeTarget {
    CRySocket& socket;
    BYTE category;
    BYTE subtype;
    int notified = subtype;

    // Notifies event 4 with the object (a notification object or a plain
    // record); answers 0.
    template <class Notice>
    int Hand(Notice* object) const
    {
        socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, category, notified, 0, object);
        return 0;
    }
    template <class Notice>
    int Hand(Notice& object) const
    {
        return Hand(&object);
    }
    // The same under another subtype.
    template <class Notice>
    int HandAs(Notice& object, int notifiedSubtype) const
    {
        socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, category, notifiedSubtype, 0, &object);
        return 0;
    }
};

// One row of a receive table: a subtype and its reader.
template <class Target>
struct SReaderEntry {
    BYTE subtype;
    int (*read)(CMsgReader& in, const Target& target);
};

// Runs the reader of the target's subtype; -1 for a subtype the table does
// not list.
template <class Target, std::size_t N>
int RunReader(const SReaderEntry<Target> (&table)[N], CMsgReader& in, const Target& target)
{
    for (const SReaderEntry<Target>& entry : table)
        if (entry.subtype == target.subtype) return entry.read(in, target);
    return -1;
}

using SNoticeReaderEntry = SReaderEntry<SNoticeTarget>;

// Where a reader of a request's answer hands its object: the socket, the
// category, the answer's subtype, serial and result.
struct SAnswerTarget {
    CRySocket& socket;
    BYTE category;
    BYTE subtype;
    SHORT serial;
    SHORT result;

    // Event 4 for result 1, else 5.
    int Event() const { return sendrequest::ResultEvent(result); }
    // Notifies a result notification object with the answer's serial and
    // result.
    template <class Answer>
    int Hand(Answer& object) const
    {
        return sendrequest::NotifyResult(socket, object, category, subtype, serial, result);
    }
    // Notifies a plain record with the result as the value; answers 0.
    template <class Record>
    int HandRecord(Record* record) const
    {
        socket.Notify(Event(), category, subtype, result, record);
        return 0;
    }
};

using SAnswerReaderEntry = SReaderEntry<SAnswerTarget>;
