// The data-list dispatch on a controller with a recording host: decoded
// records as the socket leaves them, handed to the dispatch, and windows
// that let a test look at what the deliveries hand them.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "../commands/command_fixture.h"
#include "game/lists/datalistdispatch.h"
#include "game/lists/recipelists.h"
#include "game/lists/skilllists.h"
#include "game/model/questrecord.h"
#include "game/model/recipes.h"
#include "net/protocol/notify_base.h"
#include "least_command_window.h"

namespace commandtest {

// A window that hands every answer to the test while it lasts (the
// records are valid only during the delivery).
class KeepingWindow : public CLeastCommandWindow {
public:
    using CLeastCommandWindow::CLeastCommandWindow;
    std::function<void(const SCommandWindowAnswer&)> onAnswer;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override
    {
        if (onAnswer) onAnswer(answer);
        return CLeastCommandWindow::OnWindowAnswer(answer);
    }
};

// Record i of a delivery, as its builder's type.
template <class T>
const T& Delivered(const SCommandWindowAnswer& answer, std::size_t i)
{
    return *std::any_cast<T*>(answer.records.at(i));
}

class DispatchTest : public CommandControllerTest {
protected:
    CDataListDispatch dispatch{controller, &core};
    // The records the application owns, with their builders registered as
    // the application registers them.
    CRecipeManager recipes;
    CQuestRecord quest;
    // Room for any decoded record, cleared.
    std::vector<std::max_align_t> buffer = std::vector<std::max_align_t>(1 << 14);

    void SetUp() override
    {
        CommandControllerTest::SetUp();
        RegisterRecipeBuilders(dispatch, recipes);
        RegisterQuestBuilders(dispatch, quest);
        host.windowsCreated = TRUE;
        Clear();
    }
    void Clear() { std::memset(buffer.data(), 0, buffer.size() * sizeof(std::max_align_t)); }
    template <class R>
    R& Record()
    {
        return *reinterpret_cast<R*>(buffer.data());
    }
    // The record in the buffer as a window record of the type for kSailor.
    int Dispatch(int type)
    {
        CUINotifyObj notice;
        notice.m_wListKind = WORD(type);
        notice.m_nValueB = LONG(kSailor);
        notice.m_pRecord = buffer.data();
        return dispatch.DispatchWindowRecord(notice);
    }
    // An answer of serial 9 and result 1.
    static CUIRecvObj Answer(int code, const void* data, int count = 0)
    {
        CUIRecvObj answer;
        answer.m_nSerial = 9;
        answer.m_nResult = 1;
        answer.m_nValue = code;
        answer.m_pData = static_cast<const BYTE*>(data);
        answer.m_nCount = count;
        return answer;
    }
    CLeastCommandWindow* Window(int id) { return dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(id)); }
    // The record the window under the id was opened with.
    template <class T>
    const T* Opened(int id)
    {
        CLeastCommandWindow* window = Window(id);
        return window ? std::any_cast<T>(&window->GetInit().record) : nullptr;
    }
    std::vector<LONG> OpenedValues(int id)
    {
        CLeastCommandWindow* window = Window(id);
        return window ? window->GetInit().values : std::vector<LONG>{-1};
    }
    KeepingWindow* Keep(const char* windowClass, int id)
    {
        SCommandWindowInit init;
        init.windowClass = windowClass;
        init.windowId = id;
        auto window = std::make_unique<KeepingWindow>(init);
        KeepingWindow* kept = window.get();
        controller.RegisterWindow(std::move(window));
        return kept;
    }
};

}  // namespace commandtest
