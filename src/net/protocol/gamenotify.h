// The consumers of decoded game notifications: one handler per category,
// called by the application's server event dispatch with the notice exactly
// as the game socket raised it. The object lives only during the call: a
// handler copies what it needs. The subsystem that handles a category
// registers its handler in the application's CGameNotifyHandlers when it
// starts (CNoticeRegistration keeps it registered while it lives).
//
// A handler finds the function of a message in its receive table: one row
// per category and subtype (SNoticeRoute, made with NoticeRoute<&Owner::On...>),
// whose function takes the very class the message's reader raises. A notice
// whose object is of another class reaches no function and is logged.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "net/tern/gamenotice.h"

class IGameNotifyHandler {
public:
    virtual void OnGameNotice(const SGameNotice& notice) = 0;

protected:
    ~IGameNotifyHandler() = default;
};

// The handlers by category 0..255.
class CGameNotifyHandlers {
public:
    enum { CATEGORY_COUNT = 256 };

    // Registers the handler of a category (null removes it); answers the one
    // it replaces. Other categories are ignored (null).
    IGameNotifyHandler* Register(int category, IGameNotifyHandler* handler);
    // The handler of a category, or null.
    IGameNotifyHandler* Find(int category) const;
    // Hands the notice to its category's handler; false when none is
    // registered.
    bool Dispatch(const SGameNotice& notice) const;

private:
    IGameNotifyHandler* m_handlers[CATEGORY_COUNT] = {};
};

// A handler registered for its categories from construction to destruction;
// a category another handler took over meanwhile is left to it.
class CNoticeRegistration {
public:
    CNoticeRegistration(CGameNotifyHandlers& handlers, IGameNotifyHandler& handler,
                        std::initializer_list<int> categories);
    ~CNoticeRegistration();
    CNoticeRegistration(const CNoticeRegistration&) = delete;
    CNoticeRegistration& operator=(const CNoticeRegistration&) = delete;

private:
    CGameNotifyHandlers& m_handlers;
    IGameNotifyHandler& m_handler;
    std::vector<int> m_categories;
};

// ---- Receive tables ---------------------------------------------------------

// One row of a handler's receive table: the message and the function that
// takes it.
template <class Owner>
struct SNoticeRoute {
    int category;
    int subtype;
    void (*run)(Owner& owner, const SGameNotice& notice);
};

namespace noticeroute {

// Logs a notice whose object is not of the class its row takes.
void ReportOtherObject(const SGameNotice& notice);

// The shapes of a row's function: (Object&), (const SGameNotice&, Object&)
// or (const SGameNotice&) for a message that carries nothing to read.
template <class Method>
struct Shape;
template <class O, class A>
struct Shape<void (O::*)(A)> {
    using Owner = O;
    using Object = std::remove_reference_t<A>;
    static constexpr bool kNotice = false;
};
template <class O, class A>
struct Shape<void (O::*)(const SGameNotice&, A)> {
    using Owner = O;
    using Object = std::remove_reference_t<A>;
    static constexpr bool kNotice = true;
};
template <class O>
struct Shape<void (O::*)(const SGameNotice&)> {
    using Owner = O;
    using Object = void;
    static constexpr bool kNotice = true;
};

template <auto Method>
void Run(typename Shape<decltype(Method)>::Owner& owner, const SGameNotice& notice)
{
    using S = Shape<decltype(Method)>;
    if constexpr (std::is_void_v<typename S::Object>) {
        (owner.*Method)(notice);
    } else {
        auto* object = notice.object.Get<std::remove_cv_t<typename S::Object>>();
        if (!object) {
            if (!notice.object.IsEmpty()) ReportOtherObject(notice);
            return;
        }
        if constexpr (S::kNotice)
            (owner.*Method)(notice, *object);
        else
            (owner.*Method)(*object);
    }
}

}  // namespace noticeroute

// The row of a message: NoticeRoute<&CHandler::OnStatus>(101, 10).
template <auto Method>
constexpr SNoticeRoute<typename noticeroute::Shape<decltype(Method)>::Owner> NoticeRoute(int category, int subtype)
{
    return {category, subtype, &noticeroute::Run<Method>};
}

// Runs the row of the notice's category and subtype; false when the table
// has none.
template <class Owner, std::size_t N>
bool RunNoticeRoute(const SNoticeRoute<Owner> (&routes)[N], Owner& owner, const SGameNotice& notice)
{
    for (const SNoticeRoute<Owner>& route : routes)
        if (route.category == notice.category && route.subtype == notice.subtype) {
            route.run(owner, notice);
            return true;
        }
    return false;
}
