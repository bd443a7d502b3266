// The current object of a kind of service: the newest one alive.
//
// A service that the code below the application reaches through an accessor
// (the data context, the chat services, the window manager ...) derives from
// CCurrentContext<itself>. The application owns one for its whole life and a
// test builds its own, so nothing is reset by hand: a fresh object has every
// default. Objects normally end in the reverse order of their start, as
// members and locals do; one that ends earlier is taken out of the chain and
// the others keep their order. There is no default: Current() with none
// alive is a fault of the caller's owner (it reports the kind and ends the
// process); Find() answers null instead, for the code that may run without.
//
//     class CChatServices : public CCurrentContext<CChatServices> { ... };
//     CChatServices& services = CChatServices::Current();
//
// Objects start and end on the main thread; Current() may be read from others.
#pragma once

#include <atomic>
#include <typeinfo>

// Reports that a kind of service was asked for while none is alive, naming
// the kind (a mangled type name), and ends the process.
[[noreturn]] void ReportNoCurrentContext(const char* mangledTypeName);

template <class T>
class CCurrentContext {
public:
    CCurrentContext(const CCurrentContext&) = delete;
    CCurrentContext& operator=(const CCurrentContext&) = delete;

    static T& Current()
    {
        CCurrentContext* current = s_current.load();
        if (!current) ReportNoCurrentContext(typeid(T).name());
        return static_cast<T&>(*current);
    }
    // The newest object alive, or null with none.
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
