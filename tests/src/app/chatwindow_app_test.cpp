// The chat window of the running client against the test game server: a
// line typed in each input mode leaves through that mode's request, modes
// that are not there answer with their messages and send nothing, "/filter"
// is carried out here, an emotion of a stance sends the stance request, the
// server's echo of a typed say line is drawn in the log the next frame, and
// F1 with the function-key slot of the server's enter answer runs its
// command.
#include "community/chatservices.h"

#include <string>
#include <string_view>

#include "../../platform/d3d9/gl_fixture.h"
#include "chat_test_util.h"
#include "data/clientflags.h"
#include "data/formatmsg.h"
#include "draw2d/imagefont.h"
#include "game_server_fixture.h"
#include "roadscript.h"
#include "test_support.h"
#include "ui/windowmanager.h"

namespace {

using testsupport::Hex;

// Whether the bytes hold the text as UTF-8 (ASCII here) or UTF-16.
bool BytesHoldText(const testserver::Bytes& bytes, std::u16string_view text)
{
    std::string utf8, utf16;
    for (char16_t c : text) {
        utf8.push_back(static_cast<char>(c));
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    const std::string all(bytes.begin(), bytes.end());
    return all.find(utf8) != std::string::npos || all.find(utf16) != std::string::npos;
}

class ChatWindowAppTest : public GameServerAppTest {
protected:
    void OnLand(std::string_view script = {})
    {
        Connect(script);
        ASSERT_NE(EnterField(11), nullptr);
        chat = frame->GetChatWindow();
        ASSERT_NE(chat, nullptr);
        ASSERT_TRUE(chat->IsWindowVisible()) << "the field shows the chat window";
    }
    // Types the line into the message edit as the keyboard's characters and
    // presses Enter; the next frame step sends it.
    void TypeAndEnter(const std::u16string& text)
    {
        chat->FocusMessageEdit();
        ASSERT_TRUE(chat->IsEditFocused());
        for (char16_t c : text) CDxWindowManager::GetInstance().OnChar(c, 1, 0);
        CDxWindowManager::GetInstance().OnChar(13, 1, 0);
        Frame();
    }
    // The first message of that category and subtype holding the text.
    bool SentWith(int category, int subtype, std::u16string_view text)
    {
        return TickUntil([&] {
            for (const auto& m : server.Messages())
                if (m.size() > 1 && m[0] == category && m[1] == subtype && BytesHoldText(m, text)) return true;
            return false;
        });
    }
    bool SentAny(int category, int subtype) const
    {
        for (const auto& m : server.Messages())
            if (m.size() > 1 && m[0] == category && m[1] == subtype) return true;
        return false;
    }
    // Network ticks in which anything sent would have arrived.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(200);
            app->StepNetwork();
            usleep(1000);
        }
    }
    CString NewestLineText() const
    {
        const auto& lines = GetChatLineStore().GetLines();
        return lines.empty() ? CString() : chattest::LineText(lines.back());
    }

    CChatWindow* chat = nullptr;
};

TEST_F(ChatWindowAppTest, EachModeSendsThroughItsRequest)
{
    OnLand();
    CChatRoom* room = chattest::AddChatRoom(21, CString(u"deck"));
    ASSERT_NE(room, nullptr);
    chattest::AddRoomMember(*room, CString(u"Me"), 1, 1);
    chattest::AddRoomMember(*room, CString(u"Mate"), 0, 2);
    app->GetGameCore().GetMyCharacter()->SetCompanyValue(12);
    app->BeginGmChat();  // as the GM's begin notice does
    app->SetGmPartnerId(5);
    app->SetGmPartnerName(u"G");
    struct Case {
        int mode;
        const char16_t* text;
        int category, subtype;
    };
    const Case cases[] = {
        {0, u"saying", 11, 1},     {1, u"partying", 11, 3}, {2, u"rooming", 11, 22},
        {5, u"companying", 11, 4}, {6, u"telling", 11, 7},  {7, u"asking", 60, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CString label;
        ASSERT_TRUE(chat->IsModeOffered(c.mode, &label));
        if (c.mode == CChatWindow::MODE_WHISPER)
            chat->SetTellTarget(CString(u"Ann"));
        else
            chat->SetChatMode(c.mode, label);
        TypeAndEnter(c.text);
        EXPECT_TRUE(chat->GetMessageText().IsEmpty());
        EXPECT_TRUE(SentWith(c.category, c.subtype, c.text));
    }
    EXPECT_TRUE(SentWith(11, 7, u"Ann")) << "the tell carries its target";
    EXPECT_EQ(GetChatRoomManager().GetRecentNameList4()->GetAt(0), CString(u"asking"));
}

TEST_F(ChatWindowAppTest, ModesThatAreNotThereAnswerWithTheirMessages)
{
    OnLand();
    struct Case {
        int mode;
        BOOL company, switchedOff;
        DWORD message;
    };
    for (const Case c : {Case{3, FALSE, FALSE, 4514}, Case{5, FALSE, FALSE, 2918}, Case{5, TRUE, TRUE, 2234}}) {
        SCOPED_TRACE(c.message);
        app->GetGameCore().GetMyCharacter()->SetCompanyValue(c.company ? 12 : 0);
        GetClientFlags().Set(0x40000, c.switchedOff);
        chat->SetChatMode(c.mode, CString());
        TypeAndEnter(u"nobody hears");
        Frame();  // the system line reaches the store on the next frame
        EXPECT_EQ(NewestLineText(), CString(FormatGameMessage(c.message)));
    }
    GetClientFlags().Set(0x40000, FALSE);
    Ticks(20);
    EXPECT_FALSE(SentAny(11, 22));
    EXPECT_FALSE(SentAny(11, 4));
}

TEST_F(ChatWindowAppTest, FilterIsCarriedOutHereAndEntersTheHistory)
{
    OnLand();
    chat->SetChatMode(0, CString());
    TypeAndEnter(u"/filter Ann");
    EXPECT_EQ(GetChatLineStore().GetSpeakerFilter(), CString(u"Ann"));
    EXPECT_EQ(GetChatRoomManager().GetRecentNameList4()->GetAt(0), CString(u"/filter Ann"));
    Ticks(20);
    EXPECT_FALSE(SentAny(11, 1)) << "a chat command is no say line";
}

TEST_F(ChatWindowAppTest, AStanceEmotionSendsTheStanceRequest)
{
    OnLand();
    // Emotion 2 of the generated table is a stance (value 3).
    chat->OnCommand(CChatWindow::ID_EMOTION_MENU, CPopupMenu::CODE_CHOSEN, 2);
    ASSERT_TRUE(TickUntil([&] { return SentAny(10, 11); }));
    for (const auto& m : server.Messages()) {
        if (m[0] == 10 && m[1] == 11) {
            EXPECT_EQ(m.back(), 3);
        }
    }
}

// The server answers a say line with its echo, a say notice of character 7
// "A": "hi" for the "All" list.
constexpr const char* kEchoScript = "on 11/1 : 68 01 00 00 01 00 00 00 00 00 07 00 00 00 00 01 41 00 00 02 68 69\n";

// Its tests that read back what the client drew.
using ChatWindowAppPixelTest = DrawingPixels<ChatWindowAppTest>;

// The text primitive of the log's draw list with that text (null when none).
CImageFont* FindLogText(CChatLogWindow& log, std::u16string_view text)
{
    const CRyDrawLink* list = log.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    if (!list) return nullptr;
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
        if (auto* font = dynamic_cast<CImageFont*>(p); font && font->GetText() == text) return font;
    return nullptr;
}

TEST_F(ChatWindowAppPixelTest, TypedSayLineLeavesAndItsEchoIsInTheLogTheNextFrame)
{
    OnLand(kEchoScript);
    chat->SetChatMode(0, CString());
    TypeAndEnter(u"hi");
    ASSERT_TRUE(SentWith(11, 1, u"hi"));
    ASSERT_TRUE(TickUntil([] { return GetAffairStack().GetCount() > 0; }));
    EXPECT_EQ(FindLogText(chat->GetLog(), u"\uFF1Ahi"), nullptr) << "not before the frame";
    Frame();
    ASSERT_EQ(NewestLineText(), CString(u"hi"));
    // That frame drew the line: the speaker and the colon with the text as
    // two text primitives of the log in the say colour, inside the log's
    // area, on the same row, the text after the 128-pixel label.
    CImageFont* text = FindLogText(chat->GetLog(), u"\uFF1Ahi");
    CImageFont* speaker = FindLogText(chat->GetLog(), u"A");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(speaker, nullptr);
    C3DDevice& device = app->GetDevice();
    EXPECT_GT(DrawsReading(device, text->GetBatch(0).vertices.GetBuffer()), 0);
    EXPECT_GT(DrawsReading(device, speaker->GetBatch(0).vertices.GetBuffer()), 0);
    EXPECT_EQ(text->GetColour(), 0xFFFFFFFFu);
    EXPECT_EQ(speaker->GetColour(), 0xFFFFFFFFu);
    RECT log;
    chat->GetLog().GetClientScreenRect(&log);
    RECT textRect = text->GetScreenRect(), speakerRect = speaker->GetScreenRect(), inside{};
    EXPECT_TRUE(IntersectRect(&inside, &textRect, &log) && EqualRect(&inside, &textRect));
    EXPECT_TRUE(IntersectRect(&inside, &speakerRect, &log) && EqualRect(&inside, &speakerRect));
    EXPECT_EQ(textRect.top, speakerRect.top);
    EXPECT_EQ(textRect.left - speakerRect.left, 128);

    // On the OpenGL backend the frame shows the say line in white inside
    // the log area.
    if (d3d9sim::BackendDescription(device.GetDevice()) == "null") return;
    Frame();
    const d3d9test::Pixels shown = d3d9test::ReadBackBuffer(device.GetDevice());
    d3d9test::KeepPng(shown, "chat_window_echo");
    ASSERT_TRUE(IntersectRect(&textRect, &textRect, &log));
    int white = 0;
    for (LONG y = textRect.top; y < textRect.bottom; ++y)
        for (LONG x = textRect.left; x < textRect.right; ++x) white += shown.at(UINT(x), UINT(y)) == 0xFFFFFFFFu;
    EXPECT_GT(white, 10) << "the glyphs of \"hi\"";
}

// Return on the empty chat line, pressed on the keyboard (the key's message
// through the client's loop, which turns it into the character), leaves the
// input: the keys go to the game again.
TEST_F(ChatWindowAppTest, ReturnOnTheEmptyLineGivesTheKeysBackToTheGame)
{
    OnLand();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        chat->FocusMessageEdit();
        ASSERT_TRUE(chat->IsEditFocused());
        Pump();
        PostMessageA(frame->m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(frame->m_hWnd, WM_KEYUP, VK_RETURN, 0xC0000001);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(app->PumpMessage());
        Frame();
        Pump();
        EXPECT_FALSE(chat->IsEditFocused());
        EXPECT_EQ(CDxWindowManager::GetInstance().GetFocusWindow(), nullptr);
    }
}

TEST_F(ChatWindowAppTest, FunctionKeyRunsTheSlotOfTheSettings)
{
    OnLand("on 10/2 : " + testserver::EnterGameAnswer() + "\non 10 :\n");
    // The server's enter answer brings the slots: F1 holds the stance key.
    ASSERT_EQ(testserver::kRoadF1Slot, 71);
    ASSERT_EQ(app->GetFunctionKeys().Get(0), 0u);
    ASSERT_TRUE(app->GetSession().SendCharaSelect(testserver::kRoadCharacterId));
    ASSERT_TRUE(TickUntil([&] { return app->GetFunctionKeys().Get(0) != 0; }));
    EXPECT_EQ(app->GetFunctionKeys().Get(0), DWORD(testserver::kRoadF1Slot));
    EXPECT_FALSE(SentAny(10, 11));
    Pump();  // the key must be the next message
    PostMessageA(frame->m_hWnd, WM_KEYDOWN, VK_F1, 1);
    EXPECT_TRUE(app->PumpMessage());
    ASSERT_TRUE(TickUntil([&] { return SentAny(10, 11); }));
    for (const auto& m : server.Messages()) {
        if (m[0] == 10 && m[1] == 11) {
            EXPECT_EQ(m.back(), 3);
        }
    }
}

}  // namespace
