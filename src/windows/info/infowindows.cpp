/*
 * Registers a creator function for each information window under its class name on the command
 * window factory, so that opening code needs only the name and a payload. A creator that needs a
 * payload takes it from the type-erased record of the init structure and gives up with a null
 * pointer when the type does not match. It then builds the window object, creates it under the
 * window manager's root window and returns ownership to the caller. What the windows need beyond
 * the payload, such as the core, the socket or the map, is captured at registration and shared by
 * later openings.
 */
#include "windows/info/infowindows.h"

#include <memory>

#include "data/datacontext.h"
#include "game/commands/commandwindowfactory.h"
#include "ui/shortcutdialog.h"
#include "ui/windowmanager.h"
#include "windows/info/belongingswindow.h"
#include "windows/info/changeequipwindow.h"
#include "windows/info/charainfowindow.h"
#include "windows/info/diarywindow.h"
#include "windows/info/discoverybook.h"
#include "windows/info/mapinfowindow.h"
#include "windows/info/skillinfowindow.h"
#include "windows/info/useitemwindow.h"
#include "windows/info/environmentdlg.h"
#include "windows/info/gnbinfowindow.h"
#include "windows/info/questinfowindow.h"
#include "windows/info/quickslotwindow.h"

// The creators capture the pointers by value, so the objects behind them must outlive every later
// use of the factory. The quest sources and the itemLooks function are copied into the closures,
// so the caller's own copies may go away after this call. The class name strings are the lookup
// keys and must match the names the opening code asks for.
void RegisterInfoWindows(CCommandWindowFactory& factory, const CGameCore* core, IEnvironmentHost* environmentHost,
                         CRySocket* socket, CRyMap* map, SQuestInfoSources quest,
                         std::function<int(LONG itemId)> itemLooks)
{
    // The equipment change window, from the candidate list; the values name
    // the character.
    factory.Register(
        "CChangeEquipWindow", [core, itemLooks](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
            // The pointer form of any_cast yields null for an empty record or another type instead
            // of throwing. The match is exact: the opener must store a CEquipChangeSet itself,
            // since a derived class, a pointer or a wrapper around it would not be found.
            const auto* set = std::any_cast<CEquipChangeSet>(&init.record);
            // The check on values has to precede the read of values[0] below, which is undefined
            // on an empty list.
            if (!set || init.values.empty()) return nullptr;
            // The fallback is evaluated when the window opens, not at registration. A factory set
            // up without a core therefore uses whatever core the data context holds at that
            // moment.
            auto window = std::make_unique<CChangeEquipWindow>(core ? core : CDataContext::Current().GetGameCore(),
                                                               DWORD(init.values[0]), *set, itemLooks);
            // When Create fails, the early return lets the unique_ptr delete the half-built
            // window, so the caller sees either a created window or null.
            if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
            return window;
        });
    // The use-item window, from the answer's usable items.
    factory.Register("CUseItemWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        // An empty vector is still a valid payload and opens the window; only a record of another
        // type is refused.
        const auto* items = std::any_cast<std::vector<SUseItem>>(&init.record);
        if (!items) return nullptr;
        auto window = std::make_unique<CUseItemWindow>(*items);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The character information window, from the answer's record.
    factory.Register("CCharaInfoWindow", [core](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        // The record is a pointer into the init structure, so it is valid only while this call
        // runs.
        const auto* info = std::any_cast<CCharaInfoData>(&init.record);
        if (!info) return nullptr;
        auto window = std::make_unique<CCharaInfoWindow>(core ? core : CDataContext::Current().GetGameCore(), *info);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The quick-slot setup, from the server's arrangement.
    factory.Register("CMakeQuickSlotWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        // The window is seeded with the arrangement in the record; without one, nothing is opened.
        const auto* choice = std::any_cast<SQuickSlotChoice>(&init.record);
        if (!choice) return nullptr;
        auto window = std::make_unique<CMakeQuickSlotWindow>(*choice);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The ranking board, from the pushed contest record.
    factory.Register("CGNBInfoWindow", [core](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        // The payload is the raw slot record of the pushed message, not board data. It is
        // converted here, so the window class itself never has to read the message layout.
        const auto* record = std::any_cast<SUISlotRecord>(&init.record);
        if (!record) return nullptr;
        CContestData data;
        BuildContestData(*record, data);
        // The core is passed on exactly as registered, null included; this creator does not ask
        // the data context.
        auto window = std::make_unique<CGNBInfoWindow>(core, data);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The quest information window, from the answer's party list.
    factory.Register("CQuestInfoWindow",
                     [core, quest, socket](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         const auto* infos = std::any_cast<std::shared_ptr<const CQuestPartyInfoList>>(&init.record);
                         // Two cases are refused: a record that is not this shared pointer type,
                         // and a shared pointer of the right type that holds nothing. The pointer
                         // type must include the const, because any_cast does not convert between
                         // shared_ptr<T> and shared_ptr<const T>.
                         if (!infos || !*infos) return nullptr;
                         auto window = std::make_unique<CQuestInfoWindow>(core, quest.record, quest.party, socket);
                         if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         // The list is handed over only after Create has succeeded, so it reaches
                         // a window that already exists. The window receives the list itself and
                         // not the shared pointer.
                         window->SetPartyInfo(**infos);
                         return window;
                     });
    factory.Register("CBelongingsWindow", [core](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const CBelongingsData* record = std::any_cast<CBelongingsData>(&init.record);
        // The address form of any_cast gives null on a mismatch, so this one test covers both a
        // missing and a foreign record.
        if (!record) return nullptr;
        auto window = std::make_unique<CBelongingsWindow>(core, *record);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The discovery book, from the opener's genres.
    factory.Register("CDiscoveryGenreWindow",
                     [core, socket](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         // The genres come from the opener, while the socket is the one captured
                         // at registration and may be null, its default.
                         const auto* genres = std::any_cast<CDiscoveryGenreDataArray>(&init.record);
                         if (!genres) return nullptr;
                         auto window = std::make_unique<CDiscoveryGenreWindow>(
                             core ? core : CDataContext::Current().GetGameCore(), socket, *genres);
                         if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return window;
                     });
    // The diary: its state comes from the server once it is open.
    factory.Register("CDiaryWindow", [core, socket](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
        // The init argument is unnamed because no payload is read, so this window opens whatever
        // record the caller passes.
        auto window = std::make_unique<CDiaryWindow>(core ? core : CDataContext::Current().GetGameCore(), socket);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The map information window, from the opener's known areas and towns.
    factory.Register("CMapInfoWindow", [core, map](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        // The payload holds what the player knows, while the captured map supplies the area the
        // window opens on. A null map is accepted; the window then falls back to its own choice of
        // area.
        const auto* info = std::any_cast<CMapInfo>(&init.record);
        if (!info) return nullptr;
        auto window = std::make_unique<CMapInfoWindow>(core ? core : CDataContext::Current().GetGameCore(), map, *info);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The shortcut dialog, a top-level window under the root window.
    factory.Register("CShortcutDialog", [](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
        // No payload and no captures: every opening builds a fresh dialog.
        auto dialog = std::make_unique<CShortcutDialog>();
        if (!dialog->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return dialog;
    });
    // The skill information window, from the opener's skill list.
    factory.Register("CSkillInfoWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const auto* skills = std::any_cast<CSkillInfoItemArray>(&init.record);
        if (!skills) return nullptr;
        // The core is looked up in the data context at each opening; the one given at registration
        // plays no part here.
        auto window = std::make_unique<CSkillInfoWindow>(CDataContext::Current().GetGameCore(), *skills);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The settings dialog, a top-level window under the root window.
    factory.Register("CRyEnvironmentDlg",
                     [environmentHost](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
                         // The host pointer goes to the dialog as registered, null if none was
                         // given.
                         auto dialog = std::make_unique<CRyEnvironmentDlg>(environmentHost);
                         if (!dialog->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return dialog;
                     });
}
