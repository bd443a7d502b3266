// A detail-tip fixture: the window fixture's device, interface font, common
// graphic set and tip manager, a game core whose tables are the generated
// tree's (plus what a test adds) and a message table in which message N
// reads "mN", followed by ":" and its parameters where it takes some.
#pragma once

#include <string>
#include <vector>

#include "../ui/window_fixture.h"
#include "data/datacontext.h"
#include "data/datapath.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/sprite.h"
#include "hud/tips/detailinfo.h"
#include "text_tables.h"

namespace tiptest {

// Builds the data a detail tip needs, opens the tip and turns its draw list back into plain values
// that a test can compare. SetUp loads the static tables into the core and the numbered messages
// into the map, then sets both in the data context, which has to happen before a tip is opened.
// The readers ask the tip manager for the current tip and walk its content list anew on each call,
// so they show the tip as it stands at that moment.
struct SText {
    std::u16string text;
    RECT rect;
    D3DCOLOR colour;
};
struct SSprite {
    DWORD graphic;
    RECT rect;
    D3DCOLOR colour;
};

// Widens char by char without decoding, so the input has to be plain ASCII.
inline std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// The text of message N with the parameters as the fixture's table shows them.
inline std::u16string M(int id) { return U("m" + std::to_string(id)); }
// Two parameters go into one string with a bare comma, as the table joins them: M(9021, "3,4") is
// "m9021:3,4".
inline std::u16string M(int id, const std::string& params) { return M(id) + u":" + U(params); }

class TipTest : public uitest::RyBaseWindowTest {
protected:
    // Messages that take a number, a text, two numbers, or a text and a
    // number.
    static constexpr int kNumber[] = {17, 402, 762, 853, 854, 855, 9023, 9077};
    static constexpr int kText[] = {612, 747, 748, 827, 9049, 30019, 30020, 30021};
    static constexpr int kNumbers[] = {9021};
    static constexpr int kTextNumber[] = {616};

    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure()) return;
        LoadTables(datagen::TreeStaticTables());
        using datagen::Lit;
        using datagen::Par;
        std::vector<datagen::Message> messages;
        // Generic because the id lists are arrays of different lengths.
        const auto has = [](const auto& list, int id) {
            for (int n : list)
                if (n == id) return true;
            return false;
        };
        // The ranges of the ids the tips use.
        std::vector<int> ids;
        // Both ends are included. An id added to one of the lists above must also lie in a range
        // here, or no message is built for it.
        for (auto [first, last] :
             {std::pair{1, 1000}, {2450, 2480}, {3400, 3700}, {5100, 5110}, {9000, 9600}, {30000, 30130}})
            for (int id = first; id <= last; ++id) ids.push_back(id);
        for (int id : ids) {
            if (has(kNumber, id))
                messages.push_back({DWORD(id), {Lit(M(id) + u":"), Par(0, 1, u"%d")}});
            else if (has(kText, id))
                messages.push_back({DWORD(id), {Lit(M(id) + u":"), Par(0, 1, u"%s")}});
            else if (has(kNumbers, id))
                messages.push_back({DWORD(id), {Lit(M(id) + u":"), Par(0, 1, u"%d"), Lit(u","), Par(0, 2, u"%d")}});
            else if (has(kTextNumber, id))
                messages.push_back({DWORD(id), {Lit(M(id) + u":"), Par(0, 1, u"%s"), Lit(u","), Par(0, 2, u"%d")}});
            else
                messages.push_back({DWORD(id), {Lit(M(id))}});
        }
        const auto path =
            dir_.Write("tipmessages.bin", datagen::MakeLocalizedFile(datagen::MakeMessageTable(messages, 6)));
        ASSERT_TRUE(map_.Load(path.string()));
        // The context gets the addresses of fixture members; TearDown sets both back to null.
        context_.SetGameMessageMap(0, &map_);
        context_.SetGameCore(&core_);
    }
    void TearDown() override
    {
        // The tip is closed first, while the core and the messages are still set; the base fixture
        // goes last.
        tips_.Close();
        context_.SetGameCore(nullptr);
        context_.SetGameMessageMap(0, nullptr);
        RyBaseWindowTest::TearDown();
    }
    // The generated tree's tables with changes, as the game core loads them.
    void LoadTables(const std::vector<std::vector<datagen::PlainRecord>>& tables)
    {
        const auto path =
            dir_.Write("tables.bin", datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(tables, {})));
        ASSERT_TRUE(core_.m_tables.LoadFile(path.string()));
        // Emptied first because a test may load changed tables after SetUp has already filled the
        // items from the plain tree.
        core_.m_baseItems.RemoveAll();
        for (const CDataBaseTableMap* t : core_.m_tables.GetTableList()) core_.m_baseItems.AddTable(*t);
    }
    // A record added to a table of the generated tree.
    static std::vector<std::vector<datagen::PlainRecord>> With(const char* table, datagen::PlainRecord record)
    {
        // Starts from a new copy of the tree's tables, so the records of two calls do not add up.
        // Schemas and tables are matched by index, and a name that no schema has leaves the tables
        // unchanged without an error.
        auto tables = datagen::TreeStaticTables();
        const auto& schemas = datagen::StaticTableSchemas();
        for (std::size_t i = 0; i < schemas.size(); ++i)
            if (std::string(schemas[i].name) == table) tables[i].push_back(record);
        return tables;
    }

    CDetailInfoBase* Open(E_DETAIL_INFO kind, const CDetailInfoBase::CDetailData& data,
                          RECT anchor = RECT{100, 100, 140, 120}, const DWORD* owner = nullptr)
    {
        tips_.OpenDetailInfo(kind, anchor, data, owner);
        return tips_.GetTip();
    }
    // The texts in draw list order. Without a tip or its content the result is empty, so a check
    // that a text is absent also holds when no tip is open.
    std::vector<SText> Texts() const
    {
        std::vector<SText> out;
        const CDetailInfoBase* tip = tips_.GetTip();
        if (!tip || !tip->GetContent()) return out;
        for (CDrawPrimitive* p = tip->GetContent()->First(); p; p = tip->GetContent()->Next(p))
            if (auto* text = dynamic_cast<CImageFont*>(p))
                out.push_back({text->GetText(), text->GetRect(), text->GetColour()});
        return out;
    }
    std::vector<SSprite> Sprites() const
    {
        std::vector<SSprite> out;
        const CDetailInfoBase* tip = tips_.GetTip();
        if (!tip || !tip->GetContent()) return out;
        CRyDrawLink* list = tip->GetContent();
        for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
            if (auto* sprite = dynamic_cast<CSprite*>(p))
                out.push_back({sprite->GetGraphicId(), sprite->GetRect(), sprite->GetColour()});
        return out;
    }
    // The pointer leads into found_, which the next FindText or HasText call replaces; copy the
    // entry to keep it longer.
    const SText* FindText(const std::u16string& text) const
    {
        found_ = Texts();
        for (const SText& t : found_)
            if (t.text == text) return &t;
        return nullptr;
    }
    bool HasText(const std::u16string& text) const { return FindText(text) != nullptr; }
    // Whether any text starts with the message's own part "mN".
    bool HasMessage(int id) const
    {
        const std::u16string head = M(id);
        // The head must be the whole text or be followed by a colon, so 17 matches "m17" and
        // "m17:5" but not "m170". With position 0, rfind tests only the start of the text.
        for (const SText& t : Texts())
            if (t.text == head || t.text.rfind(head + u":", 0) == 0) return true;
        return false;
    }
    bool HasSprite(DWORD graphic) const
    {
        for (const SSprite& s : Sprites())
            if (s.graphic == graphic) return true;
        return false;
    }
    // The pointer leads into sprites_ and holds until the next FindSprite call; HasSprite works on
    // its own list and leaves it alone.
    const SSprite* FindSprite(DWORD graphic) const
    {
        sprites_ = Sprites();
        for (const SSprite& s : sprites_)
            if (s.graphic == graphic) return &s;
        return nullptr;
    }
    // The amounts of the money rows, in order.
    std::vector<DWORD> Amounts() const
    {
        std::vector<DWORD> out;
        const CDetailInfoBase* tip = tips_.GetTip();
        if (!tip) return out;
        for (CDrawPrimitive* p = tip->GetContent()->First(); p; p = tip->GetContent()->Next(p))
            if (auto* gold = dynamic_cast<CGold8Poly*>(p)) out.push_back(gold->GetValue());
        return out;
    }
    // A tip must be open.
    SIZE TipSize() const
    {
        const RECT r = tips_.GetTip()->GetTipRect();
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

    CDataContext context_;
    CFormatMessageMap map_;
    CGameCore core_;
    // These back the pointers that FindText and FindSprite return, and are mutable so that both
    // can stay const.
    mutable std::vector<SText> found_;
    mutable std::vector<SSprite> sprites_;
};

}  // namespace tiptest
