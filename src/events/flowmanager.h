// The result notices: framed panels that tell the player what just happened
// (an item obtained or lost, gold earned, a discovery, a fortune, a line of
// news). They are shown one at a time over the main scenes: each slides in
// from the right while it fades in, holds a quarter of the way down the
// screen and slides out to the left. A newer notice hurries the ones waiting
// before it, so that a burst of results plays quickly.
//
// The application owns the flow manager; GetFlowManager answers the current
// one (common/currentcontext.h). A main scene attaches it at its start and
// detaches it at its end; while none is attached every factory refuses.
#pragma once

#include <deque>
#include <memory>

#include "common/currentcontext.h"
#include "draw2d/rydrawlink.h"
#include "engine3d/device/device.h"
#include "game/affairs/affairoutlets.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CGameScene;

inline constexpr WORD FLOW_NO_SOUND = 0xFFFF;

// The base of every notice kind: its panel size, its two sounds (played once,
// in the first frame it is drawn), the time it has been on screen and the
// time it ends.
class CFlowBase {
public:
    CFlowBase() = default;
    CFlowBase(const CFlowBase&) = delete;
    CFlowBase& operator=(const CFlowBase&) = delete;
    virtual ~CFlowBase() = default;

    // How long the notice must have been on screen before a click or Escape
    // removes it.
    virtual float GetSkipTime() const { return 0.6f; }
    // Plays the pending sounds; every kind calls it first and then adds its
    // primitives for this frame.
    virtual void Draw(const RECT& screen, CRyDrawLink& link, float seconds);
    // Shortens the life of a notice a newer one waits behind.
    virtual void Hurry();

    // The panel's top-left corner for the current elapsed time, and its fade
    // factor (0 to 1) in fade.
    POINT GetPlacement(const RECT& screen, float* fade) const;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    float GetElapsed() const { return m_fElapsed; }
    float GetEndTime() const { return m_fEndTime; }
    WORD GetSound() const { return m_wSound; }
    WORD GetSecondSound() const { return m_wSound2; }
    // The text the notice shows (the first row's where it has two); empty
    // for the kinds without text.
    virtual CStringW GetText() const { return CStringW(); }

    int m_nWidth = 0;
    int m_nHeight = 0;
    WORD m_wSound = FLOW_NO_SOUND;
    WORD m_wSound2 = FLOW_NO_SOUND;
    float m_fElapsed = 0.0f;
    float m_fEndTime = 0.0f;
};

// The 204-byte bazaar record of the notification as a notice reads it: the
// entry count (limited to the record's 8 entries) and the entries.
struct SFlowBazaarRecord {
    static constexpr int kSize = 204;
    static constexpr int kMaxEntries = 8;
    struct SEntry {
        LONG item = 0;
        LONG quantity = 0;
    };
    int count = 0;
    SEntry entries[kMaxEntries];
};
// Reads the record from its bytes (missing bytes read as 0); a count outside
// 0 to 8 is limited to it.
SFlowBazaarRecord ReadFlowBazaarRecord(const BYTE* data, size_t size);

class CFlowManager : public CCurrentContext<CFlowManager> {
public:
    CFlowManager() = default;
    ~CFlowManager();

    // Attaches to a main scene that starts: the queued notices are dropped
    // and a fresh draw list over the screen is made. 0.
    int Attach(CGameScene* scene);
    // Detaches from the scene when it is the attached one (another scene
    // changes nothing): the draw list and the queued notices go.
    void Detach(CGameScene* scene);
    CGameScene* GetScene() const { return m_pScene; }
    // The main scene's frame: the head notice's time advances by the frame
    // time, it ends past its end time, and the head adds its primitives.
    void Update(float seconds);
    // Draws the head notice (after the windows and the detail tip).
    void Draw(C3DDevice& device);
    // Removes the head notice once it has been on screen for its skip time;
    // 1 when one was removed, else 0.
    int Skip();

    // The sounds of a notice a factory returned (null is allowed).
    static CFlowBase* SetSound(CFlowBase* notice, WORD sound);
    static CFlowBase* SetSecondSound(CFlowBase* notice, WORD sound);

    // The factories: each answers the queued notice, or null when it was
    // refused (no scene attached, or the kind's own refusal).
    CFlowBase* AddSentence(const WCHAR* text);
    CFlowBase* AddEvent(const WCHAR* text, int cache, int group, int number, int value, int minimumWidth,
                        int widthLimit, int lineGap);
    CFlowBase* AddCenterImage(UINT kind);
    CFlowBase* AddQuestGold(LONG gold);
    CFlowBase* AddDiscoverGold(LONG gold);
    CFlowBase* AddBazaar(const BYTE* record, size_t size);
    CFlowBase* AddProductFail();
    CFlowBase* AddSailor(const WCHAR* text);
    CFlowBase* AddGetGold(const WCHAR* text);
    CFlowBase* AddAssistant(int picture, const WCHAR* text);
    CFlowBase* AddDiscover(LONG discovery, LONG stars, BOOL badge);
    CFlowBase* AddItemGet(int nameKind, LONG item, LONG count);
    CFlowBase* AddItemDB(LONG item, LONG count);
    CFlowBase* AddLost(LONG item, LONG gold);
    CFlowBase* AddLostItem(LONG item, const WCHAR* text);
    CFlowBase* AddDestroyItem(LONG item, const WCHAR* text);
    CFlowBase* AddLostTrade(LONG item, LONG count, const WCHAR* text);
    CFlowBase* AddAppropriate(LONG item1, LONG item2, LONG count1, LONG count2, const WCHAR* text);
    CFlowBase* AddProduct(LONG item, LONG count);
    CFlowBase* AddProductBigSuccess(LONG item, LONG count);
    CFlowBase* AddCatchFish(LONG item, LONG count, const WCHAR* text);
    CFlowBase* AddBuildShip(int picture, const WCHAR* text);
    CFlowBase* AddBirth(LONG item, const WCHAR* text);
    CFlowBase* AddFortune(BYTE fortune);
    CFlowBase* AddLandBattleResult(LONG gold, LONG item, BOOL flag);
    CFlowBase* AddLandBattleSupplyResult(LONG count1, LONG count2);

    // A result notice of the affairs, the command controller or the windows:
    // the factory of its kind with its text and values, then its sounds (-1
    // none). The notice, or null when it was refused.
    CFlowBase* AddResultNotice(const SAffairNotice& notice);

    // The queued notices, the one on screen first.
    int GetCount() const { return static_cast<int>(m_notices.size()); }
    const CFlowBase* GetNotice(int index) const
    {
        return index >= 0 && index < GetCount() ? m_notices[static_cast<size_t>(index)].get() : nullptr;
    }
    // The draw list of the head notice (null while detached).
    CRyDrawLink* GetDrawLink() const { return m_pLink; }

private:
    // Queues a made notice whose Init answered ok: the notices before it are
    // hurried. A refused one is deleted.
    CFlowBase* Queue(std::unique_ptr<CFlowBase> notice, bool ok);
    bool IsAttached() const { return m_pScene && m_pLink; }
    void ReleaseLink();

    CGameScene* m_pScene = nullptr;
    CRyDrawLink* m_pLink = nullptr;
    std::deque<std::unique_ptr<CFlowBase>> m_notices;
};
CFlowManager& GetFlowManager();
