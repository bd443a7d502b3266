// Chat rooms and chat lines as the application tests set them up and read
// them back.
#pragma once

#include <memory>

#include "community/chatservices.h"

namespace chattest {

// A room in the lowest free slot of the current manager (null when none is
// free or the id is held).
inline CChatRoom* AddChatRoom(DWORD id, const CString& name)
{
    CChatRoomManager& rooms = GetChatRoomManager();
    if (!rooms.AddRoom(std::make_unique<CChatRoom>(id, name))) return nullptr;
    return rooms.GetRoomAt(rooms.GetSlotOfRoom(id));
}

inline void AddRoomMember(CChatRoom& room, const CString& name, int state, DWORD character)
{
    room.AddMember(std::make_unique<CChatRoomMember>(character, name, state));
}

// The text of a display line without the colon behind its speaker.
inline CString LineText(const CChatLineInfo& line)
{
    CString text = GetChatLineStore().GetTextPart(line);
    if (line.m_nSpeakerLength > 0 && !text.IsEmpty()) text = text.Mid(1);
    return text;
}

}  // namespace chattest
