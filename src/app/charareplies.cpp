#include "app/charareplies.h"

#include "app/ryonlineapp.h"
#include "net/protocol/notify_chara.h"

void CAppCharacterReplies::OnGameNotify(int, int nCategory, int nSubtype, int, void* pObject)
{
    auto* object = static_cast<CObject*>(pObject);
    if (nCategory != kCategory || !object) return;
    switch (nSubtype) {
    case 47:
        if (auto* skills = dynamic_cast<CCharaSkillNotifyObj*>(object)) {
            SetOwnFirstGauge(skills->m_nValueA, skills->m_nValueB);
            m_app.GetSkillHolders().skills.Fill(*skills);
        }
        break;
    case 51:
        if (auto* slots = dynamic_cast<CQuickSlotUseNotifyObj*>(object)) {
            SetOwnFirstGauge(slots->m_wValue1, slots->m_wValue2);
            m_app.GetSkillHolders().slots.Fill(*slots);
        }
        break;
    default:
        // The answers of the command controller's requests.
        m_app.GetCommandRouting().OnCharacterReply(nSubtype, pObject);
        break;
    }
}

void CAppCharacterReplies::SetOwnFirstGauge(LONG current, LONG maximum)
{
    CCoreCharacter* own = m_app.GetGameCore().GetMyCharacter();
    if (!own) return;
    own->m_gauge[0].nCurrent = current;
    own->m_gauge[0].nMaximum = maximum;
}
