/*
 * Turns the user notices of one category into warning-queue messages, an affair entry or a leave
 * request. OnGameNotify drops foreign categories and missing objects, then picks the reaction by
 * subtype. Two static lookups map codes to message numbers, which FormatGameMessage makes into
 * text. The only state kept between notices is m_bCode3Shown.
 */
#include "app/usernotify.h"

#include "data/gamecore.h"
#include "data/clientflags.h"
#include "data/formatmsg.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/rysocket.h"
#include "scenes/warningqueue.h"

namespace {

constexpr WORD kAffairUserCode = 291;
constexpr DWORD kClientFlagAlternateNotice = 1u << 30;

struct SCodeMessage {
    LONG code;
    int message;
};
constexpr SCodeMessage kErrorCodes[] = {{-500, 1147}, {-501, 1148}, {-502, 1149}, {-503, 1150}, {-504, 1151},
                                        {-505, 1152}, {-507, 1154}, {-508, 1155}, {-510, 1156}, {-511, 1157}};
constexpr SCodeMessage kAccountCodes[] = {{1, 1183}, {2, 1184}, {4, 1186}, {5, 1188}};

}  // namespace

int CAppUserNotices::ErrorCodeMessage(LONG code, DWORD clientFlags)
{
    if (code >= 0) return 0;
    // Not in the table because its message depends on bit 30 of the flags.
    if (code == -509) return (clientFlags & kClientFlagAlternateNotice) ? 1188 : 1189;
    for (const SCodeMessage& entry : kErrorCodes)
        if (entry.code == code) return entry.message;
    // Negative codes without an entry end here, for example -506.
    return 1153;
}

int CAppUserNotices::AccountCodeMessage(LONG code)
{
    for (const SCodeMessage& entry : kAccountCodes)
        if (entry.code == code) return entry.message;
    return 1182;
}

void CAppUserNotices::OnGameNotify(int, int nCategory, int nSubtype, int, void* pObject)
{
    const auto* notice = static_cast<const CUserNotifyObj*>(pObject);
    // The cast above is unchecked, so the object is read only after the category matches.
    if (nCategory != kCategory || !notice) return;
    const LONG code = notice->GetValue();
    switch (nSubtype) {
    case 1:
        // Message 0, the answer for codes of 0 and above, posts nothing.
        if (const int message = ErrorCodeMessage(code, GetClientFlags().GetFlags()))
            GetWarningQueue().PostFatalWarning(FormatGameMessage(DWORD(message)));
        break;
    case 2: GetWarningQueue().PostFatalWarning(notice->GetText()); break;
    case 3: {
        const CCoreCharacter* own = m_core.GetMyCharacter();
        // Before there is an own character the affair is filed under id 0; its data is the bare
        // LONG.
        GetAffairStack().PushAffairData(own ? DWORD(own->GetId()) : 0, kAffairUserCode, &code, sizeof code);
        break;
    }
    case 4:
        if (code == 3) {
            if (!m_bCode3Shown) GetWarningQueue().PostFatalNotice(FormatGameMessage(1185));
            m_bCode3Shown = TRUE;
        } else if (code == 115) {
            GetWarningQueue().PostFatalWarning(FormatGameMessage(30301));
            m_socket.SendLeave();
        } else {
            // Codes 3 and 115 were taken above, so here 1182 covers just the codes missing from
            // kAccountCodes.
            GetWarningQueue().PostFatalWarning(FormatGameMessage(DWORD(AccountCodeMessage(code))));
        }
        break;
    case 5: {
        CParamString text(notice->GetText().GetString());
        GetWarningQueue().PostFatalWarning(FormatGameMessage(1187, &text));
        break;
    }
    case 6:
        // Zero and negative values are ignored.
        if (code > 0) {
            CParamDigit digit(code);
            GetWarningQueue().PostWarning(FormatGameMessage(2020, &digit), 2);
        }
        break;
    default: break;
    }
}
