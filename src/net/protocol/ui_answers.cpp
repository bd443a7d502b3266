// Answers of the user-interface requests (category 17) and the data lists
// that also arrive as user-interface notifications (category 109 subtype 5).
//
// Every decoded record or list lives until its notification returns. A
// count above the room of its list, a list cut short or a record that fails
// to read makes the whole message malformed: its read error is answered and
// nothing is raised.
#include <memory>

#include "net/protocol/fieldreader.h"
#include "net/protocol/msgio.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_ui.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"

namespace {

// Decodes the answers of category 17 and raises each as a CUIRecvObj through Notify.
// DecodeUIAnswer reads subtype, serial and result, then either raises the object at once or passes
// the remaining bytes to the list, query or submit decoder. Those read a kind or code through
// StartData and pick the record type from it, but only when the result is 1. The object only
// borrows its data from storage owned by the decoding call, so a receiver must copy what it wants
// to keep. Read failures stay in the shared CMsgReader, which is why several reads can precede one
// check.
constexpr BYTE kUIAnswer = 17;
// The failure of a count above its list's room.
constexpr int kOverRoom = -2;

template <class T, int N>
void ReadList(CMsgReader& in, T (&list)[N], int count)
{
    // Stops early when the reader fails and reports nothing itself; the caller finds the failure
    // in the reader.
    FieldReader r{in};
    for (int i = 0; i < count && i < N && in.Ok(); ++i) r.Read(list[i]);
}

// Raises the answer object with the event of its result.
int Raise(CRySocket& sock, CUIRecvObj& obj, BYTE category, BYTE subtype)
{
    sock.Notify(sendrequest::ResultEvent(obj.m_nResult), category, subtype, obj.m_nResult, &obj);
    return 0;
}

// A record decoded on the heap and raised as the answer's data.
template <class R>
int RaiseRecord(CRySocket& sock, CMsgReader& in, CUIRecvObj& obj, BYTE category, BYTE subtype)
{
    // A reader may stop early without failing, as SUIQueryGenre does when no values follow, and
    // the record is still raised. The value-initialised object covers the fields that were not
    // read.
    auto record = std::make_unique<R>();
    FieldReader r{in};
    r.Read(*record);
    if (!in.Ok()) return in.Error();
    obj.m_pData = reinterpret_cast<const BYTE*>(record.get());
    // Only record types that have a Count() set m_nCount; for the others it keeps the value the
    // object was built with.
    if constexpr (requires { record->Count(); }) obj.m_nCount = record->Count();
    return Raise(sock, obj, category, subtype);
}

// A variable list: a count byte and that many elements, raised as an
// array of count elements. Only the first element is read when firstOnly.
template <class E, class ReadElement>
int RaiseVariable(CRySocket& sock, CMsgReader& in, CUIRecvObj& obj, BYTE category, BYTE subtype, ReadElement read,
                  bool firstOnly = false)
{
    int count = 0;
    if (!in.Count8(count, DATALIST_ANY, kOverRoom)) return in.Error();
    // The elements are value-initialised, which matters with firstOnly: a count of 3 reads one
    // element but still raises three, with m_nCount 3. A count of 0 gives an empty array and is
    // raised too.
    auto list = std::make_unique<E[]>(std::size_t(count));
    const int read_count = firstOnly && count > 0 ? 1 : count;
    for (int i = 0; i < read_count && in.Ok(); ++i) read(in, list[i]);
    if (!in.Ok()) return in.Error();
    obj.m_pData = reinterpret_cast<const BYTE*>(list.get());
    obj.m_nCount = count;
    return Raise(sock, obj, category, subtype);
}

template <class E>
int RaiseVariable(CRySocket& sock, CMsgReader& in, CUIRecvObj& obj, BYTE category, BYTE subtype, bool firstOnly = false)
{
    return RaiseVariable<E>(
        sock, in, obj, category, subtype,
        [](CMsgReader& r, E& e) {
            FieldReader f{r};
            f.Read(e);
        },
        firstOnly);
}

// The layout depends on the list kind, and the order of these lines is the order on the wire. Kind
// 7 reads m_by1, m_by2, m_text3, m_by4, m_dw6, m_w8 and then the common tail; kind 15 is the same
// without m_dw6; kinds 5 and 6 put m_by5, m_dw6 and m_by7 before the tail. Fields a kind does not
// carry stay as initialised.
void ReadShip(CMsgReader& in, SUIListShip& e, int kind)
{
    FieldReader r{in};
    r.Read(e.m_by1);
    if (kind == 7 || kind == 15) r.Fields(e.m_by2, e.m_text3, e.m_by4);
    if (kind == 5 || kind == 6) r.Fields(e.m_by5, e.m_dw6, e.m_by7);
    if (kind == 7) r.Fields(e.m_dw6, e.m_w8);
    if (kind == 15) r.Fields(e.m_w8);
    r.Fields(e.m_w9, e.m_by10, e.m_w11, e.m_by12);
}

// The head of the data of an answer: serial, result and the command code
// or list kind, read into obj's value. False once the reader failed.
template <class Code>
bool StartData(CMsgReader& in, CUIRecvObj& obj, Code& code, SHORT serial, SHORT result)
{
    obj.m_nSerial = serial;
    obj.m_nResult = result;
    FieldReader r{in};
    // The type of code sets the width read: one byte for the list kinds, two for the query and
    // submit codes.
    r.Read(code);
    obj.m_nValue = code;
    return in.Ok();
}

// A text handed on as wide text.
int RaiseText(CRySocket& sock, CMsgReader& in, CUIRecvObj& obj, BYTE category, BYTE subtype, int capacity)
{
    // The receiver gets the address of this CString object, not of its characters, and it is valid
    // only until Raise returns.
    CString text;
    if (!in.String(text, capacity)) return in.Error();
    obj.m_pData = reinterpret_cast<const BYTE*>(&text);
    return Raise(sock, obj, category, subtype);
}

}  // namespace

// ---- Record readers ---------------------------------------------------------

template <class A, int NA, class B, int NB>
void SUITwoLists<A, NA, B, NB>::ReadFrom(CMsgReader& in)
{
    // Both counts stand before both lists, so counts 2 and 1 are followed by two A elements and
    // then one B. They are checked before anything is stored, so neither can exceed its array.
    int c1 = 0, c2 = 0;
    in.Count8(c1, NA, kOverRoom);
    in.Count8(c2, NB, kOverRoom);
    if (!in.Ok()) return;
    m_byCount1 = BYTE(c1);
    m_byCount2 = BYTE(c2);
    ReadList(in, m_list1, c1);
    ReadList(in, m_list2, c2);
}

// Same layout as the two-list record: three counts first, then the three lists in the same order.
template <class A, int NA, class B, int NB, class C, int NC>
void SUIThreeLists<A, NA, B, NB, C, NC>::ReadFrom(CMsgReader& in)
{
    int c1 = 0, c2 = 0, c3 = 0;
    in.Count8(c1, NA, kOverRoom);
    in.Count8(c2, NB, kOverRoom);
    in.Count8(c3, NC, kOverRoom);
    if (!in.Ok()) return;
    m_byCount1 = BYTE(c1);
    m_byCount2 = BYTE(c2);
    m_byCount3 = BYTE(c3);
    ReadList(in, m_list1, c1);
    ReadList(in, m_list2, c2);
    ReadList(in, m_list3, c3);
}

void SUIList16::SGoods::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    r.Fields(m_by1, m_dw2, m_byLow, m_byHigh, m_dw5);
    if (!in.Ok() || m_byHigh < m_byLow) return;
    // The range is inclusive: low 2 and high 4 give three values, stored from index 0, while low 2
    // and high 5 give four and fail the message. A high below low returns above, with no values
    // read and no failure.
    const int count = m_byHigh - m_byLow + 1;
    if (count > 3) {
        in.Fail(kOverRoom);
        return;
    }
    m_byCount = BYTE(count);
    for (int i = 0; i < count; ++i) r.Read(m_dwValue[i]);
}

void SUIQueryGenre::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    r.Fields(m_by1, m_by2, m_n3);
    // No values follow when either number is zero or negative; the record then ends here and is
    // still valid.
    if (!in.Ok() || m_by2 <= 0 || m_n3 <= 0) return;
    if (m_n3 > 2000) {
        in.Fail(kOverRoom);
        return;
    }
    for (int i = 0; i < m_n3; ++i) r.Read(m_wValue[i]);
}

void SUIQuery88::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    r.Fields(m_dw1, m_by2, m_text3);
    int size = 0;
    // The block may be shorter than m_by4; its real size is kept only when the read succeeded.
    if (in.Block(m_by4, int(sizeof m_by4), &size)) m_by4Size = BYTE(size);
    r.Fields(m_array5, m_by6, m_list7);
}

void SUISubmit72::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    r.Read(m_nCount);
    // The bound must be checked before the loop, since the count comes from the message and
    // indexes m_entry. A count of 0 goes straight on to m_w3.
    if (in.Ok() && m_nCount > 15) {
        in.Fail(kOverRoom);
        return;
    }
    for (int i = 0; i < m_nCount; ++i) r.Fields(m_entry[i].m_dw1, m_entry[i].m_w2);
    r.Fields(m_w3);
}

void SUISubmit94::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    r.Fields(m_dw1, m_n2);
    // A negative m_n2 means that no text follows, so the record ends after it.
    if (in.Ok() && m_n2 >= 0) r.Read(m_text3);
}

// ---- Decoders ---------------------------------------------------------------

int CRySocket::DecodeUIList(const BYTE* data, int length, BYTE category, BYTE subtype, SHORT serial, SHORT result)
{
    CMsgReader in(data, length);
    CUIRecvObj obj;
    BYTE kind = 0;
    if (!StartData(in, obj, kind, serial, result)) return in.Error();
    // Any result other than 1 is raised with serial, result and kind alone; the bytes after the
    // kind are not read.
    if (result != 1) return Raise(*this, obj, category, subtype);
    switch (kind) {
    case 3:
    case 27:
    case 67:
    case 71:
    case 72:
    case 78:
    case 88: return RaiseVariable<SKeyedItem>(*this, in, obj, category, subtype);
    case 9:
    case 20: return RaiseVariable<SKeyedPricedItem>(*this, in, obj, category, subtype);
    case 4:
    case 32:
    case 62: return RaiseVariable<SUIListGenre>(*this, in, obj, category, subtype);
    case 63: return RaiseVariable<SUIListGenre63>(*this, in, obj, category, subtype);
    case 5:
    case 6:
    case 7:
    case 15:
        // The reader needs the kind to choose the fields of each element, so it is captured here
        // instead of using the plain FieldReader overload.
        return RaiseVariable<SUIListShip>(*this, in, obj, category, subtype,
                                          [kind](CMsgReader& r, SUIListShip& e) { ReadShip(r, e, kind); });
    case 66: return RaiseVariable<SUIList66>(*this, in, obj, category, subtype);
    case 17: return RaiseVariable<SUIList17>(*this, in, obj, category, subtype);
    case 21: return RaiseVariable<SUIList21>(*this, in, obj, category, subtype);
    case 64: return RaiseVariable<SUIList64>(*this, in, obj, category, subtype, true);
    case 8:
    case 19: return RaiseRecord<SUIList8>(*this, in, obj, category, subtype);
    case 39: return RaiseRecord<SUIList39>(*this, in, obj, category, subtype);
    case 54:
    case 77: return RaiseRecord<SUIList54>(*this, in, obj, category, subtype);
    case 68: return RaiseRecord<SUIList68>(*this, in, obj, category, subtype);
    case 75: return RaiseRecord<SUIList75>(*this, in, obj, category, subtype);
    case 76: return RaiseRecord<SUIList76>(*this, in, obj, category, subtype);
    case 53: return RaiseRecord<SUIList53>(*this, in, obj, category, subtype);
    case 16: return RaiseRecord<SUIList16>(*this, in, obj, category, subtype);
    // An unknown kind is skipped without a notification and without an error, unlike an unknown
    // submit code, which is still raised.
    default: return 0;
    }
}

int CRySocket::DecodeUIQueryAnswer(const BYTE* data, int length, BYTE category, BYTE subtype, SHORT serial,
                                   SHORT result)
{
    CMsgReader in(data, length);
    CUIRecvObj obj;
    WORD code = 0;
    if (!StartData(in, obj, code, serial, result)) return in.Error();
    if (result != 1) return Raise(*this, obj, category, subtype);
    switch (code) {
    case 4:
    case 32:
    case 62:
    case 63: return RaiseRecord<SUIQueryGenre>(*this, in, obj, category, subtype);
    case 47: return RaiseRecord<SUIQuery47>(*this, in, obj, category, subtype);
    // These codes carry no data, so the object goes out with m_pData untouched.
    case 48:
    case 49:
    case 50: return Raise(*this, obj, category, subtype);
    case 52: return RaiseText(*this, in, obj, category, subtype, 120);
    case 77: return RaiseRecord<SUIQuery77>(*this, in, obj, category, subtype);
    case 78: return RaiseRecord<SUIQuery78>(*this, in, obj, category, subtype);
    case 88: return RaiseRecord<SUIQuery88>(*this, in, obj, category, subtype);
    default: return 0;
    }
}

int CRySocket::DecodeUISubmitAnswer(const BYTE* data, int length, BYTE category, BYTE subtype, SHORT serial,
                                    SHORT result)
{
    CMsgReader in(data, length);
    CUIRecvObj obj;
    WORD code = 0;
    if (!StartData(in, obj, code, serial, result)) return in.Error();
    if (result != 1) return Raise(*this, obj, category, subtype);
    switch (code) {
    case 55: {
        BYTE value = 0;
        if (!in.Byte(value)) return in.Error();
        // Points at a local byte, so Raise has to be called inside this block.
        obj.m_pData = &value;
        return Raise(*this, obj, category, subtype);
    }
    case 61: return RaiseText(*this, in, obj, category, subtype, 60);
    case 72: return RaiseRecord<SUISubmit72>(*this, in, obj, category, subtype);
    case 77: return RaiseRecord<SUISubmit77>(*this, in, obj, category, subtype);
    case 90:
    case 93: return RaiseRecord<SUISubmit90>(*this, in, obj, category, subtype);
    case 94: return RaiseRecord<SUISubmit94>(*this, in, obj, category, subtype);
    case 95: return RaiseRecord<SUISubmit95>(*this, in, obj, category, subtype);
    // Codes without data of their own are raised all the same, so the receiver learns that the
    // submit succeeded.
    default: return Raise(*this, obj, category, subtype);
    }
}

int CRySocket::DecodeUIAnswer(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    SHORT serial = 0;
    SHORT result = 0;
    in.Byte(subtype);
    in.Short(serial);
    in.Short(result);
    if (!in.Ok()) return in.Error();
    // Position counts from the start of data, category byte included: 1 + 1 + 2 + 2 puts rest at
    // data + 6, where the kind or code begins. The decoders called below build a new reader over
    // rest, so they must not be given the whole message.
    const BYTE* rest = data + in.Position();
    const int restLength = length - in.Position();
    switch (subtype) {
    case 1:
    case 2:
    case 31:
    case 32:
    case 21: {
        CUIRecvObj obj;
        obj.m_nSerial = serial;
        obj.m_nResult = result;
        // Subtype 21 has no value after the result. The other four must have one whatever the
        // result is, and a message without it is malformed.
        if (subtype != 21 && !in.ShortS(obj.m_nValue)) return in.Error();
        return Raise(*this, obj, kUIAnswer, subtype);
    }
    case 3: return DecodeUIQueryAnswer(rest, restLength, kUIAnswer, subtype, serial, result);
    case 4: return DecodeUISubmitAnswer(rest, restLength, kUIAnswer, subtype, serial, result);
    case 5: return DecodeUIList(rest, restLength, kUIAnswer, subtype, serial, result);
    // An unknown subtype answers -1, whereas an unknown list kind or query code answers 0.
    default: return -1;
    }
}
