// The services a test owns for its own life. Each kind named is made when the
// object is made, in the order named, and is the current one of its kind
// (common/currentcontext.h) until the object ends, in the reverse order. A
// fixture holds one as a member, so every test starts with fresh services and
// nothing is cleared by hand; a fuzz target holds one per input. A test
// program whose tests all use the same services gives each test its own set
// with one ContextsPerTest object (contexts_per_test.h) instead.
//
//     class ParticleTest : public ::testing::Test {
//     protected:
//         testsupport::OwnedContexts<CDataContext, CEngineRandom> contexts;
//     };
//     contexts.Get<CEngineRandom>() ...
#pragma once

#include <type_traits>

namespace testsupport {

template <class... Services>
class OwnedContexts;

template <>
class OwnedContexts<> {};

template <class First, class... Rest>
class OwnedContexts<First, Rest...> {
public:
    OwnedContexts() = default;
    OwnedContexts(const OwnedContexts&) = delete;
    OwnedContexts& operator=(const OwnedContexts&) = delete;

    template <class T>
    T& Get()
    {
        if constexpr (std::is_same_v<T, First>)
            return m_first;
        else
            return m_rest.template Get<T>();
    }

private:
    First m_first;
    OwnedContexts<Rest...> m_rest;
};

}  // namespace testsupport
