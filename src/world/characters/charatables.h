// The three tables that drive a character's poses and actions on land: the
// pose table (61 rows), the action table (46 rows) and the motion chain
// table (119 rows). Every read goes through an accessor that answers null
// for a number outside its table.
#pragma once

#include "world/characters/charaworld.h"

inline constexpr int CHARA_POSES = 61;
inline constexpr int CHARA_ACTIONS = 46;
inline constexpr int CHARA_MOTIONS = 119;

struct SCharaPoseRow {
    short firstMotion;
    short mode;  // 0 none, 1 own weapon, 2 the items
    short items[3];
    BYTE flags;  // bit 0 no turning, bit 1 reactions as expression
    BYTE poseClass;
    SCharaTimedEvent events[3];
};

struct SCharaActionRow {
    short firstMotion;
    short mode;
    short items[3];
    short lookBlock;
    SCharaTimedEvent events[3];
};

struct SCharaMotionRow {
    short next;
    short expression;
    short releaseFrames;
    BYTE hold;
};

const SCharaPoseRow* GetCharaPoseRow(int pose);
const SCharaActionRow* GetCharaActionRow(int action);
const SCharaMotionRow* GetCharaMotionRow(int motion);

// The motions of the animals (seagulls 206, octopuses 208, sharks 209):
// the motion's parameter (1 loops, 0 plays once) and its motion id for a
// part table, -1 when the table has no such motion. The motion resource is
// 0xC90000 + id.
int GetGraphicTableValue(int motion);
int GetDirectionGraphicId(int table, int bodyTable, int motion, int direction);
