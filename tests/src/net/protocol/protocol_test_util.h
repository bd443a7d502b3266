// Helpers of the game socket tests: a sink that records every event with a
// copy of what the notification objects held during the call.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "net/protocol/notify_login.h"
#include "net/protocol/rysocket.h"
#include "test_support.h"

namespace prototest {

struct Event {
    int event = 0;
    int category = 0;
    int subtype = 0;
    int value = 0;
    // What the object was and held: "" for none, else its class name and
    // the fields a test looks at.
    std::string object;
    bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{" << e.event << "," << e.category << "," << e.subtype << "," << e.value << ",\"" << e.object
              << "\"}";
}

inline std::string Narrow(const CString& s)
{
    CStringA a(s);
    return std::string(a.GetString(), std::size_t(a.GetLength()));
}

// Describes the objects of the categories whose classes are known here;
// other non-null objects are recorded as "?".
inline std::string Describe(int category, void* object)
{
    if (!object) return "";
    if (category == 1 || category == 4) {
        auto* o = static_cast<CObject*>(object);
        if (o->IsKindOf(RUNTIME_CLASS(CLoginNotifyObj)))
            return "Login " + std::to_string(static_cast<CLoginNotifyObj*>(o)->GetValue());
        if (o->IsKindOf(RUNTIME_CLASS(CLoginNMNotifyObj))) {
            auto* n = static_cast<CLoginNMNotifyObj*>(o);
            return "LoginNM " + std::to_string(n->GetValueA()) + " " + Narrow(n->GetText1()) + "|" +
                   Narrow(n->GetText2()) + "|" + Narrow(n->GetText3()) + " " + std::to_string(n->GetValueB()) + " " +
                   std::to_string(n->GetValueC());
        }
    }
    return "?";
}

class RecordingSink : public ISocketNotifySink {
public:
    std::vector<Event> events;
    void OnSocketNotify(const SGameNotice& notice) override
    {
        std::string object = notice.event == 7 ? std::to_string(reinterpret_cast<INT_PTR>(notice.object.GetAddress()))
                                               : Describe(notice.category, notice.object.GetAddress());
        events.push_back({notice.event, notice.category, notice.subtype, notice.value, object});
    }
};

}  // namespace prototest
