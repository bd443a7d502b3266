// The shipyard window rig: the facility window rig with the harbour family
// on the factory, the game core as the data context's, the numbered texts
// of the ship windows and ships made to order.
#pragma once

#include "../../ui/command_window_fixture.h"
#include "../../ui/typed_names.h"
#include "text_tables.h"
#include "windows/harbour/harbourwindows.h"
#include "windows/harbour/shipselectwindows.h"

namespace harbourtest {

// A ship with details: key values, the enabled flag and a few values.
inline CRyShipData Ship(DWORD id, DWORD type, BOOL enabled = TRUE, LONGLONG price = 1000)
{
    CRyShipData ship;
    ship.SetShipId(id);
    ship.SetShipType(type);
    ship.SetAvailable(enabled);
    ship.SetPrice(price);
    ship.SetMaxDurability(100);
    ship.SetDurability(80);
    ship.SetMaxSailors(40);
    ship.SetSailors(20);
    ship.SetHoldCapacity(300);
    ship.SetName(u"Ship");
    return ship;
}
// A ship known by key only (no details yet).
inline CRyShipData Keyed(DWORD id, DWORD type)
{
    CRyShipData ship;
    ship.SetShipId(id);
    ship.SetShipType(type);
    return ship;
}
inline CRyShipDataArray Ships(std::initializer_list<CRyShipData> list)
{
    CRyShipDataArray out;
    for (CRyShipData ship : list) out.Add(ship);
    return out;
}

using typednames::LoadListedWords;
using typednames::SixtyNarrowBytes;
using typednames::TextExtent;

class HarbourWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {424,  430,  448,  504,  505,  611,  852,  1139, 2704, 2705,  2706,  3719,
             3722, 3723, 9009, 9503, 9504, 9522, 9543, 9549, 9557, 30019, 30020, 30021});
        CDataContext::Current().SetGameMessageMap(0, messages);
        CDataContext::Current().SetGameCore(&core_);
        // The ship outline of the own character is known.
        core_.GetMyCharacter()->SetDetailLoaded(4);
        Factory([&](CCommandWindowFactory& f) { RegisterHarbourWindows(f); });
    }
    void TearDown() override
    {
        CommandWindowTest::TearDown();
        CDataContext::Current().SetGameCore(nullptr);
    }
    void Levels(LONG a, LONG b, LONG c)
    {
        LONG* level = core_.GetMyCharacter()->m_values.nLevel;
        level[0] = a, level[1] = b, level[2] = c;
    }
    // Opens through the controller's opener with the values the list
    // answer gives, then runs frames until the window settles.
    template <class W>
    W* OpenShips(Opener opener, int code, int id, const CRyShipDataArray& ships,
                 CCommandController::WindowValues values)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        if (!(controller_.*opener)(target, code, ships, std::move(values))) return nullptr;
        Frames(2);
        return Window<W>(id);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            windows_.Update();
            windows_.Update();
        }
    }
    static bool ActEnabled(CDxWindow& window)
    {
        CDxWindow* act = window.GetDlgItem(12000);
        return act && act->IsWindowEnabled();
    }
    void Select(CSelectShipBaseWindow* window, int index)
    {
        window->GetList().SetCurSel(index);
        window->PostCommand(CSelectShipBaseWindow::ID_LIST, CListBaseChild::CODE_SELECT, 0);
        Settle();
    }
    // The details answer as the list builder delivers it.
    template <class Deliver>
    void AnswerDetails(Deliver deliver, CRyShipDataArray ships, int serial, int result = 1)
    {
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = result;
        answer.records = {&ships};
        (controller_.*deliver)(std::move(answer));
        Settle();
    }
    // A request with its serial blanked: after the 16-bit code in 17/4,
    // after the code byte in 17/5.
    static std::string Blank(const testsupport::Bytes& message)
    {
        const bool list = message.size() > 1 && message[1] == 5;
        return testsupport::ToHex(message).replace(list ? 9 : 12, 5, "SS SS");
    }
};

}  // namespace harbourtest
