// A game window fixture: the recording device with the interface font, the generated common set,
// the window manager drawing on the device with the detail-tip manager as
// its closer, and a restore manager.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../../platform/d3d9/gl_fixture.h"
#include "../draw2d/draw2d_fixture.h"
#include "data/datacontext.h"
#include "draw2d/graphicset.h"
#include "graphics.h"
#include "draw2d/imagefont.h"
#include "draw2d/sprite.h"
#include "game/model/battlestate.h"
#include "game/model/landbattlemembers.h"
#include "draw2d/stillsprite.h"
#include "hud/tips/detailinfo.h"
#include "settings/options.h"
#include "settings/keystate.h"
#include "ui/blackout.h"
#include "ui/imemanager.h"
#include "ui/rybasewindow.h"
#include "ui/titlewindow.h"
#include "ui_fixture.h"
#include "queued_sounds.h"
#include "test_support.h"
#include "win32/timeapi.h"

namespace uitest {

inline SFrameMetrics Framed() { return SFrameMetrics{20, 4, 3, 0, 0}; }

class CFramedWindow : public CRyBaseWindow {
public:
    const SFrameMetrics& GetFrameMetrics() override
    {
        static const SFrameMetrics metrics = Framed();
        return metrics;
    }
};

class RyBaseWindowTest : public draw2dtest::Draw2DFixture {
protected:
    void SetUp() override
    {
        Draw2DFixture::SetUp();
        if (HasFatalFailure()) return;
        // The sound system on the state-only output: what the windows play
        // waits in its effect ring.
        ASSERT_EQ(sound_.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
        dir_.Write("0010/local/gm000000.bin", datagen::MakeGeneratedGraphicSet(0));
        folder_ = std::make_unique<testsupport::ScopedProgramFolder>(dir_.path());
        S2DTextureFormats formats;
        graphics_.Init(&device_, formats);
        ASSERT_TRUE(graphics_.LoadCommonSet());
        windows_.SetScreenSize(800, 600);
        windows_.SetDrawDevice(&device_);
        windows_.SetDetailTipCloser(&tips_);
    }
    void TearDown() override
    {
        windows_.DestroyAll();
        owned_.clear();
        windows_.SetDrawDevice(nullptr);
        windows_.SetDetailTipCloser(nullptr);
        graphics_.ReleaseAllSets();
        {
            // The keep-alive's closing wait passes on a clock of its own.
            testsupport::FakeClock closing(GetTickCount());
            sound_.Close();
        }
        Draw2DFixture::TearDown();
    }
    // The interface sounds played since the last call.
    static std::vector<int> TakeSounds()
    {
        std::vector<int> out;
        for (const SQueuedSound& s : QueuedSounds())
            if (!s.positioned) out.push_back(s.id);
        TakeQueuedSoundIds();
        return out;
    }
    // The generated still caches 0 to 6 in the data tree, on the device.
    void UseGeneratedStillCaches()
    {
        const char* names[7] = {"sa", "sb", "sc", "sd", "se", "sf", "sg"};
        for (int cache = 0; cache < 7; ++cache) {
            const datagen::StillCacheFiles files = datagen::MakeGeneratedStillCache(cache);
            dir_.Write(std::string("0010/0001/") + names[cache] + "000000.bin", files.index);
            dir_.Write(std::string("0010/0001/") + names[cache] + "000001.bin", files.images);
        }
        GetStillCaches().SetDevice(&device_, S2DTextureFormats{});
    }
    // Draws the windows in frames (glyph and face cells are filled during
    // the first), each over a scene cleared to the colour when one is given,
    // and gives the last one's pixels, kept as a PNG under name.
    d3d9test::Pixels DrawWindowFrames(int frames, const char* name, std::optional<D3DCOLOR> scene = std::nullopt)
    {
        d3d9test::Pixels frame;
        for (int pass = 0; pass < frames; ++pass) {
            EXPECT_EQ(device_.BeginFrame(), 1);
            if (scene) device_.ClearWithFlags(D3DCLEAR_TARGET, *scene, 1.0f, 0);
            restore_.UpdateAll(&device_);
            StepFontCache();
            windows_.Draw();
            frame = d3d9test::ReadBackBuffer(Device());
            device_.Present();
        }
        d3d9test::KeepPng(frame, name);
        return frame;
    }
    CFramedWindow* Make(RECT rect, DWORD style = CDxWindow::STYLE_BORDER | CDxWindow::STYLE_CAPTION,
                        CDxWindow* parent = nullptr, int mode = CDxWindow::MODE_TOP)
    {
        owned_.push_back(std::make_unique<CFramedWindow>());
        CFramedWindow* w = owned_.back().get();
        EXPECT_TRUE(w->Create(rect, mode, style, 7, parent));
        w->ShowWindow(CDxWindow::SHOW_ACTIVATE);
        return w;
    }

    // The fixture's own data context (message maps, word checks, client
    // flags, the game core), current while it lives.
    CDataContext dataContext_;
    // The options, keys, blackout and input method the windows ask.
    CGameOptions gameOptions_;
    CSoundOptions soundOptions_;
    CShortcutKeys shortcutKeys_;
    CKeyStates keyStates_;
    CBlackoutControl blackout_;
    CImeManager ime_;
    // The battle records the command controller asks: no battle runs.
    CSeaBattleState seaBattle_;
    CLandBattleMembers landBattle_;
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedProgramFolder> folder_;
    CRestoreManager restore_;
    CRyGraphicManager graphics_;
    // The fixture's own detail tips: the current ones while it lives.
    CDetailInfoManager tips_;
    // The fixture's own window manager, which outlives the windows made.
    CDxWindowManager windows_;
    // The title banner's holder, which ends before the window manager.
    CTitleWindowHolder titles_;
    std::vector<std::unique_ptr<CFramedWindow>> owned_;
    // The fixture's sound system: the current one while it lives.
    CSoundSystem sound_;
};

// A window that records the commands posted to it.
class CAnswerOwner : public CFramedWindow {
public:
    void OnCommand(int id, int code, int value) override { answers.push_back({id, code, value}); }
    struct SAnswer {
        int id, code, value;
        bool operator==(const SAnswer&) const = default;
    };
    std::vector<SAnswer> answers;
};

// The game window fixture with an owner window that records the answers of
// the windows under test.
class OwnedWindowTest : public RyBaseWindowTest {
protected:
    // With the generated still caches open when asked.
    void MakeOwner(RECT rect, bool stillCaches = false)
    {
        if (stillCaches) {
            UseGeneratedStillCaches();
            ASSERT_TRUE(OpenBaseStillCaches());
        }
        ASSERT_TRUE(owner_.Create(rect, CDxWindow::MODE_TOP, 0, 7, nullptr));
        owner_.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        TakeQueuedSoundIds();
    }
    void TearDown() override
    {
        if (owner_.HasParentOrChild()) owner_.Destroy();
        windows_.DestroyAll();
        RyBaseWindowTest::TearDown();
    }
    // The answers posted since the last call.
    std::vector<CAnswerOwner::SAnswer> Answers()
    {
        windows_.Update();
        std::vector<CAnswerOwner::SAnswer> out = std::move(owner_.answers);
        owner_.answers.clear();
        return out;
    }

    CAnswerOwner owner_;
};

// ---- Reading recorded draw lists ----------------------------------------------------------------
//
// A window's contents are checked on its draw lists, not on pixels: every
// primitive carries the id and user value the window gave it, its colour,
// its rectangle and, for a text, the text (with the numbered message table
// of tests/support/numbered_messages.h a text names the message it was made
// of, "<id>:<d1>/<d2>"), for a still its group and number, for a sprite its
// graphic id, for a money amount its value.
//
//     const auto rows = uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 0x90000000);
//     EXPECT_TRUE(uitest::ShowsMessage(list, 4007));
struct SDrawn {
    DWORD id = 0;
    DWORD user = 0;
    D3DCOLOR colour = 0;
    RECT rect{};
    std::u16string text;  // a text primitive's text, else empty
    int message = -1;     // the message id a numbered text was made of, else -1
    int stillGroup = -1;  // a still's group and number, else -1
    int stillNumber = -1;
    int graphic = -1;         // a sprite's graphic id, else -1
    std::optional<int> gold;  // a money amount's value, else none
};

// The message id at the head of a numbered text ("4007:0/0" gives 4007), -1 for another text.
inline int NumberedMessageId(const std::u16string& text)
{
    int id = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) id = id * 10 + (text[i] - u'0');
    return i > 0 && i < text.size() && text[i] == u':' ? id : -1;
}

// Every primitive of the list in drawing order; none for a null list.
inline std::vector<SDrawn> ReadDrawList(const CDrawPrimitiveLink* list)
{
    std::vector<SDrawn> out;
    if (!list) return out;
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) {
        SDrawn d;
        d.id = p->GetId();
        d.user = p->GetUserValue();
        d.colour = p->GetColour();
        d.rect = p->GetRect();
        if (const auto* font = dynamic_cast<const CImageFont*>(p)) {
            d.text = font->GetText();
            d.message = NumberedMessageId(d.text);
        }
        if (const auto* still = dynamic_cast<const CStillSprite*>(p)) {
            d.stillGroup = int(still->GetGroup());
            d.stillNumber = int(still->GetNumber());
        }
        if (const auto* sprite = dynamic_cast<const CSprite*>(p)) d.graphic = int(sprite->GetGraphicId());
        if (const auto* money = dynamic_cast<const CGoldPoly*>(p)) d.gold = money->GetValue();
        out.push_back(std::move(d));
    }
    return out;
}

// The primitives with the id (and the user value when given).
inline std::vector<SDrawn> Drawn(const CDrawPrimitiveLink* list, DWORD id, std::optional<DWORD> user = std::nullopt)
{
    std::vector<SDrawn> out;
    for (SDrawn& d : ReadDrawList(list))
        if (d.id == id && (!user || d.user == *user)) out.push_back(std::move(d));
    return out;
}

// The texts made of a message, anywhere in the list.
inline std::vector<SDrawn> DrawnMessages(const CDrawPrimitiveLink* list, int message)
{
    std::vector<SDrawn> out;
    for (SDrawn& d : ReadDrawList(list))
        if (d.message == message) out.push_back(std::move(d));
    return out;
}
inline bool ShowsMessage(const CDrawPrimitiveLink* list, int message) { return !DrawnMessages(list, message).empty(); }

// The ids of every numbered text of the list, in drawing order.
inline std::vector<int> MessageIds(const CDrawPrimitiveLink* list)
{
    std::vector<int> out;
    for (const SDrawn& d : ReadDrawList(list))
        if (d.message >= 0) out.push_back(d.message);
    return out;
}

}  // namespace uitest
