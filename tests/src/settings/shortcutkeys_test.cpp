// The shortcut settings the shortcut dialogs use: the twelve slots, the
// actions the dialog offers in its order, and their names from the message
// table or the command table.
#include <gtest/gtest.h>

#include "data/datacontext.h"
#include "data/datatable.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "settings/keystate.h"
#include "settings/options.h"
#include "test_support.h"
#include "text_tables.h"

namespace {

TEST(ShortcutKeys, SlotsAndTheOfferedActionsInTheDialogsOrder)
{
    CShortcutKeys keys;
    EXPECT_EQ(&GetShortcutKeys(), &keys);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(keys.GetSlot(i), 0u);
    keys.SetSlot(11, 300);  // a 32-bit id is kept whole
    keys.SetSlot(12, 5);    // no such slot
    EXPECT_EQ(keys.GetSlot(11), 300u);
    EXPECT_EQ(keys.GetSlot(12), 0u);
    EXPECT_EQ(keys.GetSlot(-1), 0u);
    // Without a socket nothing is sent.
    EXPECT_EQ(keys.SendSlots(), 0);
    std::vector<DWORD> ids;
    EXPECT_EQ(keys.GetAvailableShortcuts(ids), 30);
    const std::vector<DWORD> expected = {14, 15, 16, 17, 18, 19, 20, 21, 72, 73, 22, 23, 24, 25, 26,
                                         27, 28, 30, 31, 32, 33, 34, 35, 29, 36, 37, 38, 39, 74, 40};
    EXPECT_EQ(ids, expected);
}

TEST(ShortcutKeys, NamesFromMessagesAndCommands)
{
    using datagen::Lit;
    testsupport::TempDir dir;
    CDataContext context;
    CFormatMessageMap messages;
    ASSERT_TRUE(messages.Load(
        dir.Write("messages.bin", datagen::MakeLocalizedFile(datagen::MakeMessageTable({{9060, {Lit(u"Talk")}}}, 6)))
            .string()));
    context.SetGameMessageMap(0, &messages);
    CGameCore core;
    datagen::PlainRecord command;
    command.id = 134;
    command.name = u"Trade";
    command.values = {3, 0};
    ASSERT_TRUE(LoadCommandTableFile(dir.Write("commands.bin", datagen::MakeLocalizedFile(datagen::MakeTable(
                                                                   datagen::CommandTableSchema(), {command})))
                                         .string(),
                                     core.m_commands));
    context.SetGameCore(&core);
    EXPECT_EQ(CShortcutKeys::GetShortcutName(14), u"Talk");
    EXPECT_EQ(CShortcutKeys::GetShortcutName(14 + 75), u"Talk");  // modulo 75
    EXPECT_EQ(CShortcutKeys::GetShortcutName(72), u"Trade");
    EXPECT_EQ(CShortcutKeys::GetShortcutName(73), u"");  // command 135 is missing
    EXPECT_EQ(CShortcutKeys::GetShortcutName(41), u"");  // no name
    context.SetGameCore(nullptr);
}

TEST(KeyStates, PressedForOneFrameThenHeldAndUnseenBetweenFrames)
{
    CKeyStates keys;
    EXPECT_EQ(&GetKeyStates(), &keys);
    EXPECT_EQ(CKeyStates::VirtualKeyOf(35), VK_F1);
    EXPECT_EQ(CKeyStates::VirtualKeyOf(72), 'Z');
    keys.OnKeyStateDown(VK_LEFT);
    EXPECT_TRUE(IsKeyKindDown(KEYIDX_LEFT));
    EXPECT_TRUE(IsKeyKindPressed(KEYIDX_LEFT));  // new, not yet seen by a frame
    keys.UpdateKeyStates();
    EXPECT_TRUE(IsKeyKindPressed(KEYIDX_LEFT));  // its first frame
    keys.OnKeyStateDown(VK_LEFT);                // a repeat changes nothing
    keys.UpdateKeyStates();
    EXPECT_TRUE(IsKeyKindDown(KEYIDX_LEFT));
    EXPECT_FALSE(IsKeyKindPressed(KEYIDX_LEFT));  // held
    EXPECT_EQ(keys.GetKeyState(VK_LEFT), DWORD(CKeyStates::STATE_HELD));
    // Pressed and released between two frames: never seen.
    keys.OnKeyStateDown('A');
    keys.OnKeyStateUp('A');
    keys.UpdateKeyStates();
    EXPECT_FALSE(IsKeyKindDown(47));
    // Both Enter kinds follow the one key.
    keys.OnKeyStateDown(VK_RETURN);
    EXPECT_TRUE(IsKeyKindDown(KEYIDX_ENTER) && IsKeyKindDown(KEYIDX_ENTER2));
    keys.ClearKeyStates();
    EXPECT_FALSE(IsKeyKindDown(KEYIDX_LEFT));
    EXPECT_EQ(keys.InitKeyKinds(), 1);
}

}  // namespace
