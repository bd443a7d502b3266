/*
 * Carries the results of affairs to the parts of the application that show or answer them. Each
 * call looks its target up afresh through an accessor, so the object holds no state and follows a
 * change of scene. Where the application or the sea scene is absent, the queries answer FALSE or
 * an empty name.
 */
#include "app/affairoutlets.h"

#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "startup/startuplog.h"
#include "common/utf8.h"
#include "community/chatservices.h"
#include "events/eventmanager.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"

void CAppAffairOutlets::AddChatLine(const CNoticeTextPair& line)
{
    // A line the store turns down goes no further: it is neither logged nor shown as a system
    // message.
    if (!GetChatLineStore().AddChatLine(line)) return;
    CStringA name, text;
    EncodeUtf8(line.m_strName.GetString(), name);
    EncodeUtf8(line.m_strText.GetString(), text);
    StartupLog("chat line (kind %ld) %s: %s", static_cast<long>(line.m_nKind), name.GetString(), text.GetString());
    if (line.m_nKind == CNoticeTextPair::KIND_SYSTEM) GetSystemMessageDisplay().AddLine(line.m_strText);
}

BOOL CAppAffairOutlets::ShowNotice(const SAffairNotice& notice)
{
    return GetFlowManager().AddResultNotice(notice) ? TRUE : FALSE;
}

BOOL CAppAffairOutlets::GetSeaMapCoordinates(float x, float z, LONG& c1, LONG& c2)
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    // The class check must precede the static_cast. On FALSE, c1 and c2 keep the caller's values.
    if (!scene || !scene->IsKindOf(RUNTIME_CLASS(CSeaScene))) return FALSE;
    static_cast<CSeaScene*>(scene)->GetMapCoordinates(x, z, c1, c2);
    return TRUE;
}

CString CAppAffairOutlets::GetCurrentAreaName()
{
    CRyOnlineApp* app = GetApp();
    return app ? app->GetMap().GetFieldName() : CString();
}
