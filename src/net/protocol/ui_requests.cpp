// Facility requests (category 17): the command header of subtypes 1 to 4,
// the list header of subtype 5 and the three requests with the own
// character's id.
#include "common/utf8.h"
#include "net/protocol/msgio.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/uifields.h"

namespace {

// Packs and sends the requests of category 17. Each CRySocket method picks a header helper, and
// all of them end in SendUI, which takes a serial, fills a stack buffer and sends it. Variable
// content is collected in a CUIFields, which stores copies of the values as deferred writers and
// runs them in the order they were added once the header is out. Bad arguments caught while
// packing mark the CMsgWriter as failed, so a partly written message is dropped instead of sent.
constexpr BYTE kCategory = 17;

// Takes the serial, then packs head(writer, serial) into Size bytes and
// sends it with the stamp flag set: the serial, -1 when the socket refused
// it, 0 when packing failed. refuse, when true, answers -1 before packing.
template <int Size, class Head>
int SendUI(CRySocket& sock, bool refuse, Head&& head)
{
    // The serial is taken before the refusal is checked, so a refused request uses one up as well.
    const SHORT serial = sock.NextRequestSerial();
    if (refuse) return -1;
    BYTE message[Size];
    CMsgWriter out(message, Size);
    // Checks the writer as well as head's result, because the heads ignore the results of their
    // single writes and count on the writer to remember a failure.
    if (!head(out, serial) || !out.Ok()) return 0;
    return sock.SendGameMessage(message, out.Length(), 0, 1) ? serial : -1;
}

// [17][subtype][code][serial][kind][id] and the fields.
template <int Size>
int SendCommandHeader(CRySocket& sock, BYTE subtype, int code, DWORD kind, DWORD id, const CUIFields* fields,
                      bool refuse = false)
{
    // The header takes 1 + 1 + 2 + 2 + 1 + 4 = 11 bytes of Size, so a 64-byte buffer leaves 53 for
    // the fields. Capturing by reference is fine because SendUI calls this before it returns.
    return SendUI<Size>(sock, refuse, [&](CMsgWriter& out, SHORT serial) {
        out.Byte(kCategory);
        out.Byte(subtype);
        out.Word(code);
        out.Word(serial);
        out.Byte(int(kind));
        out.Dword(id);
        return !fields || fields->Write(out);
    });
}

// [17][5][code][serial] and what fill writes.
template <int Size, class Fill>
int SendList(CRySocket& sock, int code, Fill&& fill)
{
    // The code is a single byte here, not a word as in the command header, which makes this header
    // 5 bytes long.
    return SendUI<Size>(sock, false, [&](CMsgWriter& out, SHORT serial) {
        out.Byte(kCategory);
        out.Byte(5);
        out.Byte(code);
        out.Word(serial);
        return fill(out);
    });
}

// [17][subtype][serial][own id] and, for the trade goods, the target id.
int SendOwnRequest(CRySocket& sock, BYTE subtype, DWORD ownId, const DWORD* targetId)
{
    // There is no code in this header: 8 bytes with the own id alone, 12 with a target id.
    return SendUI<64>(sock, false, [&](CMsgWriter& out, SHORT serial) {
        out.Byte(kCategory);
        out.Byte(subtype);
        out.Word(serial);
        out.Dword(ownId);
        if (targetId) out.Dword(*targetId);
        return true;
    });
}

// Writes the key words only; a caller that needs a count must write it first. A null pointer is
// accepted with count 0 and fails the message with a positive count.
bool WriteKeys(CMsgWriter& out, const CItemID* keys, int count)
{
    if (count < 0 || (count > 0 && !keys)) {
        out.Fail(-1);
        return false;
    }
    for (int i = 0; i < count; ++i)
        for (DWORD word : keys[i].m_dwKey) out.Dword(word);
    return out.Ok();
}

bool WriteByteCount(CMsgWriter& out, int count)
{
    // The range is checked because the count has to fit one byte; 256 would not.
    if (count < 0 || count > 255) {
        out.Fail(-1);
        return false;
    }
    return out.Byte(count);
}

// The buffer of a submit: by its code.
int SubmitCapacity(int code)
{
    // Each size returned here needs a matching case in SendUISubmit. A size without one would be
    // sent through the 64-byte default there.
    switch (code) {
    case 24:
    case 74: return 32;
    case 5:
    case 6: return 256;
    case 3:
    case 8:
    case 13:
    case 14:
    case 61:
    case 67:
    case 71:
    case 72:
    case 91:
    case 92:
    case 93:
    case 94:
    case 95:
    case 97:
    case 99: return 512;
    case 9:
    case 17:
    case 19:
    case 20:
    case 27:
    case 39:
    case 75:
    case 76:
    case 83:
    case 84:
    case 90: return 1024;
    // The trade goods plan: up to 15 goods of 8 levels (1332 bytes).
    case 16:
    case 43:
    case 55:
    case 56:
    case 68:
    case 73: return 2048;
    default: return 64;
    }
}

}  // namespace

// Nothing is written yet: the value is captured and packed when Write runs, so the order of the
// chained calls is the order on the wire.
CUIFields& CUIFields::Byte(int value)
{
    m_fields.push_back([value](CMsgWriter& out) { return out.Byte(value); });
    return *this;
}

CUIFields& CUIFields::Word(int value)
{
    m_fields.push_back([value](CMsgWriter& out) { return out.Word(value); });
    return *this;
}

CUIFields& CUIFields::Dword(DWORD value)
{
    m_fields.push_back([value](CMsgWriter& out) { return out.Dword(value); });
    return *this;
}

CUIFields& CUIFields::Key(const CItemID& key) { return Keys(&key, 1); }

// Copies the keys, so the caller's array may be gone by the time Write runs. No count is added;
// put ByteCount before it where the layout has one.
CUIFields& CUIFields::Keys(const CItemID* keys, int count)
{
    std::vector<CItemID> copy;
    if (keys && count > 0) copy.assign(keys, keys + count);
    // A positive count without keys becomes -1, which makes WriteKeys fail the message later. The
    // chained call itself has no way to report an error.
    const int n = (count > 0 && !keys) ? -1 : count;
    m_fields.push_back([copy = std::move(copy), n](CMsgWriter& out) { return WriteKeys(out, copy.data(), n); });
    return *this;
}

// Separate from the arrays because some layouts put it before interleaved entries, as
// SendUIBazaarWatch does.
CUIFields& CUIFields::ByteCount(int count)
{
    m_fields.push_back([count](CMsgWriter& out) { return WriteByteCount(out, count); });
    return *this;
}

namespace {
// A counted array field: the values are copied now and written later; a
// negative count or missing values fail the packing.
template <class T, class Write>
std::function<bool(CMsgWriter&)> ArrayField(const T* values, int count, Write write)
{
    std::vector<T> copy;
    if (values && count > 0) copy.assign(values, values + count);
    // Worked out now because the pointer is not kept. Without the flag, a missing array would look
    // like an empty one when it is written.
    const bool bad = count < 0 || (count > 0 && !values);
    return [copy = std::move(copy), bad, write](CMsgWriter& out) {
        if (bad) {
            out.Fail(-1);
            return false;
        }
        return write(out, copy.data(), int(copy.size()));
    };
}
}  // namespace

CUIFields& CUIFields::DwordArray(const DWORD* values, int count)
{
    m_fields.push_back(
        ArrayField(values, count, [](CMsgWriter& out, const DWORD* v, int n) { return out.DwordArray(v, n); }));
    return *this;
}

CUIFields& CUIFields::WordArray(const WORD* values, int count)
{
    m_fields.push_back(
        ArrayField(values, count, [](CMsgWriter& out, const WORD* v, int n) { return out.WordArray(v, n); }));
    return *this;
}

// A null pointer with length 0 is an empty block. A negative length, or a positive one without
// data, fails the packing; Text and ShortText rely on this method too.
CUIFields& CUIFields::Block(const void* data, int length)
{
    std::vector<BYTE> copy;
    if (data && length > 0) copy.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
    const bool bad = length < 0 || (length > 0 && !data);
    m_fields.push_back([copy = std::move(copy), bad](CMsgWriter& out) {
        if (bad) {
            out.Fail(-1);
            return false;
        }
        return out.Block(copy.data(), int(copy.size()));
    });
    return *this;
}

CUIFields& CUIFields::Text(const CString& text)
{
    CStringA utf8;
    EncodeUtf8(text.GetString(), utf8, text.GetLength());
    // The length passed on is in UTF-8 bytes, which can exceed the number of characters.
    return Block(utf8.GetString(), utf8.GetLength());
}

CUIFields& CUIFields::ShortText(const CString& text)
{
    CStringA utf8;
    EncodeUtf8(text.GetString(), utf8, text.GetLength());
    // The limit applies to encoded bytes: 42 characters of three bytes each make 126 and pass, 50
    // make 150 and fail. The length of -1 adds a field that is bound to fail, so the whole request
    // is dropped, not shortened.
    if (utf8.GetLength() > 127) return Block(nullptr, -1);
    return Block(utf8.GetString(), utf8.GetLength());
}

// Stops at the first field that fails. The fields are left in place and are not consumed by
// writing.
bool CUIFields::Write(CMsgWriter& out) const
{
    for (const auto& field : m_fields)
        if (!field(out)) return false;
    return out.Ok();
}

int CRySocket::SendUICommand(int code, DWORD targetKind, DWORD targetId)
{
    // Only target kinds 0 and 1 with a nonzero id are sent; anything else answers -1. Queries and
    // submits have no such check.
    return SendCommandHeader<256>(*this, 1, code, targetKind, targetId, nullptr, targetKind > 1 || targetId == 0);
}

int CRySocket::SendUIKeyCommand(int code, DWORD targetKind, DWORD targetId)
{
    return SendCommandHeader<256>(*this, 2, code, targetKind, targetId, nullptr, targetKind > 1 || targetId == 0);
}

int CRySocket::SendUIQuery(int code, DWORD targetKind, DWORD targetId, const CUIFields& fields)
{
    return SendCommandHeader<64>(*this, 3, code, targetKind, targetId, &fields);
}

int CRySocket::SendUISubmit(int code, DWORD targetKind, DWORD targetId, const CUIFields& fields)
{
    // The buffer size is a template argument and must be a constant, so the capacity found at run
    // time is mapped to one instantiation each.
    switch (SubmitCapacity(code)) {
    case 32: return SendCommandHeader<32>(*this, 4, code, targetKind, targetId, &fields);
    case 256: return SendCommandHeader<256>(*this, 4, code, targetKind, targetId, &fields);
    case 512: return SendCommandHeader<512>(*this, 4, code, targetKind, targetId, &fields);
    case 1024: return SendCommandHeader<1024>(*this, 4, code, targetKind, targetId, &fields);
    case 2048: return SendCommandHeader<2048>(*this, 4, code, targetKind, targetId, &fields);
    default: return SendCommandHeader<64>(*this, 4, code, targetKind, targetId, &fields);
    }
}

int CRySocket::SendUIChangeEquip(DWORD ownId, const CItemID (&keys)[6])
{
    // The array reference fixes the number at six, so no count is written before the keys.
    return SendUISubmit(67, 0, ownId, CUIFields().Keys(keys, 6));
}

int CRySocket::SendRecipeRequest(DWORD ownId, int recipeId)
{
    return SendUIQuery(77, 0, ownId, CUIFields().Word(recipeId));
}

int CRySocket::SendProduceItems(DWORD ownId, int recipeId, const CItemID* keys, int count)
{
    CUIFields fields;
    fields.Word(recipeId).ByteCount(count);
    if (count > 0) {
        // Returns before a serial is taken. A negative count skips this block and fails later in
        // ByteCount, which answers 0 instead of -1.
        if (!keys) return -1;
        fields.Keys(keys, count);
    }
    return SendUISubmit(77, 0, ownId, fields);
}

int CRySocket::SendProduceRecipe(DWORD ownId, int recipeId)
{
    return SendUISubmit(96, 0, ownId, CUIFields().Word(recipeId));
}

int CRySocket::SendUIBazaarWatch(DWORD value, const CItemID* keys, const WORD* counts, const DWORD* prices, int count)
{
    CUIFields fields;
    fields.Dword(value).ByteCount(count);
    // With count 2 the fields are value, 2, then key, count and price for each entry in turn. If
    // one of the arrays is missing, the failing block replaces the entries and nothing is sent.
    // value also goes into the header as the target id.
    const bool lists = count <= 0 || (keys && counts && prices);
    if (!lists) fields.Block(nullptr, -1);
    for (int i = 0; lists && i < count; ++i) fields.Key(keys[i]).Word(counts[i]).Dword(prices[i]);
    return SendUISubmit(76, 0, value, fields);
}

int CRySocket::SendUIItemList(int code, const DWORD* values, int count)
{
    return SendList<1024>(*this, code,
                          [&](CMsgWriter& out) { return CUIFields().DwordArray(values, count).Write(out); });
}

int CRySocket::SendUIDiscoveryList(int code, const WORD* ids, int count)
{
    return SendList<2048>(*this, code, [&](CMsgWriter& out) { return CUIFields().WordArray(ids, count).Write(out); });
}

int CRySocket::SendUICommandData(int code, const void* data, int length)
{
    return SendList<1024>(*this, code, [&](CMsgWriter& out) { return CUIFields().Block(data, length).Write(out); });
}

int CRySocket::SendUIQuestProgress(DWORD value, const DWORD* values, int count)
{
    return SendList<1024>(*this, 64, [&](CMsgWriter& out) {
        // The value stands between the list header and the array, and the list code is fixed at
        // 64.
        out.Dword(value);
        return CUIFields().DwordArray(values, count).Write(out);
    });
}

int CRySocket::SendUIItemKeys(int code, const CItemID* keys, int count)
{
    return SendList<1024>(*this, code, [&](CMsgWriter& out) {
        // Checked before the cast, which would turn -1 into a huge unsigned count. The count is a
        // 32-bit value here, not a byte.
        if (count < 0) {
            out.Fail(-1);
            return false;
        }
        out.Dword(DWORD(count));
        return WriteKeys(out, keys, count);
    });
}

int CRySocket::SendUICommandItems(int code, const SUICommandItems& lists)
{
    return SendList<1024>(*this, code, [&](CMsgWriter& out) {
        // These two helpers drop the results of their writes; the final out.Ok() catches a failure
        // in any of them. Used one after the other they put all counts before all keys.
        const auto counts = [&](int n) {
            for (int i = 0; i < n; ++i) WriteByteCount(out, lists.nKeys[i]);
        };
        const auto keys = [&](int n) {
            for (int i = 0; i < n; ++i) WriteKeys(out, lists.pKeys[i], lists.nKeys[i]);
        };
        switch (code) {
        case 8:
        case 16:
        case 19:
            CUIFields().DwordArray(lists.pIds, lists.nIds).Write(out);
            // A negative count is written as 0 only to keep the cast in range; WriteKeys then
            // fails on the real count and the message is not sent.
            out.Dword(DWORD(lists.nKeys[1] < 0 ? 0 : lists.nKeys[1]));
            WriteKeys(out, lists.pKeys[1], lists.nKeys[1]);
            break;
        case 39:
        case 54:
        case 77:
            counts(2);
            keys(2);
            break;
        case 53:
            out.Word(lists.wValue);
            out.Dword(DWORD(lists.nKeys[1] < 0 ? 0 : lists.nKeys[1]));
            WriteKeys(out, lists.pKeys[1], lists.nKeys[1]);
            break;
        case 68:
            WriteByteCount(out, lists.nKeys[0]);
            WriteByteCount(out, lists.nBytes);
            WriteKeys(out, lists.pKeys[0], lists.nKeys[0]);
            // Must come before the loop, which would otherwise read through a null pointer.
            // Failing the writer also ends the loop through its out.Ok() condition.
            if (lists.nBytes > 0 && !lists.pBytes) out.Fail(-1);
            for (int i = 0; i < lists.nBytes && out.Ok(); ++i) out.Byte(lists.pBytes[i]);
            break;
        case 75:
            counts(3);
            keys(3);
            break;
        // Other codes send the list header with no content after it.
        default: break;
        }
        return out.Ok();
    });
}

// Passes no target, so the message ends after the own id.
int CRySocket::SendUIQuestInfoRequest(DWORD ownId) { return SendOwnRequest(*this, 21, ownId, nullptr); }

int CRySocket::SendUITradeGoodsBuyRequest(DWORD ownId, DWORD targetId)
{
    return SendOwnRequest(*this, 31, ownId, &targetId);
}

int CRySocket::SendUITradeGoodsSellRequest(DWORD ownId, DWORD targetId)
{
    return SendOwnRequest(*this, 32, ownId, &targetId);
}
