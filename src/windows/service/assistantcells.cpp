#include "windows/service/assistantcells.h"

#include <cstdio>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"

namespace assistantcells {

SGrade GradeOf(int aptitude)
{
    if (aptitude == -1) return {kNoValueText, kGreyText};
    if (aptitude < 20) return {30102, kGreyText};
    if (aptitude < 40) return {30103, kWhite};
    if (aptitude < 60) return {30104, kWhite};
    if (aptitude < 80) return {30105, kWhite};
    return {30106, kTopGrade};
}

CString Number(const char* format, int value)
{
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, format, value);
    CString out;
    for (const char* c = narrow; *c; ++c) out += WCHAR(static_cast<unsigned char>(*c));
    return out;
}

CString AptitudeText(int aptitude)
{
    return aptitude == -1 ? CString(FormatGameMessage(kNoValueText)) : Number("%3d", aptitude);
}

void AddAptitudeCells(CRyDrawLink& list, int aptitude, DWORD icon, const RECT& valueCell, const RECT& gradeCell,
                      DWORD id, DWORD user, UINT layer)
{
    const CString value = AptitudeText(aptitude);
    const SIconCaptionRow valueRow{icon, value.GetString(), id, user, kWhite, 0};
    AddIconCaptionRowInRect(list, valueRow, valueCell, layer);
    const SIconCaptionRow frame{DWORD(-1), nullptr, id, user, kWhite, 0};
    AddIconCaptionRowInRect(list, frame, gradeCell, layer);
    const SGrade grade = GradeOf(aptitude);
    if (CDrawPrimitive* text = list.AddShadowText(FormatGameMessage(grade.text), gradeCell.left, gradeCell.top + 2,
                                                  layer, grade.colour, kBlack, -1)) {
        text->SetId(id);
        text->SetUserValue(user);
    }
}

LONG OwnGold(const CGameCore* core)
{
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? LONG(own->GetMoney()) : 0;
}

}  // namespace assistantcells
