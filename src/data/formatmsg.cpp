/*
 * Turns numbered UTF-16 templates into finished texts. A load fills an id-to-offset map and one
 * text block; Format then finds a template by id and walks its segments twice. The first pass
 * learns how many number and text slots the template needs, the arguments are dealt into those
 * slots in call order, and the second pass joins literals and formatted pieces. The free functions
 * write into the data context's ring of strings, so a returned pointer holds only until the ring
 * comes round. The condition functions at the end pick an id from a number and take the same path.
 */
#include "data/formatmsg.h"

#include <algorithm>
#include <cstdio>

#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/datakeys.h"
#include "data/formatmsg_hangul.h"
#include "data/mempack.h"
#include "win32/runlog.h"

IMPLEMENT_DYNAMIC(CParam, CObject)
IMPLEMENT_DYNAMIC(CParamDigit, CParam)
IMPLEMENT_DYNAMIC(CParamString, CParam)

CParamString::CParamString(const CCoreCharacter& character)
    : m_strText(character.GetName()), m_bFlag(character.GetFormFlag())
{}

namespace {

// Suffixes of string formatter kind 2, chosen by the parameter's flag.
constexpr WCHAR kFlagSetSuffix[] = {0x504D, 0x5FDF, 0x505D, 0x50AB, 0};
constexpr WCHAR kFlagClearSuffix[] = {0x612D, 0x60D7, 0};

// A read-only view of one template inside the text block; every read is
// checked against the end of the block.
class TemplateView {
public:
    TemplateView(const std::vector<BYTE>& block, DWORD offset) : block_(block), base_(offset) {}

    // Reads one little-endian 16-bit value. The position is summed in 64 bits, so a negative
    // offset or a large base can't wrap round into the block; a failed read leaves v as it was.
    bool Word(long long at, WORD& v) const
    {
        const long long pos = static_cast<long long>(base_) + at;
        if (pos < 0 || pos + 2 > static_cast<long long>(block_.size())) return false;
        v = static_cast<WORD>(block_[static_cast<std::size_t>(pos)] | (block_[static_cast<std::size_t>(pos) + 1] << 8));
        return true;
    }

    // A zero-terminated UTF-16 text at template offset `at`; a text without
    // terminator ends at the block end. Returns the offset after it.
    long long Text(long long at, CString& out) const
    {
        out.Empty();
        WORD u = 0;
        while (Word(at, u)) {
            at += 2;
            if (u == 0) return at;
            out.AppendChar(static_cast<WCHAR>(u));
        }
        return at;
    }

private:
    const std::vector<BYTE>& block_;
    DWORD base_;
};

struct Segment {
    WORD kind = 0;
    long long data = 0;
};

// A parameter segment's fields.
struct ParamSegment {
    int formatter = 0;
    int number = 0;
    CString spec;
    // Appended as it stands by formatter 0 and taken as the particle example by formatter 1;
    // formatter 2 doesn't use it.
    CString extra;
    // 'd', 's' or 0 for any other type.
    WCHAR type = 0;
};

bool ReadSegments(const TemplateView& view, std::vector<Segment>& segments)
{
    WORD count = 0;
    if (!view.Word(2, count)) return false;
    segments.clear();
    segments.reserve(count);
    for (int i = 0; i < count; ++i) {
        WORD kind = 0, offset = 0;
        // Descriptors begin at byte 4 and take six bytes each, of which the last two are not read.
        // For i = 2 the kind is at 16 and the data offset at 18.
        if (!view.Word(4 + 6 * i, kind) || !view.Word(4 + 6 * i + 2, offset)) return false;
        segments.push_back({kind, static_cast<SHORT>(offset)});
    }
    return true;
}

// The two leading values must be readable or the segment fails. The extra text begins right after
// the spec's terminator, so both have to be read in this order.
bool ReadParam(const TemplateView& view, const Segment& seg, ParamSegment& p)
{
    WORD formatter = 0, number = 0;
    if (!view.Word(seg.data, formatter) || !view.Word(seg.data + 2, number)) return false;
    p.formatter = formatter;
    p.number = static_cast<SHORT>(number);
    const long long next = view.Text(seg.data + 4, p.spec);
    view.Text(next, p.extra);
    const int n = p.spec.GetLength();
    // Only the last character decides the type: "%3d" is a number, while "%d G" has type 0 and
    // later prints nothing.
    const WCHAR last = n > 0 ? p.spec.GetAt(n - 1) : 0;
    p.type = (last == u'd' || last == u's') ? last : 0;
    return true;
}

// The working lists of a formatting, kept per thread for their room: the
// texts of every frame format without asking the heap.
struct FormatScratch {
    std::vector<Segment> segments;
    std::vector<ParamSegment> fields;
    std::vector<LONG> digitSlots;
    // Borrowed from the caller's arguments. Pointers left over from an earlier call are stale, and
    // Format replaces the whole list before reading it.
    std::vector<const CParamString*> stringSlots;
    CString piece;
};

FormatScratch& Scratch()
{
    // One object serves every Format call of a thread, so a Format started inside another on the
    // same thread would overwrite the lists of the outer one.
    thread_local FormatScratch scratch;
    return scratch;
}

static_assert(CDataContext::FORMAT_RESULTS == FORMAT_RESULT_RING);

}  // namespace

bool CFormatMessageMap::LoadFromMemory(const BYTE* data, DWORD size)
{
    if (!data || size == 0) return false;
    CMemPack pack(data, size);
    const LONG headerLength = pack.ReadLong();
    // The length is signed: a negative one must be refused before the cast, which would make it a
    // huge skip.
    if (pack.IsFailed() || headerLength < 0 || !pack.Skip(static_cast<DWORD>(headerLength))) return false;
    const DWORD count = pack.ReadDWord();
    const DWORD textOffset = pack.ReadDWord();
    if (pack.IsFailed()) return false;
    // An index entry takes 8 bytes. The product is formed in 64 bits, because a count of
    // 0x20000000 would wrap to 0 in 32 bits and pass; checking here also keeps a false count away
    // from the reserve below.
    if (static_cast<std::uint64_t>(count) * 8 > pack.GetRemaining()) return false;

    m_map.reserve(std::max<std::size_t>(1, static_cast<std::size_t>(count) * 6 / 5));
    for (DWORD i = 0; i < count; ++i) {
        CFormatMessage m;
        m.m_dwId = pack.ReadDWord();
        m.m_dwOffset = pack.ReadDWord();
        // With a duplicate id the later entry wins. The map isn't cleared first, so RemoveAll
        // belongs before loading a different table: ids left from the old one would point into the
        // new text.
        m_map[m.m_dwId] = m;
    }
    if (!pack.Seek(textOffset)) return false;
    const DWORD textSize = pack.ReadDWord();
    if (pack.IsFailed() || textSize > pack.GetRemaining()) return false;
    m_text.assign(textSize, 0);
    if (textSize && !pack.ReadBytes(m_text.data(), textSize)) return false;
    // TemplateView reads m_text directly, so the whole block is brought into its plain form once,
    // here.
    datakeys::ScrambleBytes(m_text.data(), m_text.size());
    return true;
}

bool CFormatMessageMap::Load(const std::string& path)
{
    CMemPackDecodeLocalizeFile reader;
    if (!reader.OpenLocalizedFile(path)) return false;
    // LoadFromMemory copies what it keeps, which is why the reader can be closed right after it.
    const bool ok = LoadFromMemory(reader.GetData(), reader.GetSize());
    reader.Close();
    return ok;
}

void CFormatMessageMap::RemoveAll()
{
    m_map.clear();
    m_text.clear();
    // clear alone would keep the block's memory allocated.
    m_text.shrink_to_fit();
}

const CFormatMessage* CFormatMessageMap::Find(DWORD id) const
{
    auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : &it->second;
}

std::vector<DWORD> CFormatMessageMap::GetIds() const
{
    std::vector<DWORD> ids;
    ids.reserve(m_map.size());
    for (const auto& [id, message] : m_map) ids.push_back(id);
    return ids;
}

namespace {
void LogExtraArgument(DWORD id, const char* kind, int position)
{
    platform::LogFormat(platform::LogLevel::Warning, "message %lu: extra %s argument %d ignored",
                        static_cast<unsigned long>(id), kind, position + 1);
}
}  // namespace

// Arguments are matched by type and order, not by overall position. For a template naming d number
// 2, s number 1 and d number 1, the arguments 5, "x", 7 fill the number slots with 5 and 7, and
// the text shows 7, x, 5.
void CFormatMessageMap::Format(DWORD id, const CParam* const* params, int count, CString& out) const
{
    out.Empty();
    const CFormatMessage* message = Find(id);
    if (!message) return;
    const TemplateView view(m_text, message->m_dwOffset);
    FormatScratch& scratch = Scratch();
    std::vector<Segment>& segments = scratch.segments;
    if (!ReadSegments(view, segments)) return;

    // First pass: how many numbers and strings the template names.
    std::vector<ParamSegment>& fields = scratch.fields;
    // Entries kept by resize still hold the fields of an earlier template, hence the reset of each
    // one below.
    fields.resize(segments.size());
    for (ParamSegment& p : fields) {
        p.formatter = p.number = 0;
        p.spec.Empty();
        p.extra.Empty();
        p.type = 0;
    }
    int digits = 0, strings = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].kind == 0) continue;
        ParamSegment& p = fields[i];
        if (!ReadParam(view, segments[i], p)) {
            p.type = 0;
            continue;
        }
        // The highest number counts, not how many segments there are: a template that names only
        // number 3 has three slots and shows the third number given.
        if (p.type == u'd') digits = std::max(digits, p.number);
        if (p.type == u's') strings = std::max(strings, p.number);
    }

    std::vector<LONG>& digitSlots = scratch.digitSlots;
    // Slots that get no argument keep 0 or null, and print as the number 0 or an empty text.
    digitSlots.assign(static_cast<std::size_t>(digits), 0);
    std::vector<const CParamString*>& stringSlots = scratch.stringSlots;
    stringSlots.assign(static_cast<std::size_t>(strings), nullptr);
    int nextDigit = 0, nextString = 0;
    // Arguments past the total number of slots are neither used nor logged. Null entries use up
    // this allowance: for a single number slot, the arguments null, 5 end after the null and the
    // slot stays 0.
    const int take = std::min(digits + strings, std::max(count, 0));
    for (int i = 0; i < take; ++i) {
        const CParam* param = params[i];
        if (!param) continue;
        // An argument of a kind whose slots are all taken has no place in
        // the text: it is left out and logged, and the rest still fills.
        if (param->GetType() == CParam::TYPE_DIGIT) {
            if (nextDigit >= digits) {
                LogExtraArgument(id, "number", i);
                continue;
            }
            digitSlots[static_cast<std::size_t>(nextDigit++)] = static_cast<const CParamDigit*>(param)->m_lValue;
        } else if (param->GetType() == CParam::TYPE_STRING) {
            if (nextString >= strings) {
                LogExtraArgument(id, "text", i);
                continue;
            }
            stringSlots[static_cast<std::size_t>(nextString++)] = static_cast<const CParamString*>(param);
        }
    }

    // Second pass: build the text.
    CString& piece = scratch.piece;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].kind == 0) {
            // Literals are copied without formatting, so a percent sign in them stays a plain
            // character.
            view.Text(segments[i].data, piece);
            out += piece;
            continue;
        }
        const ParamSegment& p = fields[i];
        // Numbers start at 1; 0 or a negative one would index before the slot lists.
        if (p.formatter < 0 || p.formatter > 2 || p.number <= 0) continue;
        if (p.type == u'd' && p.number <= digits) {
            piece.Format(p.spec.GetString(), digitSlots[static_cast<std::size_t>(p.number - 1)]);
            out += piece;
        } else if (p.type == u's' && p.number <= strings) {
            const CParamString* s = stringSlots[static_cast<std::size_t>(p.number - 1)];
            const LPCWSTR text = s ? s->m_strText.GetString() : u"";
            const BYTE flag = s ? s->m_bFlag : 0;
            if (p.formatter == 1) {
                // Formatter 1 uses the spec only for its type letter: the text goes in whole,
                // followed by the particle form that fits it.
                out += AppendParticle(text, p.extra.GetString());
                continue;
            }
            piece.Format(p.spec.GetString(), text);
            out += piece;
            if (p.formatter == 0)
                out += p.extra;
            else
                out += flag ? kFlagSetSuffix : kFlagClearSuffix;
        }
    }
}

const CFormatMessageMap* GetGameMessageMap(int which) { return CDataContext::Current().GetGameMessageMap(which); }

LPCWSTR FormatGameMessageFrom(const CFormatMessageMap* map, DWORD id, const CParam* const* params, int count)
{
    CString& result = CDataContext::Current().NextFormatResult();
    if (map) map->Format(id, params, count, result);
    return result.GetString();
}

LPCWSTR FormatGameMessageIn(int which, DWORD id, const CParam* const* params, int count)
{
    CDataContext& context = CDataContext::Current();
    const CFormatMessageMap* map = context.GetGameMessageMap(which);
    if (map && !map->Find(id)) context.ReportMissingText(which, id);
    return FormatGameMessageFrom(map, id, params, count);
}

// Runs of kinds map to runs of ids: kind 24 gives 1120 and 31 gives 1127. withCode, if given, is
// set on every path, even when the id is 0.
DWORD ErrorKindMessageId(int kind, LONG code, bool* withCode)
{
    if (withCode) *withCode = true;
    // Three codes of kind 37 have messages of their own that take no code. Any other code falls
    // through to the general run, where 37 gives 1132.
    if (kind == 37) {
        DWORD special = 0;
        if (code == -510) special = 1156;
        if (code == -506) special = 1153;
        if (code == -503) special = 1150;
        if (special) {
            if (withCode) *withCode = false;
            return special;
        }
    }
    if (kind >= 0 && kind <= 14) return static_cast<DWORD>(kind + 1101);
    if (kind == 15 || kind == 16) return 1117;
    if (kind == 17) return 1118;
    if (kind == 18) return 1119;
    if (kind >= 19 && kind <= 23) return static_cast<DWORD>(kind - 19 + 1177);
    if (kind >= 24 && kind <= 31) return static_cast<DWORD>(kind - 24 + 1120);
    if (kind == 32 || kind == 33) return 1128;
    if (kind >= 34 && kind <= 43) return static_cast<DWORD>(kind + 1095);
    if (kind == 44) return 28002;
    return 0;
}

DWORD StepKindMessageId(int kind)
{
    if (kind == 0) return 1167;
    if (kind == 1) return 1168;
    if (kind == 2 || kind == 3) return 1169;
    // Kinds 4 to 9 give 1170 to 1175.
    if (kind >= 4 && kind <= 9) return static_cast<DWORD>(kind - 4 + 1170);
    return 0;
}

void GetErrorKindMessage(int kind, CString& out, LONG code)
{
    out.Empty();
    bool withCode = true;
    const DWORD id = ErrorKindMessageId(kind, code, &withCode);
    if (!id) return;
    CParamDigit digit(code);
    // Assigning to out copies the text from the ring, so later messages can't change it.
    out = withCode ? FormatGameMessage(id, &digit) : FormatGameMessage(id);
}

void GetStepKindMessage(int kind, CString& out)
{
    out.Empty();
    if (const DWORD id = StepKindMessageId(kind)) out = FormatGameMessage(id);
}

void GetScreenshotResultMessage(int result, CString& out)
{
    out.Empty();
    if (result >= 0 && result <= 2) out = FormatGameMessage(static_cast<DWORD>(4402 + result));
}
