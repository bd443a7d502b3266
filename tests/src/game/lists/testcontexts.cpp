// Every test of this program owns a fresh set of the services its code
// reaches through Current().
#include "contexts_per_test.h"

#include "data/datacontext.h"
#include "framework/gameframe.h"
#include "game/commands/discoverydata.h"

namespace {

const testsupport::ContextsPerTest<CDataContext, CGameWindowSettings, CDiscoveryData> kContexts;

}  // namespace
