// A fresh set of services for every test of a program (owned_contexts.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "owned_contexts.h"

namespace testsupport {

// Gives every test of the program a fresh OwnedContexts<Services...>: made
// before the test's fixture and ended after it, so what the fixture or the
// test makes of the same kinds comes first. One object at namespace scope of
// the program registers it:
//
//     const testsupport::ContextsPerTest<CDataContext, CEngineRandom> kContexts;
template <class... Services>
class ContextsPerTest {
public:
    ContextsPerTest() { ::testing::UnitTest::GetInstance()->listeners().Append(new Owner); }

private:
    class Owner : public ::testing::EmptyTestEventListener {
        void OnTestStart(const ::testing::TestInfo&) override
        {
            m_contexts = std::make_unique<OwnedContexts<Services...>>();
        }
        void OnTestEnd(const ::testing::TestInfo&) override { m_contexts.reset(); }
        std::unique_ptr<OwnedContexts<Services...>> m_contexts;
    };
};

}  // namespace testsupport
