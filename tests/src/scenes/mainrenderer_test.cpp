// The main renderer's choice of character models: which are drawn this
// frame (the own character, the command target and land-battle participants
// always; the others up to the "visible_model" count and through the crowd
// limit) and which of the drawn ones keep full detail ("tex_model").
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../world/characters/charafakes.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "scenes/mainrenderer.h"
#include "settings/options.h"
#include "world/characters/charactermodel.h"

namespace {

// A renderer choosing among models handed to it nearest first, as the
// field renderers do with their queue.
class ChoosingRenderer : public CMainRenderer {
public:
    void Choose(const std::vector<CRyCharacterModel*>& models)
    {
        BeginChoice();
        for (CRyCharacterModel* model : models)
            if (DecideCharacterVisible(model)) m_drawn.push_back(model);
        LimitCharacterDetail();
    }
};

enum Kind { PLAIN, OWN, TARGET, BATTLE, NO_CHARACTER };

// Characters and their models; every model wears its character.
class CharacterModels {
public:
    CRyCharacterModel* Make(Kind kind, int id)
    {
        auto& model = models_.emplace_back(std::make_unique<CRyCharacterModel>());
        if (kind == NO_CHARACTER) return model.get();
        auto& character = characters_.emplace_back(std::make_unique<CRyCharacter>(id));
        if (kind == OWN) character->SetOwnCharacter(TRUE);
        if (kind == BATTLE) character->m_values.dwConditionValue = 5;
        model->SetCharacter(character.get());
        return model.get();
    }
    ~CharacterModels()
    {
        for (auto& model : models_) model->SetCharacter(nullptr);
    }

private:
    std::vector<std::unique_ptr<CRyCharacter>> characters_;
    std::vector<std::unique_ptr<CRyCharacterModel>> models_;
};

class MainRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_.SetGameCore(&core_);
        world_.commands.SetTarget({SCommandTarget::KIND_CHARACTER, DWORD(kTargetId)});
    }
    void TearDown() override
    {
        GetGameOptions().SetVisibleModels(50);
        GetGameOptions().SetTexturedModels(25);
    }

    static constexpr int kTargetId = 0x2000;
    CDataContext context_;
    CGameCore core_;
    charatest::FakeWorld world_;
    CharacterModels models_;
    ChoosingRenderer renderer_;
};

TEST_F(MainRendererTest, ACharacterIsDrawnWhenAlwaysDrawnOrWithinTheLimits)
{
    struct Case {
        const char* name;
        int visibleOption;  // the option as read; fewer than 10 count as 10
        int acceptedBefore;
        BOOL crowdLimit;
        Kind kind;
        int id;
        bool drawn;
    } cases[] = {
        {"room left", 12, 11, FALSE, PLAIN, 0x100, true},
        {"limit reached", 12, 12, FALSE, PLAIN, 0x100, false},
        {"own beyond the limit", 12, 12, FALSE, OWN, 0x101, true},
        {"command target beyond the limit", 12, 12, FALSE, TARGET, kTargetId, true},
        {"land-battle participant beyond the limit", 12, 12, FALSE, BATTLE, 0x102, true},
        {"small option counts as ten: ninth", 3, 9, FALSE, PLAIN, 0x100, true},
        {"small option counts as ten: eleventh", 3, 10, FALSE, PLAIN, 0x100, false},
        {"crowd limit holds back a low id", 12, 0, TRUE, PLAIN, 0xFFFFFF, false},
        {"crowd limit passes a high id", 12, 0, TRUE, PLAIN, 0x1000000, true},
        {"crowd limit spares the own character", 12, 0, TRUE, OWN, 0x103, true},
        {"a figure without character under the crowd limit", 12, 0, TRUE, NO_CHARACTER, 0, false},
        {"a figure without character", 12, 0, FALSE, NO_CHARACTER, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetGameOptions().SetVisibleModels(c.visibleOption);
        core_.SetCrowdLimit(FALSE);
        std::vector<CRyCharacterModel*> queue;
        for (int i = 0; i < c.acceptedBefore; ++i) queue.push_back(models_.Make(PLAIN, 0x1000000 + i));
        CRyCharacterModel* model = models_.Make(c.kind, c.id);
        model->SetShown(c.drawn ? FALSE : TRUE);
        renderer_.Choose(queue);
        ASSERT_EQ(renderer_.GetDrawnCharacters(), c.acceptedBefore);
        core_.SetCrowdLimit(c.crowdLimit);
        EXPECT_EQ(renderer_.DecideCharacterVisible(model) != FALSE, c.drawn);
        EXPECT_EQ(model->IsShown() != FALSE, c.drawn);
        EXPECT_EQ(renderer_.GetDrawnCharacters(), c.acceptedBefore + (c.drawn ? 1 : 0));
    }
}

TEST_F(MainRendererTest, TheFirstModelsAndThoseAlwaysDrawnKeepTheirDetail)
{
    // Eleven visible at most; the first ten at full detail (an option of 4
    // counts as 10).
    GetGameOptions().SetVisibleModels(11);
    GetGameOptions().SetTexturedModels(4);
    std::vector<CRyCharacterModel*> queue;
    for (int i = 0; i < 10; ++i) queue.push_back(models_.Make(PLAIN, 0x100 + i));
    queue.push_back(models_.Make(PLAIN, 0x200));       // 11th: drawn, reduced
    queue.push_back(models_.Make(PLAIN, 0x201));       // 12th: not drawn
    queue.push_back(models_.Make(OWN, 0x202));         // always, full
    queue.push_back(models_.Make(TARGET, kTargetId));  // always, full
    queue.push_back(models_.Make(BATTLE, 0x203));      // always, full
    for (CRyCharacterModel* model : queue) model->SetWholeBody(TRUE);
    renderer_.Choose(queue);

    const std::vector<C3DObject*>& drawn = renderer_.GetDrawnList();
    ASSERT_EQ(drawn.size(), 14u);
    EXPECT_EQ(drawn[10], queue[10]);
    EXPECT_EQ(drawn[11], queue[12]);
    for (size_t i = 0; i < queue.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queue[i]->IsShown() != FALSE, i != 11);
        if (i == 11) continue;  // not drawn: its detail is left as it was
        EXPECT_EQ(queue[i]->IsWholeBody() != FALSE, i == 10);
    }
}

}  // namespace
