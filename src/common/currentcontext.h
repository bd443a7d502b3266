// The current object of a kind of service: the newest one alive.
//
// A service that the code below the application reaches through an accessor
// (the data context, the chat services, the window manager ...) derives from
// CCurrentContext<itself>. The application owns one for its whole life and a
// test builds its own, so nothing is reset by hand: a fresh object has every
// default. Objects normally end in the reverse order of their start, as
// members and locals do; one that ends earlier is taken out of the chain and
// the others keep their order. With none alive, a default made on first use
// serves (it is never made current, so a later object still comes first).
//
//     class CChatServices : public CCurrentContext<CChatServices> { ... };
//     CChatServices& services = CChatServices::Current();
//
// Objects start and end on the main thread; Current() may be read from others.
#pragma once

#include <atomic>

template <class T>
class CCurrentContext {
public:
    CCurrentContext(const CCurrentContext&) = delete;
    CCurrentContext& operator=(const CCurrentContext&) = delete;

    static T& Current()
    {
        if (CCurrentContext* current = s_current.load()) return static_cast<T&>(*current);
        static T* const fallback = [] {
            T* made = new T;
            Unlink(made);
            return made;
        }();
        return *fallback;
    }
    // The newest object alive, or null with none (no default is made).
    static T* Find()
    {
        CCurrentContext* current = s_current.load();
        return current ? &static_cast<T&>(*current) : nullptr;
    }

protected:
    CCurrentContext() : m_pPrevious(s_current.load()) { s_current.store(this); }
    ~CCurrentContext() { Unlink(this); }

private:
    static void Unlink(CCurrentContext* context)
    {
        CCurrentContext* current = s_current.load();
        if (current == context) {
            s_current.store(context->m_pPrevious);
            return;
        }
        for (CCurrentContext* later = current; later; later = later->m_pPrevious) {
            if (later->m_pPrevious == context) {
                later->m_pPrevious = context->m_pPrevious;
                return;
            }
        }
    }

    CCurrentContext* m_pPrevious;
    static inline std::atomic<CCurrentContext*> s_current{nullptr};
};

// The current object of a kind that cannot be a CCurrentContext itself (it
// must not count as current while its members start or end): it holds a
// registration as its last member. Find answers the newest registered
// object, or null with none.
//
//     class CMainFrame { ... CCurrentRegistration<CMainFrame> m_current{this}; };
//     CMainFrame* frame = CCurrentRegistration<CMainFrame>::Find();
template <class T>
class CCurrentRegistration : public CCurrentContext<CCurrentRegistration<T>> {
public:
    explicit CCurrentRegistration(T* object = nullptr) : m_pObject(object) {}
    static T* Find()
    {
        CCurrentRegistration* current = CCurrentContext<CCurrentRegistration<T>>::Find();
        return current ? current->m_pObject : nullptr;
    }

private:
    T* m_pObject;
};
