#include "community/chatservices.h"

#include <new>

int CChatLineStore::AllocateLineBuffer() { return ResetBuffer() ? 1 : 0; }

bool CChatLineStore::ResetBuffer()
{
    m_lines.clear();
    m_buffer.reset(new (std::nothrow) BYTE[LINE_BUFFER_SIZE]());
    return m_buffer != nullptr;
}

int CChatLineStore::AddChatLine(const CNoticeTextPair& line)
{
    if (line.m_strText.IsEmpty()) return 0;
    m_lines.push_back(line);
    return 1;
}

CChatLineStore& GetChatLineStore() { return CChatServices::Current().GetLineStore(); }

CSystemMessageDisplay& GetSystemMessageDisplay() { return CChatServices::Current().GetSystemMessages(); }

// ---------------------------------------------------------------------------
// Chat window

void CChatWindow::Reset()
{
    m_nMode = 0;
    m_strTarget.Empty();
    m_strInput.Empty();
    m_nFocusLine = 0;
    m_bInputInUse = FALSE;
}

void CChatWindow::SetChatMode(int mode, const CString& target)
{
    if (mode < 0 || mode >= MODE_COUNT) return;
    m_nMode = mode;
    m_strTarget = target;
}

void CChatWindow::FocusInput()
{
    if (!IsShown()) return;
    m_bActive = TRUE;
    m_bInputInUse = TRUE;
    m_nFocusLine = 1;
}

void CChatWindow::StartWhisper(const CString& name)
{
    if (!IsShown()) return;
    SetChatMode(MODE_WHISPER, name);
    FocusInput();
}

BOOL CChatWindow::IsInputActive(BOOL modalShown) const
{
    return !modalShown && IsShown() && m_bEnabled && m_bInputInUse;
}

void CChatWindow::InsertText(const CString& text) { m_strInput += text; }

void CChatWindow::OnWindowCommand(UINT id, int code, int value)
{
    if (id == CMD_BEGIN_INPUT && code == 0 && value == 1) FocusInput();
}

void CChatWindow::Collapse()
{
    if (m_bCollapsed) return;
    m_nStoredHeight = m_nBottom - m_nTop;
    m_nTop = m_nBottom - COLLAPSED_HEIGHT;
    m_bCollapsed = TRUE;
}

void CChatWindow::Restore()
{
    if (!m_bCollapsed) return;
    m_nTop = m_nBottom - m_nStoredHeight;
    if (m_nTop < 0) m_nTop = 0;
    m_bCollapsed = FALSE;
}

// ---------------------------------------------------------------------------
// Chat rooms

int CChatRoom::FindMemberByName(const CString& name, const CChatRoomMember** member) const
{
    for (const auto& m : m_members) {
        if (m.GetName() == name) {
            if (member) *member = &m;
            return 1;
        }
    }
    if (member) *member = nullptr;
    return 0;
}

void CRecentNameList::AddName(const CString& name)
{
    for (auto it = m_names.begin(); it != m_names.end(); ++it) {
        if (*it == name) {
            m_names.erase(it);
            break;
        }
    }
    m_names.insert(m_names.begin(), name);
}

CString CRecentNameList::CycleName(int)
{
    if (m_names.empty()) return CString();
    if (m_nCursor < 0 || m_nCursor >= static_cast<int>(m_names.size())) m_nCursor = 0;
    CString name = m_names[static_cast<size_t>(m_nCursor)];
    m_nCursor = (m_nCursor + 1) % static_cast<int>(m_names.size());
    return name;
}

BOOL CChatRoom::AddMemberWithRole(DWORD character, const CString& name, int role)
{
    if (FindMemberById(character)) return FALSE;
    m_members.emplace_back(name, CChatRoomMember::STATE_ACTIVE, character);
    m_members.back().SetRole(role);
    return TRUE;
}

CChatRoomMember* CChatRoom::FindMemberById(DWORD character)
{
    for (CChatRoomMember& member : m_members)
        if (member.GetCharacter() == character) return &member;
    return nullptr;
}

void CChatRoom::RemoveMember(DWORD character)
{
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        if (it->GetCharacter() == character) {
            m_members.erase(it);
            return;
        }
    }
}

CChatRoom* CChatRoomManager::AddRoom(DWORD id, const CString& name)
{
    if (FindSlot(id) >= 0 || m_rooms.size() >= ROOM_SLOTS) return nullptr;
    m_rooms.push_back(std::make_unique<CChatRoom>(id, name));
    return m_rooms.back().get();
}

int CChatRoomManager::FindSlot(DWORD id) const
{
    for (size_t i = 0; i < m_rooms.size(); ++i)
        if (m_rooms[i]->GetId() == id) return static_cast<int>(i);
    return -1;
}

CChatRoom* CChatRoomManager::FindRoom(DWORD id)
{
    const int slot = FindSlot(id);
    return slot >= 0 ? m_rooms[static_cast<size_t>(slot)].get() : nullptr;
}

void CChatRoomManager::RemoveRoom(DWORD id)
{
    for (auto it = m_rooms.begin(); it != m_rooms.end(); ++it) {
        if ((*it)->GetId() == id) {
            m_rooms.erase(it);
            return;
        }
    }
}

void CChatRoomManager::Clear()
{
    m_rooms.clear();
    for (auto& list : m_recent) list = CRecentNameList();
}

int CChatRoomManager::FindRoomById(DWORD id, const CChatRoom** room) const
{
    for (const auto& r : m_rooms) {
        if (r->GetId() == id) {
            if (room) *room = r.get();
            return 1;
        }
    }
    if (room) *room = nullptr;
    return 0;
}

int CChatRoomManager::FindRoomByName(const CString& name, const CChatRoom** room) const
{
    for (const auto& r : m_rooms) {
        if (r->GetName() == name) {
            if (room) *room = r.get();
            return 1;
        }
    }
    if (room) *room = nullptr;
    return 0;
}

DWORD CChatRoomManager::GetRoomIdAt(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_rooms.size())) return 0;
    return m_rooms[static_cast<size_t>(position)]->GetId();
}

CRecentNameList* CChatRoomManager::GetRecentNameList(int index)
{
    return index >= 0 && index < RECENT_LIST_COUNT ? &m_recent[index] : nullptr;
}

CChatRoomManager& GetChatRoomManager() { return CChatServices::Current().GetRoomManager(); }
