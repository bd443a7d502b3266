// The ship naming popup under a parent that answers it as the ship
// information window does: the OK button and Enter follow the text, a name
// is checked for its UTF-8 bytes, its measured size and the listed words
// before it is posted, a refusal shows its message over the disabled popup,
// and closing posts code 1. The ship-building order's name step refuses by
// the same checks (newshipwindow_test).
#include "windows/harbour/shipname.h"

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "data/wordcheck.h"
#include "draw2d/fontmanager.h"
#include "harbour_fixture.h"
#include "text_tables.h"

namespace {

// The parent: it records the popup's posts and destroys the popup on each.
class CNamingParent : public uitest::CAnswerOwner {
public:
    CShipNamePopupWindow popup;
    CString name;
    void OnCommand(int id, int code, int value) override
    {
        CAnswerOwner::OnCommand(id, code, value);
        if (id != CShipNamePopupWindow::WINDOW_ID) return;
        if (code == CShipNamePopupWindow::CODE_NAMED) popup.GetName(name);
        popup.Destroy();
        EnableWindow(1);
    }
};

class ShipNamePopupTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({3006, 3007});
        CDataContext::Current().SetGameMessageMap(0, messages);
        parent_.Create(RECT{0, 0, 300, 200}, CDxWindow::MODE_TOP, 0, 7, nullptr);
        parent_.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
    void TearDown() override
    {
        parent_.Destroy();
        HarbourWindowTest::TearDown();
    }
    CShipNamePopupWindow& Open()
    {
        EXPECT_TRUE(parent_.popup.CreateCentered(&parent_));
        parent_.popup.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        parent_.EnableWindow(0);
        Settle();
        return parent_.popup;
    }
    void Type(CShipNamePopupWindow& popup, const std::u16string& text)
    {
        popup.GetEdit().SetText(text.c_str());
        popup.PostCommand(CShipNamePopupWindow::ID_EDIT, CRyEditBox::CODE_CHANGED, 0);
        Settle();
    }
    static bool OkEnabled(CShipNamePopupWindow& popup)
    {
        CDxWindow* ok = popup.GetDlgItem(CShipNamePopupWindow::ID_OK);
        return ok && ok->IsWindowEnabled();
    }

    CNamingParent parent_;
};

TEST_F(ShipNamePopupTest, OkAndEnterWaitForAText)
{
    CShipNamePopupWindow& popup = Open();
    EXPECT_EQ(popup.GetWindowId(), 30034);
    const RECT& r = popup.GetRect();
    EXPECT_EQ(r.right - r.left, 204);
    EXPECT_EQ(r.bottom - r.top, 86);
    EXPECT_TRUE(popup.GetEdit().GetText().empty());
    EXPECT_FALSE(OkEnabled(popup));
    // Enter and OK with the empty text do nothing.
    popup.PostCommand(CShipNamePopupWindow::ID_EDIT, CRyEditBox::CODE_ENTER, 0);
    popup.PostCommand(CShipNamePopupWindow::ID_OK, 0, 0);
    Settle();
    EXPECT_TRUE(parent_.answers.empty());
    Type(popup, u"Swan");
    EXPECT_TRUE(OkEnabled(popup));
    Type(popup, u"");
    EXPECT_FALSE(OkEnabled(popup));
    // Enter with a name posts it as OK does.
    Type(popup, u"Swan");
    popup.PostCommand(CShipNamePopupWindow::ID_EDIT, CRyEditBox::CODE_ENTER, 0);
    Settle();
    ASSERT_EQ(parent_.answers.size(), 1u);
    EXPECT_EQ(parent_.answers[0], (uitest::CAnswerOwner::SAnswer{30034, 0, 0}));
    EXPECT_EQ(parent_.name, CString(u"Swan"));
    EXPECT_FALSE(popup.HasParentOrChild());
}

TEST_F(ShipNamePopupTest, NamesAreCheckedBeforeTheyAreHandedOn)
{
    ASSERT_TRUE(harbourtest::LoadListedWords());
    const std::u16string sixty = harbourtest::SixtyNarrowBytes();
    ASSERT_FALSE(sixty.empty());
    CStringA bytes;
    ASSERT_TRUE(EncodeUtf8(sixty.c_str(), bytes, int(sixty.size())));
    ASSERT_EQ(bytes.GetLength(), 60);
    struct Case {
        const char* name;
        std::u16string text;
        int message;
    };
    const Case cases[] = {{"60 bytes", sixty, 0},
                          {"61 bytes", sixty + u".", 3007},
                          {"wider than 160", std::u16string(40, u'W'), 3007},
                          {"a listed word", u"SHARK", 3006},
                          {"a listed name", u"KRAKEN", 3006}};
    for (const Case& c : cases) {
        parent_.answers.clear();
        CShipNamePopupWindow& popup = Open();
        Type(popup, c.text);
        TakeSounds();
        popup.PostCommand(CShipNamePopupWindow::ID_OK, 0, 0);
        Settle();
        if (!c.message) {
            EXPECT_EQ(parent_.answers, (std::vector<uitest::CAnswerOwner::SAnswer>{{30034, 0, 0}})) << c.name;
            EXPECT_TRUE(TakeSounds().empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(parent_.answers.empty()) << c.name;
        ASSERT_TRUE(popup.GetConfirm().HasParentOrChild()) << c.name;
        EXPECT_EQ(popup.GetConfirm().GetText(), c.message == 3007 ? u"3007:0/0" : u"3006:0/0") << c.name;
        EXPECT_EQ(TakeSounds(), std::vector<int>{1539}) << c.name;
        EXPECT_FALSE(popup.IsWindowEnabled()) << c.name;
        // The answered box goes and the popup takes input again; closing it
        // posts code 1 and the parent destroys it.
        popup.PostCommand(CShipNamePopupWindow::ID_CONFIRM, 0, 0);
        Settle();
        EXPECT_FALSE(popup.GetConfirm().HasParentOrChild()) << c.name;
        EXPECT_TRUE(popup.IsWindowEnabled()) << c.name;
        popup.Close(1);
        Settle();
        EXPECT_EQ(parent_.answers, (std::vector<uitest::CAnswerOwner::SAnswer>{{30034, 1, 0}})) << c.name;
        EXPECT_EQ(TakeSounds(), std::vector<int>{1537}) << c.name;
        EXPECT_FALSE(popup.HasParentOrChild()) << c.name;
    }
}

TEST_F(ShipNamePopupTest, CancelPostsCodeOneWithoutASound)
{
    CShipNamePopupWindow& popup = Open();
    Type(popup, u"Swan");
    TakeSounds();
    popup.PostCommand(CShipNamePopupWindow::ID_CANCEL, 0, 0);
    Settle();
    EXPECT_EQ(parent_.answers, (std::vector<uitest::CAnswerOwner::SAnswer>{{30034, 1, 0}}));
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(popup.HasParentOrChild());
    EXPECT_TRUE(parent_.IsWindowEnabled());
}

}  // namespace
