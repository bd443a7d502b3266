// The chat line store on the interface font (Unifont: Latin letters 8
// pixels wide, so the line breaks are exact): stored layout, paragraphs,
// wrapping, eviction, the cut of an over-long message and the line lists.
#include "community/chatlinestore.h"

#include <gtest/gtest.h>

#include <string>

#include "../draw2d/draw2d_fixture.h"
#include "chat_line.h"
#include "community/chatservices.h"

namespace {

using chattest::ChatLine;

class ChatLineStoreTest : public draw2dtest::Draw2DFixture {
protected:
    void SetUp() override
    {
        Draw2DFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(store().ResetBuffer());
    }
    CChatLineStore& store() { return services_.GetLineStore(); }
    std::u16string Buffer(int from, int count)
    {
        const WCHAR* b = store().GetBuffer();
        return std::u16string(b + from, b + from + count);
    }
    static std::u16string Text(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

    CChatServices services_;
};

TEST_F(ChatLineStoreTest, SpeakerColonAndTextWithTheLabelIndent)
{
    EXPECT_EQ(store().AddChatLine(ChatLine(u"abc", u"")), 0);
    EXPECT_TRUE(store().GetLines().empty());
    ASSERT_EQ(store().AddChatLine(ChatLine(u"abc", u"de")), 1);
    ASSERT_EQ(store().GetLines().size(), 1u);
    const CChatLineInfo& line = store().GetLines()[0];
    EXPECT_EQ(line.m_nOffset, 0);
    EXPECT_EQ(line.m_nSpeakerLength, 3);
    EXPECT_EQ(line.m_nTotalLength, 6);
    EXPECT_EQ(line.m_nIndent, 128);  // 24 pixels of name, raised to the label's least width
    EXPECT_EQ(Buffer(0, 6), std::u16string(u"abc\uFF1Ade"));
    EXPECT_EQ(Text(store().GetSpeakerPart(line)), u"abc");
    EXPECT_EQ(Text(store().GetTextPart(line)), u"\uFF1Ade");
}

TEST_F(ChatLineStoreTest, LineAndFormFeedsStartLinesOfOneMessage)
{
    for (const char16_t* text : {u"d\ne", u"d\fe"}) {
        ASSERT_TRUE(store().ResetBuffer());
        store().AddChatLine(ChatLine(u"abc", u"x"));  // serial 0
        ASSERT_EQ(store().AddChatLine(ChatLine(u"abc", text)), 1);
        ASSERT_EQ(store().GetLines().size(), 3u);
        const CChatLineInfo& first = store().GetLines()[1];
        const CChatLineInfo& second = store().GetLines()[2];
        EXPECT_EQ(first.m_nSerial, 1);
        EXPECT_EQ(second.m_nSerial, 1);
        EXPECT_EQ(first.m_nOffset, 5);
        EXPECT_EQ(first.m_nTotalLength, 5);
        EXPECT_EQ(second.m_nSpeakerLength, 0);
        EXPECT_EQ(second.m_nTotalLength, 1);
        EXPECT_EQ(second.m_nIndent, 144);
        // One character between the two lines belongs to neither.
        EXPECT_EQ(second.m_nOffset, first.m_nOffset + first.m_nTotalLength + 1);
        EXPECT_EQ(Text(store().GetTextPart(second)), u"e");
    }
}

TEST_F(ChatLineStoreTest, TextsWrapAtTheLogWidth)
{
    struct Case {
        const char16_t* speaker;
        int letters;
        std::vector<int> lengths;  // of the display lines
        std::vector<int> indents;
    };
    // 560 pixels hold 70 letters; beside a 128-pixel label 54.
    const Case cases[] = {
        {u"", 80, {70, 10}, {0, 0}},
        {u"abc", 60, {4 + 54, 6}, {128, 144}},
        {u"", 70, {70}, {0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(store().ResetBuffer());
        store().AddChatLine(ChatLine(c.speaker, std::u16string(size_t(c.letters), u'x')));
        ASSERT_EQ(store().GetLines().size(), c.lengths.size()) << c.letters;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_EQ(store().GetLines()[i].m_nTotalLength, c.lengths[i]);
            EXPECT_EQ(store().GetLines()[i].m_nIndent, c.indents[i]);
        }
    }
}

TEST_F(ChatLineStoreTest, CharactersTheBreakingLeavesOutBelongToTheNextLine)
{
    const std::u16string x68(68, u'x'), x75(75, u'x');
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<int> lengths;  // of the display lines
    };
    const Case cases[] = {
        // A carriage return breaks the line; it and the blanks that would
        // open the next line go with that line.
        {"return and blanks", u"ab\r  cd", {2, 5}},
        {"two returns", u"a\r\rb", {1, 0, 3}},
        {"return at the end", u"ab\r", {2, 1}},
        // The breaking stops at a zero unit; the rest joins the last line.
        {"zero unit", x68 + u'\0' + std::u16string(10, u'x'), {79}},
        {"zero unit after a break", x75 + u'\0' + u"yy", {70, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store().ResetBuffer());
        CNoticeTextPair message = ChatLine(u"", u"");
        message.m_strText = CString(c.text.data(), static_cast<int>(c.text.size()));  // zero units kept
        store().AddChatLine(message);
        std::vector<int> lengths;
        for (const CChatLineInfo& line : store().GetLines()) lengths.push_back(line.m_nTotalLength);
        EXPECT_EQ(lengths, c.lengths);
    }
}

TEST_F(ChatLineStoreTest, AFullBufferEvictsTheOldestLinesAndMovesTheRestDown)
{
    // 24 messages of 500 letters (seven lines of 70 and one of 10 each):
    // 12000 characters used.
    for (int i = 0; i < 24; ++i) store().AddChatLine(ChatLine(u"", std::u16string(500, char16_t(u'a' + i))));
    EXPECT_EQ(store().GetUsedChars(), 12000);
    ASSERT_EQ(store().GetLines().size(), 24u * 8u);
    const DWORD oldestId = store().GetLines()[0].m_dwId;
    store().AddChatLine(ChatLine(u"", std::u16string(500, u'z')));
    // 288 were free: four lines of 70 had to go.
    EXPECT_EQ(store().GetLines()[0].m_dwId, oldestId + 4);
    EXPECT_EQ(store().GetLines()[0].m_nOffset, 0);
    EXPECT_EQ(Text(store().GetTextPart(store().GetLines()[0])), std::u16string(70, u'a'));
    EXPECT_EQ(store().GetUsedChars(), 12000 - 280 + 500);
    EXPECT_EQ(Text(store().GetTextPart(store().GetLines().back())), std::u16string(10, u'z'));
    EXPECT_EQ(store().GetLineList(0).front(), &store().GetLines()[0]);
}

TEST_F(ChatLineStoreTest, AMessageLongerThanTheBufferIsCutToIt)
{
    store().AddChatLine(ChatLine(u"abc", u"old"));
    std::u16string text(13000, u'q');
    text[12283] = u'!';  // the last character kept: 4 of name and colon before it
    ASSERT_EQ(store().AddChatLine(ChatLine(u"abc", text)), 1);
    int chars = 0;
    for (const CChatLineInfo& line : store().GetLines()) {
        EXPECT_EQ(line.m_nSerial, 1);  // the old message went
        EXPECT_LE(line.m_nOffset + line.m_nTotalLength, int(CChatLineStore::BUFFER_CHARS));
        chars += line.m_nTotalLength;
    }
    EXPECT_EQ(chars, int(CChatLineStore::BUFFER_CHARS));
    EXPECT_EQ(store().GetUsedChars(), int(CChatLineStore::BUFFER_CHARS));
    EXPECT_EQ(Buffer(CChatLineStore::BUFFER_CHARS - 1, 1), u"!");
}

TEST_F(ChatLineStoreTest, LinesGoIntoTheirListsAndRaiseTheirFlags)
{
    struct Case {
        LONG kind, mask;
        int raised;  // the list whose flags rise, -1 none
    };
    const Case cases[] = {{3, 3, 1}, {5, 9, 3}, {5, 5, 2}, {5, 17, 4}, {4, 0x21, 5}, {0, 1, -1}, {6, 0x41, -1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(store().ResetBuffer());
        store().AddChatLine(ChatLine(u"abc", u"hi", c.kind, c.mask));
        for (int list = 0; list < CChatLineStore::LIST_COUNT; ++list) {
            const bool in = (c.mask >> list) & 1;
            EXPECT_EQ(store().GetLineList(list).size(), in ? 1u : 0u) << c.kind << " " << list;
            EXPECT_EQ(store().GetUnread(list), list == c.raised ? 1u : 0u) << c.kind << " " << list;
            EXPECT_EQ(store().GetFlash(list), list == c.raised ? 1u : 0u) << c.kind << " " << list;
        }
    }
}

TEST_F(ChatLineStoreTest, EvictionLeavesEveryListIncludingTheEventList)
{
    // 171 lines of 70 and one of 30 in lists 0 and 6.
    store().AddChatLine(ChatLine(u"", std::u16string(12000, u'e'), 6, 0x41));
    ASSERT_EQ(store().GetLineList(6).size(), 172u);
    store().AddChatLine(ChatLine(u"", std::u16string(500, u'n'), 0, 1));
    // Four lines went, from both lists.
    EXPECT_EQ(store().GetLineList(6).size(), 168u);
    EXPECT_EQ(store().GetLineList(0).size(), 168u + 8u);
    EXPECT_EQ(store().GetLineList(6).front(), &store().GetLines()[0]);
    EXPECT_EQ(store().GetLineList(0).front(), &store().GetLines()[0]);
}

TEST_F(ChatLineStoreTest, ClearEmptiesEverythingAndDropsTheBuffer)
{
    store().AddChatLine(ChatLine(u"abc", u"hi", 3, 3));
    store().SetSpeakerFilter(CString(u"abc"));
    store().Clear();
    EXPECT_TRUE(store().GetLines().empty());
    EXPECT_EQ(store().GetUnread(1), 0u);
    EXPECT_TRUE(store().GetSpeakerFilter().IsEmpty());
    EXPECT_EQ(store().GetBuffer(), nullptr);
    EXPECT_EQ(store().AddChatLine(ChatLine(u"abc", u"hi")), 0);
    ASSERT_TRUE(store().ResetBuffer());
    store().AddChatLine(ChatLine(u"abc", u"hi"));
    EXPECT_EQ(store().GetLines()[0].m_dwId, 0u);
    EXPECT_EQ(store().GetLines()[0].m_nSerial, 0);
}

}  // namespace
