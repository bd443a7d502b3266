#include "circle_data.h"

namespace datagen {

void AppendCircleStills(int cache, std::vector<StillEntry>& out)
{
    // Create (28) and remove (31) are there already: leave (226) and hand
    // over (289) with their three states, the member (1002) and the
    // invited player (1003).
    if (cache == 5) {
        for (std::uint32_t face : {226u, 289u})
            for (std::uint32_t state = 0; state < 3; ++state) out.push_back({0, face + state, 1, 24, 24});
        for (std::uint32_t still : {1002u, 1003u}) out.push_back({0, still, 1, 24, 24});
    }
    // Invite (2000), memo (2003), mail (2006) and private chat (2027).
    if (cache == 6)
        for (std::uint32_t face : {2000u, 2003u, 2006u, 2027u})
            for (std::uint32_t state = 0; state < 3; ++state) out.push_back({0, face + state, 1, 24, 24});
}

void AppendCircleMessages(std::vector<Message>& out)
{
    const std::vector<Message> texts = {
        // The chat room window.
        {3203, {Lit(u"Chat rooms")}},
        {705, {Lit(u"Room")}},
        {835, {Lit(u"Members")}},
        {842, {Lit(u"Room "), Par(0, 1, u"%d")}},
        {9093, {Lit(u"Members of the room")}},
        {706, {Lit(u"Invite")}},
        {3242, {Lit(u"Invite a player into the selected room.")}},
        {9002, {Lit(u"Name")}},
        {3240, {Lit(u"Invite into a chat room")}},
        {4516, {Par(0, 1, u"%s"), Lit(u" is already in "), Par(0, 2, u"%s"), Lit(u".")}},
        {4521, {Par(0, 1, u"%s"), Lit(u" is already invited.")}},
        {4523, {Lit(u"Only the room's owner can invite.")}},
        // The friend list, its memo and the room choice.
        {3204, {Lit(u"Friends")}},
        {789, {Lit(u"Friends")}},
        {787, {Lit(u"Friends ")}},
        {788, {Par(0, 1, u"%d")}},
        {9089, {Lit(u"Private chat")}},
        {811, {Lit(u"Write mail")}},
        {786, {Lit(u"Memo")}},
        {824, {Lit(u"Memo")}},
        {831, {Lit(u"...")}},
        {608, {Lit(u"Lv"), Par(0, 1, u"%d")}},
        {3209, {Lit(u"Remove "), Par(0, 1, u"%s"), Lit(u" from the friends?")}},
        {9094, {Lit(u"Choose a room")}},
        {9009, {Lit(u"Adventure")}},
        {9010, {Lit(u"Trade")}},
        {9011, {Lit(u"Battle")}},
        {9084, {Lit(u"Looking for a party")}},
        {9086, {Lit(u"In a party")}},
        // The status window and the ignore list.
        {3208, {Lit(u"Status")}},
        {3243, {Lit(u"Status")}},
        {9022, {Lit(u"Comment")}},
        {9088, {Lit(u"Chat")}},
        {3247, {Lit(u"Whom to hear")}},
        {707, {Lit(u"Ignored players")}},
        {9090, {Lit(u"Trading")}},
        {9091, {Lit(u"Recruiting")}},
        {9092, {Lit(u"Fighting")}},
        {9098, {Lit(u"Hidden")}},
        {3248, {Lit(u"Refuse private chat")}},
        {3249, {Lit(u"Refuse invitations")}},
        {30010, {Lit(u"Normal")}},
        {30011, {Lit(u"Busy")}},
        {30012, {Lit(u"Away")}},
        {30013, {Lit(u"Others see you as usual.")}},
        {30014, {Lit(u"Others see that you are busy.")}},
        {30015, {Lit(u"Others see that you are away.")}},
        {3213, {Lit(u"Stop ignoring "), Par(0, 1, u"%s"), Lit(u"?")}},
        {3224, {Lit(u"Now ignoring "), Par(0, 1, u"%s"), Lit(u".")}},
        {3225, {Lit(u"The ignore list is full.")}},
        {3226, {Par(0, 1, u"%s"), Lit(u" is already ignored.")}},
        {3227, {Lit(u"No such player.")}},
        {3228, {Lit(u"The player could not be ignored.")}},
        {3229, {Lit(u"The player is not ignored.")}},
        {3230, {Lit(u"That player cannot be ignored.")}},
        {861, {Lit(u"The text is too long.")}},
        {862, {Lit(u"The text cannot be used.")}},
    };
    // A text the table holds already keeps its own.
    for (const Message& m : texts) {
        bool held = false;
        for (const Message& o : out) held = held || o.id == m.id;
        if (!held) out.push_back(m);
    }
}

}  // namespace datagen
