// Arbitrary bytes as a land battle notice: the first byte is replaced by
// the category 114. The notice goes to the land battle handler over a
// running battle of the own character against one opponent, and the
// delayed commands it queued run their course.
#include <cstddef>
#include <cstdint>

#include "../../game/battle/recording_outlets.h"
#include "data/gamecore.h"
#include "fuzz_driver.h"
#include "game/battle/landbattledelay.h"
#include "game/battle/landbattlenotify.h"
#include "game/model/landbattlemembers.h"
#include "data/datacontext.h"
#include "game/affairs/affairstack.h"
#include "owned_contexts.h"

namespace {

constexpr LONG kOwn = 0x01000001;
constexpr LONG kFoe = 0x01000002;

// The land battle with its handler and delayed commands.
class LandBattleSink : public ISocketNotifySink {
public:
    LandBattleSink()
    {
        core.GetMyCharacter()->SetId(int(kOwn));
        core.GetMyCharacter()->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        core.FindOrCreateCharacter(int(kFoe))->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        members.Start(5);
        members.AddMember(kOwn, TRUE, FALSE);
        members.AddMember(kFoe, FALSE, FALSE);
    }
    ~LandBattleSink()
    {
        for (int frame = 0; frame < 10; ++frame) delays.Update(1.0f);
    }
    void OnSocketNotify(const SGameNotice& notice) override
    {
        handler.OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }

    CGameCore core;
    CLandBattleMembers members;
    RecordingOutlets outlets;
    CLandBattleDelayCmdManager delays{&core, &members, &outlets};
    CLandBattleHandler handler{&core, members, delays, outlets, outlets};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, CAffairStack> contexts;  // fresh for every input
    return protofuzz::FeedMessage<LandBattleSink>(data, size, [](BYTE) { return 114; });
}
