// A chat message as the affair outlet hands it to the line store.
#pragma once

#include <string>

#include "game/affairs/noticetext.h"

namespace chattest {

inline CNoticeTextPair ChatLine(const std::u16string& speaker, const std::u16string& text, LONG kind = 0, LONG mask = 1,
                                LONG attributes = 0)
{
    CNoticeTextPair m;
    m.m_nKind = kind;
    m.m_nListMask = mask;
    m.m_nAttributes = attributes;
    m.m_strName = CString(speaker.c_str());
    m.m_strText = CString(text.c_str());
    return m;
}

}  // namespace chattest
