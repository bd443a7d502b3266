#include "app/framegameservices.h"

#include "app/apphosts.h"
#include "app/ryonlineapp.h"
#include "game/model/commandcontroller.h"

int CAppFrameGameServices::EndCommand() { return GetCommandController()->EndCommand(); }

BOOL CAppFrameGameServices::GetCommandTargetName(CString& name)
{
    return ::GetCommandTargetName(m_app.GetGameCore(), name);
}

void CAppFrameGameServices::SendCharaMode(int mode) { m_app.GetGameSocket()->SendCharaMode(mode, TRUE); }
