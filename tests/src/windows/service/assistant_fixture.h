// The hired assistant's window rig: the facility window rig with the
// service family on the factory, the numbered texts the assistant windows
// show, and the readers the tests share.
#pragma once

#include <initializer_list>
#include <string>

#include "../../ui/command_window_fixture.h"
#include "windows/service/servicewindows.h"

namespace assistanttest {

class AssistantRigTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {424,   503,   508,   736,   759,   851,   920,   1139,  1176,  2007,  2107, 2108,  2912,
             2913,  2914,  4111,  5101,  5102,  5103,  5104,  9013,  9014,  9047,  9048, 28003, 28004,
             28006, 30095, 30101, 30102, 30103, 30104, 30105, 30106, 30118, 30119, 30120});
        CDataContext::Current().SetGameMessageMap(0, messages);
        Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, nullptr); });
    }
    static bool Enabled(CDxWindow* window, int id)
    {
        CDxWindow* control = window->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    static CRyDrawLink* Client(CRyBaseWindow& window) { return window.GetDrawLink(CRyBaseWindow::LIST_CLIENT); }
    // The next request the server received, its serial blanked.
    std::string Sent()
    {
        const auto sent = TakeRequests(1);
        if (sent.size() != 1 || sent[0].size() < 6) return "none";
        return testsupport::ToHex(sent[0]).replace(12, 5, "SS SS");
    }
};

}  // namespace assistanttest
