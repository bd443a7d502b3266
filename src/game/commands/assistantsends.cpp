// The requests the hired assistant's windows send themselves while they
// stay open: positions, dismissal, a new name, divided points and the
// automatic voyage, all for the player's character.
#include "game/commands/commandcontroller.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/uifields.h"

// Packs its arguments into a field list in a fixed order and sends that list under a numeric code,
// addressed to the target that OwnTarget() returns. Without a socket a method returns -1 and
// builds nothing; otherwise the socket's own result is passed back. Five of the requests go out as
// submits, and the equipment request alone goes out as a query.
int CCommandController::SendAssistantPositions(const std::vector<std::pair<DWORD, BYTE>>& moves)
{
    if (!m_pSocket) return -1;
    CUIFields fields;
    // The count goes ahead of the pairs, so an empty list still produces a request, with a count
    // and no pairs.
    fields.ByteCount(int(moves.size()));
    for (const auto& [id, position] : moves) fields.Dword(id).Byte(position);
    const SCommandTarget own = OwnTarget();
    return m_pSocket->SendUISubmit(91, own.kind, own.id, fields);
}

int CCommandController::SendDismissAssistant(DWORD assistantId)
{
    if (!m_pSocket) return -1;
    const SCommandTarget own = OwnTarget();
    return m_pSocket->SendUISubmit(93, own.kind, own.id, CUIFields().Dword(assistantId));
}

int CCommandController::SendAssistantName(DWORD assistantId, const CString& name)
{
    if (!m_pSocket) return -1;
    const SCommandTarget own = OwnTarget();
    return m_pSocket->SendUISubmit(94, own.kind, own.id, CUIFields().Dword(assistantId).Text(name));
}

int CCommandController::SendAssistantPoints(DWORD assistantId, const BYTE (&added)[6])
{
    if (!m_pSocket) return -1;
    CUIFields fields;
    fields.Dword(assistantId);
    // The array reference fixes the length at six in the type, so no count precedes these bytes,
    // unlike the positions above.
    for (BYTE point : added) fields.Byte(point);
    const SCommandTarget own = OwnTarget();
    return m_pSocket->SendUISubmit(95, own.kind, own.id, fields);
}

int CCommandController::SendAutoSail(WORD destination, BYTE route)
{
    if (!m_pSocket) return -1;
    const SCommandTarget own = OwnTarget();
    return m_pSocket->SendUISubmit(97, own.kind, own.id, CUIFields().Word(destination).Byte(route));
}

int CCommandController::RequestAssistantEquipment(DWORD assistantId)
{
    if (!m_pSocket) return -1;
    const SCommandTarget own = OwnTarget();
    return m_pSocket->SendUIQuery(92, own.kind, own.id, CUIFields().Dword(assistantId));
}
