// The player-to-player trade as the server drives it: the partner's
// requests, the trade data, the goods on offer, the steps and warnings
// (category 108) and the answers to the player's trade requests (category
// 16) reach the command controller and the open trade window. The
// application registers it for both categories.
#pragma once

#include <functional>
#include <memory>

#include "game/model/tradeentries.h"
#include "net/protocol/gamenotify.h"

class CCommandController;
class CGameCore;
struct STradeContents;
struct STradeSummary;
struct STradeState;

class CTradeRouting : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {16, 108};
    // The special base items counted on the trade data.
    static constexpr LONG kSpecialItems[4] = {1400100, 1400200, 1400300, 1400400};
    // A message naming a character (3420): the application formats it.
    using Announce = std::function<void(int messageId, DWORD characterId)>;

    CTradeRouting(CCommandController& controller, CGameCore* core, Announce announce = nullptr);

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

    // The goods of the three lists as trade entries (records of no trade
    // kind are skipped).
    static void FillContents(const STradeContents& contents, CTradeItemList& list);
    // A money entry (when not 0) and one entry per non-zero special item
    // count.
    static void AddMoneyAndSpecials(LONG money, const WORD (&counts)[4], CTradeItemList& list);
    static std::shared_ptr<STradeWindowData> BuildWindowData(const STradeSummary& summary);
    static void BuildWarnings(const STradeState& state, STradeWarnings& warnings);

private:
    void OnTradeNotify(int nSubtype, void* pObject);
    void OnTradeReply(int nSubtype, int nResult, void* pObject);

    CCommandController& m_controller;
    CGameCore* m_pCore;
    Announce m_announce;
};
