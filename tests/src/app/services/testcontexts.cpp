// Every test of this program owns a fresh set of the services its code
// reaches through Current().
#include "contexts_per_test.h"

#include "app/services/loginprofile.h"
#include "common/makerlib.h"
#include "data/datacontext.h"

namespace {

const testsupport::ContextsPerTest<maker::CHookTable, CDataContext, CLoginProfile> kContexts;

}  // namespace
