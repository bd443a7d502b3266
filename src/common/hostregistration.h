// The one way a lower layer finds the host it asks: whoever answers the host
// interface (the application, or a test's own host) registers itself for the
// life of a member, and the newest registration alive is the one found
// (common/currentcontext.h). With none, no host is found.
//
//     CHostRegistration<IEffectHost> m_effectHost{this};      // the answerer
//     IEffectHost* host = FindRegisteredHost<IEffectHost>();  // the asker
#pragma once

#include "common/currentcontext.h"

template <class I>
class CHostRegistration : public CCurrentContext<CHostRegistration<I>> {
public:
    CHostRegistration() = default;
    explicit CHostRegistration(I* host) : m_pHost(host) {}
    I* GetHost() const { return m_pHost; }

private:
    I* const m_pHost = nullptr;
};

template <class I>
I* FindRegisteredHost()
{
    CHostRegistration<I>* registration = CHostRegistration<I>::Find();
    return registration ? registration->GetHost() : nullptr;
}
