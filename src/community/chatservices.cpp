/*
 * Implements the chat rooms, the recent-name lists and the services object that holds them next to
 * the line store and the system messages. The global accessors ask for the current CChatServices
 * at each call, so a reference kept from one may belong to an older object once another becomes
 * current. Rooms own their members and the manager's slots own the rooms; the find and get methods
 * hand out borrowed pointers that end with the removal of what they point to. The services
 * constructor ties clearing and buffer allocation to the game core's steps.
 */
#include "community/chatservices.h"

#include <new>

#include "data/gamecore.h"

CChatLineStore& GetChatLineStore() { return CChatServices::Current().GetLineStore(); }

CSystemMessageDisplay& GetSystemMessageDisplay() { return CChatServices::Current().GetSystemMessages(); }

// ---------------------------------------------------------------------------
// Chat rooms

int CChatRoom::FindMember(DWORD character, CChatRoomMember** member) const
{
    for (const auto& m : m_members) {
        if (m->GetCharacter() == character) {
            if (member) *member = m.get();
            return 1;
        }
    }
    if (member) *member = nullptr;
    return 0;
}

int CChatRoom::FindMemberByName(const CString& name, CChatRoomMember** member) const
{
    for (const auto& m : m_members) {
        if (m->GetName() == name) {
            if (member) *member = m.get();
            return 1;
        }
    }
    if (member) *member = nullptr;
    return 0;
}

int CChatRoom::AddMember(std::unique_ptr<CChatRoomMember> member)
{
    // The null test has to come first, since the lookup reads the new member.
    if (!member || FindMember(member->GetCharacter())) return 0;
    m_members.push_back(std::move(member));
    return 1;
}

// Later members move down one index; an unknown character is ignored. The room's owner field is
// not touched.
void CChatRoom::RemoveMember(DWORD character)
{
    const int index = IndexOfMember(character);
    if (index >= 0) m_members.erase(m_members.begin() + index);
}

CChatRoomMember* CChatRoom::GetMemberAt(int index) const
{
    return index >= 0 && index < GetMemberCount() ? m_members[static_cast<size_t>(index)].get() : nullptr;
}

DWORD CChatRoom::GetMemberCharacterAt(int index) const
{
    const CChatRoomMember* member = GetMemberAt(index);
    return member ? member->GetCharacter() : 0;
}

int CChatRoom::IndexOfMember(DWORD character) const
{
    for (int i = 0; i < GetMemberCount(); ++i)
        if (m_members[static_cast<size_t>(i)]->GetCharacter() == character) return i;
    return -1;
}

void CChatRoom::Clear()
{
    m_dwId = 0;
    m_strName.Empty();
    m_dwOwner = 0;
    m_members.clear();
}

void CRecentNameList::AddHead(const CString& name)
{
    if (name.IsEmpty()) return;
    if (!m_bAllowDuplicates && Contains(name)) return;
    m_names.insert(m_names.begin(), name);
    // The insertion moved every name down one place, so the cursor moves too and stays on the same
    // name.
    if (m_nCursor >= 0) ++m_nCursor;
    if (m_nMaximum >= 0 && GetCount() > m_nMaximum) {
        // The cursor lets go of the oldest name before it is dropped. In a full list of 5 with the
        // cursor on 4, it has just become 5, the last of 6 entries, and turns to -1.
        if (m_nCursor == GetCount() - 1) m_nCursor = -1;
        m_names.pop_back();
    }
}

BOOL CRecentNameList::Contains(const CString& name) const
{
    for (const CString& n : m_names)
        if (n == name) return TRUE;
    return FALSE;
}

CString CRecentNameList::CycleName(int n)
{
    if (m_names.empty()) return CString();
    const int count = GetCount();
    // Positions -1 (no name) and 0..count-1 form a ring of count + 1.
    const int steps = ((n + 1) % (count + 1) + count + 1) % (count + 1);
    // With 3 names and n of 0, the cursor goes from -1 to 0, 1, 2 and back to -1, where the newest
    // name is returned.
    m_nCursor = (m_nCursor + 1 + steps) % (count + 1) - 1;
    return m_nCursor < 0 ? m_names.front() : m_names[static_cast<size_t>(m_nCursor)];
}

CString CRecentNameList::CyclePrev(int n)
{
    if (m_names.empty()) return CString();
    const int count = GetCount();
    const int steps = ((n + 1) % (count + 1) + count + 1) % (count + 1);
    // From no name the walk goes to the oldest: -1 stands after count - 1.
    int ring = m_nCursor < 0 ? count : m_nCursor;
    // The added count + 1 offsets C++'s negative remainder. With 3 names and n of 0, the cursor
    // goes from -1 (ring 3) to 2, 1, 0 and back to -1, where the oldest name is returned.
    ring = ((ring - steps) % (count + 1) + (count + 1)) % (count + 1);
    m_nCursor = ring == count ? -1 : ring;
    return m_nCursor < 0 ? m_names.back() : m_names[static_cast<size_t>(m_nCursor)];
}

// The first three lists keep 5 different names each; the fourth keeps 10 entries and accepts
// repeats.
CChatRoomManager::CChatRoomManager()
    : m_recent{CRecentNameList(5), CRecentNameList(5), CRecentNameList(5), CRecentNameList(10, TRUE)}
{}

// Takes the room over even when it returns 0. Slots are not compacted, so after slot 1 is emptied
// the next room goes there if slot 0 is taken.
int CChatRoomManager::AddRoom(std::unique_ptr<CChatRoom> room)
{
    if (!room || FindRoomById(room->GetId())) return 0;
    for (auto& slot : m_slots) {
        if (!slot) {
            slot = std::move(room);
            return 1;
        }
    }
    return 0;
}

void CChatRoomManager::RemoveRoom(DWORD id)
{
    const int slot = GetSlotOfRoom(id);
    if (slot >= 0) m_slots[slot].reset();
}

int CChatRoomManager::FindRoomById(DWORD id, CChatRoom** room) const
{
    // An unknown id gives slot -1, which GetRoomAt answers with null.
    CChatRoom* found = GetRoomAt(GetSlotOfRoom(id));
    if (room) *room = found;
    return found ? 1 : 0;
}

// AddRoom checks ids, not names, so of two rooms with the same name the one in the lower slot is
// found.
int CChatRoomManager::FindRoomByName(const CString& name, CChatRoom** room) const
{
    for (const auto& slot : m_slots) {
        if (slot && slot->GetName() == name) {
            if (room) *room = slot.get();
            return 1;
        }
    }
    if (room) *room = nullptr;
    return 0;
}

// Owner 0 matches a room whose owner was never set; the lowest such slot is returned.
int CChatRoomManager::FindRoomByOwner(DWORD owner, CChatRoom** room) const
{
    for (const auto& slot : m_slots) {
        if (slot && slot->GetOwner() == owner) {
            if (room) *room = slot.get();
            return 1;
        }
    }
    if (room) *room = nullptr;
    return 0;
}

int CChatRoomManager::GetRoomCount() const
{
    int count = 0;
    for (const auto& slot : m_slots) count += slot ? 1 : 0;
    return count;
}

CChatRoom* CChatRoomManager::GetRoomAt(int slot) const
{
    return slot >= 0 && slot < SLOT_COUNT ? m_slots[slot].get() : nullptr;
}

DWORD CChatRoomManager::GetRoomIdAt(int slot) const
{
    const CChatRoom* room = GetRoomAt(slot);
    return room ? room->GetId() : 0;
}

int CChatRoomManager::GetSlotOfRoom(DWORD id) const
{
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (m_slots[i] && m_slots[i]->GetId() == id) return i;
    return -1;
}

// Destroys the rooms, so pointers obtained from the find methods end here. The recent lists keep
// their limits and duplicate rule.
void CChatRoomManager::Clear()
{
    for (auto& slot : m_slots) slot.reset();
    for (auto& list : m_recent) list.Clear();
}

CChatRoomManager& GetChatRoomManager() { return CChatServices::Current().GetRoomManager(); }

// The steps capture this. m_resetHold is the last member and so is destroyed first, while the
// rooms and lines they use still exist.
CChatServices::CChatServices(CGameCoreSteps& steps)
{
    m_resetHold.Add(steps, EGameCoreStep::ChatRoomsReset, [this] {
        m_rooms.Clear();
        return TRUE;
    });
    m_resetHold.Add(steps, EGameCoreStep::ChatLinesRelease, [this] {
        // This also gives up the text buffer, so messages are refused until ResetBuffer has
        // allocated a new one.
        m_lines.Clear();
        return TRUE;
    });
    m_resetHold.Add(steps, EGameCoreStep::ChatWindowReset, [this] {
        // The finder is looked up when the step runs, since it is set after construction; calling
        // an empty std::function would throw.
        if (CChatWindow* window = m_findWindow ? m_findWindow() : nullptr) window->Reset();
        return TRUE;
    });
    // Out of memory for the line buffer stops the reset.
    m_resetHold.Add(steps, EGameCoreStep::ChatLineBufferReset, [this] { return m_lines.ResetBuffer() ? TRUE : FALSE; });
}
