// The recipes of the affair notices and the operations the affairs share.
#include <gtest/gtest.h>

#include <functional>

#include "affair_test_util.h"
#include "game/affairs/affairrecipes.h"

using namespace affairtest;

namespace {

// Applies affair recipes and shared affair operations to the own character and to another one
// named Bob, then compares the ordered log of resulting calls with an expected list. The two
// larger tests are tables whose loop sets the land or sea state, runs one case and reads the log
// with Take, which also empties it, so a case sees its own calls alone. In the log a message is an
// id with two text and two number slots, and 100 and 200 stand for the own and the other
// character. The later tests cover refused notices, the id tables and the action code.
class AffairRecipeTest : public AffairFixture {};

// Lets fill change the fields a case names and leaves the others as the base has them. The base is
// taken by value, so one case cannot alter another. The effect, amount and item cases start from a
// base of their own instead of the default one.
SAffairRecipe Recipe(std::function<void(SAffairRecipe&)> fill, SAffairRecipe base = SAffairRecipe::Absent())
{
    fill(base);
    return base;
}

}  // namespace

TEST_F(AffairRecipeTest, RecipesForTheOwnAndAnotherCharacter)
{
    using Apply = void (*)(CCoreCharacter&, const SAffairRecipe&);
    // The flag own picks the character the recipe is applied to. The calls in expected must match
    // in order as well as in content.
    struct Case {
        const char* name;
        Apply apply;
        SAffairRecipe recipe;
        bool own;
        bool atSea;
        Calls expected;
    } cases[] = {
        // A sentence notice carries both sounds; without a notice only the first plays.
        {"sentence notice",
         ApplySentenceRecipe,
         Recipe([](auto& r) {
             // The notice carries 1546 and 9 with it and comes before the line, so no separate SE
             // call follows. Text 1405 stays unused because the recipe is applied to the own
             // character.
             r.own = 1222;
             r.other = 1405;
             r.notice = 1465;
             r.sound = 1546;
             r.sound2 = 9;
         }),
         true,
         false,
         {"sentence '#1465(,,0,0)' s1546 s2:9", "line 10/63 #1222(,,0,0)"}},
        {"sentence notice without own message",
         ApplySentenceRecipe,
         Recipe([](auto& r) {
             r.notice = 1466;
             r.sound = 1538;
         }),
         true,
         false,
         {"sentence '#1466(,,0,0)' s1538"}},
        {"sentence sounds",
         ApplySentenceRecipe,
         Recipe([](auto& r) {
             // With both sounds set and no notice, 1 plays and 2816 is dropped.
             r.own = 1220;
             r.sound = 1;
             r.sound2 = 2816;
         }),
         true,
         false,
         {"line 10/63 #1220(,,0,0)", "SE 1"}},
        {"sentence second sound",
         ApplySentenceRecipe,
         Recipe([](auto& r) {
             // The second sound acts as a fallback here: with the first one absent, 2816 plays.
             r.own = 1220;
             r.sound2 = 2816;
         }),
         true,
         false,
         {"line 10/63 #1220(,,0,0)", "SE 2816"}},
        {"sentence other",
         ApplySentenceRecipe,
         Recipe([](auto& r) {
             // For Bob, text 1403 replaces 1220 and his name fills the first slot. Notice 1465 and
             // sound 1 leave no trace in the log.
             r.own = 1220;
             r.other = 1403;
             r.notice = 1465;
             r.sound = 1;
         }),
         false,
         false,
         {"line 10/63 #1403(Bob,,0,0)"}},
        // Sailor: without a notice both sounds play with the own message, none without it.
        {"sailor both sounds",
         ApplySailorRecipe,
         Recipe([](auto& r) {
             // Unlike the sentence recipe, this one plays 1540 and 3 one after the other, and the
             // pop comes last.
             r.own = 1233;
             r.sound = 1540;
             r.sound2 = 3;
             r.pop = 131193;
         }),
         true,
         false,
         {"line 10/63 #1233(,,0,0)", "SE 1540", "SE 3", "pop 100 131193"}},
        {"sailor without own message",
         ApplySailorRecipe,
         Recipe([](auto& r) {
             r.sound = 1540;
             r.sound2 = 3;
         }),
         true,
         false,
         {}},
        {"sailor notice",
         ApplySailorRecipe,
         Recipe([](auto& r) {
             r.notice = 1467;
             r.own = 1231;
             r.pop = 131193;
             r.sound = 1540;
         }),
         true,
         false,
         {"sailor '#1467(,,0,0)' s1540", "line 10/63 #1231(,,0,0)", "pop 100 131193"}},
        {"sailor other",
         ApplySailorRecipe,
         Recipe([](auto& r) {
             // Without a text for others the line is left out; the own text 1231 does not stand in
             // for it. The notice and sound are dropped too, which leaves the pop on character
             // 200.
             r.notice = 1467;
             r.own = 1231;
             r.pop = 131193;
             r.sound = 1540;
         }),
         false,
         false,
         {"pop 200 131193"}},
        {"notice other",
         ApplyNoticeRecipe,
         Recipe([](auto& r) {
             // Another character gets the line and the pop, but 3332 stays silent because the
             // sound belongs to the own character's case.
             r.notice = 1476;
             r.own = 1247;
             r.other = 1413;
             r.pop = 131181;
             r.sound2 = 3332;
         }),
         false,
         false,
         {"line 10/63 #1413(Bob,,0,0)", "pop 200 131181"}},
        {"notice own without notice",
         ApplyNoticeRecipe,
         Recipe([](auto& r) {
             r.own = 1252;
             r.other = 1418;
             r.sound2 = 3341;
         }),
         true,
         false,
         {"line 10/63 #1252(,,0,0)", "SE 3341"}},
        // Effects by kind, land value first.
        {"effect kind 0 land",
         ApplyEffectRecipe,
         Recipe(
             [](auto& r) {
                 // The line and the sound come before the effect. Kind 0 on land gives effect 199,
                 // the kind being mapped to an effect id rather than used as one.
                 r.own = 1274;
                 r.effectKind = 0;
                 r.sound = 1547;
             },
             SAffairRecipe::WithEffectKind()),
         true,
         false,
         {"line 10/63 #1274(,,0,0)", "SE 1547", "effect 100 199"}},
        {"effect kind 1 sea",
         ApplyEffectRecipe,
         Recipe([](auto& r) { r.effectKind = 1; }, SAffairRecipe::WithEffectKind()),
         true,
         true,
         {"effect 100 193"}},
        {"effect kind 2 land",
         ApplyEffectRecipe,
         Recipe([](auto& r) { r.effectKind = 2; }, SAffairRecipe::WithEffectKind()),
         false,
         false,
         {"effect 200 242"}},
        {"effect kind 2 sea",
         ApplyEffectRecipe,
         Recipe([](auto& r) { r.effectKind = 2; }, SAffairRecipe::WithEffectKind()),
         false,
         true,
         {"effect 200 242"}},
        {"effect kind 3 other",
         ApplyEffectRecipe,
         Recipe(
             [](auto& r) {
                 // Text 1440 is meant for others and so names Bob. The case after this one passes
                 // its base unchanged and expects no calls.
                 r.other = 1440;
                 r.effectKind = 3;
             },
             SAffairRecipe::WithEffectKind()),
         false,
         true,
         {"line 10/63 #1440(Bob,,0,0)", "effect 200 211"}},
        {"effect kind 4", ApplyEffectRecipe, SAffairRecipe::WithEffectKind(), true, false, {}},
        // Pop: only the first of two sounds.
        {"pop both sounds",
         ApplyPopRecipe,
         Recipe([](auto& r) {
             // Same pair of sounds as a sailor recipe could have, yet 2051 is dropped here while
             // the sailor recipe would play both.
             r.own = 1322;
             r.sound = 1540;
             r.sound2 = 2051;
             r.pop = 131226;
         }),
         true,
         false,
         {"line 10/63 #1322(,,0,0)", "SE 1540", "pop 100 131226"}},
        {"pop other",
         ApplyPopRecipe,
         Recipe([](auto& r) {
             r.own = 1322;
             r.other = 1445;
             r.sound = 1540;
             r.pop = 131226;
         }),
         false,
         false,
         {"line 10/63 #1445(Bob,,0,0)", "pop 200 131226"}},
        {"amount",
         ApplyAmountRecipe,
         Recipe(
             [](auto& r) {
                 // The amount is shown with its sign turned, so 25 becomes -25 in green. The
                 // number comes after the sound and before effect 189.
                 r.own = 1334;
                 r.amount = 25;
                 r.sound2 = 2048;
             },
             SAffairRecipe::WithAmount()),
         true,
         false,
         {"line 10/63 #1334(,,0,0)", "SE 2048", "number 100 -25 green", "effect 100 189"}},
        {"amount other",
         ApplyAmountRecipe,
         Recipe(
             [](auto& r) {
                 // For another character the number and the effect still show, here -3 and 189 on
                 // character 200.
                 r.other = 1455;
                 r.amount = 3;
             },
             SAffairRecipe::WithAmount()),
         false,
         false,
         {"line 10/63 #1455(Bob,,0,0)", "number 200 -3 green", "effect 200 189"}},
        {"item",
         ApplyItemRecipe,
         Recipe(
             [](auto& r) {
                 // The pop leads here, ahead of the line and the sound, whereas the pop recipe
                 // puts it last. The own character at sea with item 5 ends with effect 230.
                 r.own = 1384;
                 r.item = 5;
                 r.pop = 131175;
                 r.sound = 1555;
             },
             SAffairRecipe::WithItem()),
         true,
         true,
         {"pop 100 131175", "line 10/63 #1384(,,0,0)", "SE 1555", "effect 100 230"}},
        {"item other",
         ApplyItemRecipe,
         Recipe(
             [](auto& r) {
                 // No text for others is set, so neither the line nor sound 1555 appears. The pop
                 // and the effect remain, with 229 on land.
                 r.own = 1384;
                 r.pop = 131175;
                 r.sound = 1555;
             },
             SAffairRecipe::WithItem()),
         false,
         false,
         {"pop 200 131175", "effect 200 229"}},
        {"plain",
         ApplyPlainRecipe,
         Recipe([](auto& r) {
             // The pop comes first again, and the lone second sound plays after the line.
             r.own = 1382;
             r.pop = 131173;
             r.sound2 = 3332;
         }),
         true,
         false,
         {"pop 100 131173", "line 10/63 #1382(,,0,0)", "SE 3332"}},
        {"plain other",
         ApplyPlainRecipe,
         Recipe([](auto& r) {
             r.own = 1382;
             r.pop = 131173;
             r.sound2 = 3332;
         }),
         false,
         false,
         {"pop 200 131173"}},
    };
    for (const Case& c : cases) {
        // Set for each case, because the state would otherwise carry over from the case before and
        // change the effect ids.
        SetAtSea(c.atSea);
        c.apply(c.own ? *own : *other, c.recipe);
        // Taking the log here empties it for the next case, and the name tells which row failed.
        EXPECT_EQ(Take(), c.expected) << c.name;
    }
}

// Calls the operations directly, without a recipe. Where a rank has a name, that name is a message
// of its own nested in the first slot: rank 2 gives #703 and rank 4 gives #702 in one operation
// but #705 in another.
TEST_F(AffairRecipeTest, SharedOperations)
{
    struct Case {
        const char* name;
        // The closure runs in the loop below, not while the table is built, so a case can change
        // the sea state just before its operation.
        std::function<void()> run;
        Calls expected;
    } cases[] = {
        {"pair own", [&] { ApplyMessagePair(*own, 1308, 1443); }, {"line 10/63 #1308(,,0,0)"}},
        {"pair other at sea",
         [&] {
             // At sea the line for another character brings sound 3334 with it, which the own
             // character's line on land does not have.
             SetAtSea(true);
             ApplyMessagePair(*other, 1308, 1443);
         },
         {"line 10/63 #1443(Bob,,0,0)", "SE 3334"}},
        {"own number", [&] { AffairOwnNumber(*own, 1210, 77); }, {"line 10/63 #1210(,,77,0)", "SE 1550"}},
        {"own number of another", [&] { AffairOwnNumber(*other, 1210, 77); }, {}},
        {"rank notice",
         [&] { AffairRankNotice(*own, 2, 9); },
         {"line 10/63 #1201(#703(,,0,0),,9,0)", "sentence '#1201(#703(,,0,0),,9,0)' s1543", "pop 100 131209",
          "effect 100 181"}},
        {"rank notice other at sea",
         [&] {
             // Bob's rank shows no line or sentence, just the pop and the effect. The effect is
             // 182 here against 181 for the own character on land.
             SetAtSea(true);
             AffairRankNotice(*other, 2, 9);
         },
         {"pop 200 131209", "effect 200 182"}},
        {"skill rank",
         [&] { AffairSkillRankNotice(*own, 3, 4); },
         {"line 10/63 #1202(,,4,0)", "sentence '#1202(,,4,0)' s1543", "pop 100 131210", "effect 100 183"}},
        {"rank message 4 uses 702", [&] { AffairRankMessage(*own, 500, 4); }, {"line 10/63 #1203(#702(,,0,0),,500,0)"}},
        {"rank sentence",
         [&] { AffairRankSentence(*own, 8, 4); },
         {"line 10/63 #1205(#705(,,0,0),,8,0)", "sentence '#1205(#705(,,0,0),,8,0)' s1544"}},
        {"sea permit",
         [&] { AffairSeaPermitNotice(*own, 3); },
         {"line 10/63 #1213(,,0,0)", "sentence '#1213(,,0,0)' s1538"}},
        {"fixed A other",
         [&] { AffairFixedNoticeA(*other); },
         {"line 10/63 #1410(Bob,,0,0)", "SE 1548", "pop 200 131191"}},
        {"fixed B own", [&] { AffairFixedNoticeB(*own); }, {"line 10/63 #1230(,,0,0)", "pop 100 131192"}},
        {"empty system line", [&] { AddSystemMessage(CString()); }, {}},
    };
    for (const Case& c : cases) {
        // Puts the state back to land first, so a case that went to sea does not affect the rows
        // after it.
        SetAtSea(false);
        c.run();
        EXPECT_EQ(Take(), c.expected) << c.name;
    }
}

TEST_F(AffairRecipeTest, NoticesThatCannotBeShownLoseTheirSoundsOnly)
{
    // A sentence without text is not created; neither is any notice while
    // the flow manager cannot take it. The system line still shows.
    EXPECT_FALSE(ShowAffairNotice(EFlowNotice::Sentence, CString(), 1540));
    // An empty text is refused for this notice kind as well, while the sailor notice below accepts
    // one.
    EXPECT_FALSE(ShowAffairNotice(EFlowNotice::GetGold, CString(), 1550));
    EXPECT_TRUE(ShowAffairNotice(EFlowNotice::Sailor, CString(), 1540));
    // Drops what the accepted sailor notice logged, so the check at the end sees the recipe's
    // calls alone.
    Take();
    // From here on the outlets refuse notices, whatever their text.
    outlets.noticesWork = FALSE;
    ApplySentenceRecipe(*own, Recipe([](auto& r) {
        r.own = 1222;
        r.notice = 1465;
        r.sound = 1546;
    }));
    // Sound 1546 was handed to the notice and is lost with it. It does not fall back to a separate
    // SE call, as it would in a recipe that has no notice.
    EXPECT_EQ(Take(), Calls({"line 10/63 #1222(,,0,0)"}));
}

TEST_F(AffairRecipeTest, SoundTablesAndNames)
{
    // The sounds do not follow the order of the item ids: 1600030 gives 2582 but 1600032 gives
    // 2580. Items 1600036 and 1600037 share 2584, and id 0 gets 2585, the same as 1600034.
    const std::pair<DWORD, DWORD> items[] = {{1600030, 2582}, {1600031, 2583}, {1600032, 2580}, {1600033, 2581},
                                             {1600036, 2584}, {1600037, 2584}, {1600034, 2585}, {0, 2585}};
    for (auto [item, sound] : items) EXPECT_EQ(GetItemFlowSoundId(item), sound) << item;
    EXPECT_TRUE(IsMessageVariantItem(1600032));
    EXPECT_TRUE(IsMessageVariantItem(1600033));
    EXPECT_FALSE(IsMessageVariantItem(1600030));
    // The position is the kind, so kind 3 gives 1540. The queue's lines and notices show the same
    // mapping.
    const DWORD kinds[] = {1536, 1538, 1539, 1540, 1541, 1559, 1550, 1560};
    for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(GetAffairSoundId(kind), kinds[kind]);
    // Other kinds have no sound.
    EXPECT_TRUE(IsNoSoundId(GetAffairSoundId(8)));
    // A negative kind must be caught as well as one past the end, since either would index outside
    // a table of eight.
    EXPECT_TRUE(IsNoSoundId(GetAffairSoundId(-1)));
    EXPECT_FALSE(IsNoSoundId(GetAffairSoundId(0)));
    // Unknown ids give empty names; so does every special item type but 0..3.
    EXPECT_EQ(GetAffairSkillName(12345), CString());
    EXPECT_EQ(GetAffairItemName(1400100), CString());
    EXPECT_EQ(GetAffairSpecialItemName(4), CString());
}

TEST_F(AffairRecipeTest, OwnActionCodeIsSentOnlyOnLandForTheOwnCharacter)
{
    // Without a socket nothing is sent; the code is still set.
    SendOwnActionCode(own, 28);
    // Code 28 is the value that the refused call at sea must leave in place further down.
    EXPECT_EQ(own->GetActionCode(), 28);
    SendOwnActionCode(other, 12);
    // Code 12 is ignored because this is not the own character, so the code stays 0.
    EXPECT_EQ(other->GetActionCode(), 0);
    SetAtSea(true);
    SendOwnActionCode(own, 5);
    // The 5 was refused at sea. A leftover 28 shows that the call changed nothing rather than
    // resetting the code.
    EXPECT_EQ(own->GetActionCode(), 28);
    // A null character is accepted and must not crash.
    SendOwnActionCode(nullptr, 5);
}
