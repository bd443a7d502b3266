// The answers of the log-in phase as the start-up scenes poll them: the
// character creation, the character list, the character-making data, the
// fourth answer and the enter-game answer each leave an answer code (failed
// and done: 7/8, 1/2, 4/5, 10/11 and 13/14), the answer's value and a second
// value, and the list and the making data they carry.
#pragma once

#include <vector>

#include "mfc/collections.h"
#include "net/protocol/notify_chara.h"
#include "win32/windef.h"

class CLoginFlow {
public:
    enum : int {
        LIST_FAILED = 1,
        LIST_DONE = 2,
        MAKING_FAILED = 4,
        MAKING_DONE = 5,
        CREATE_FAILED = 7,
        CREATE_DONE = 8,
        ANSWER4_FAILED = 10,
        ANSWER4_DONE = 11,
        ENTER_FAILED = 13,
        ENTER_DONE = 14,
    };

    // An answer: its code and values (a failed answer's value is its result).
    void SetAnswer(int code, LONG value, LONG second = 0)
    {
        m_nCode = code;
        m_nValue = value;
        m_nSecond = second;
    }
    int GetCode() const { return m_nCode; }
    LONG GetValue() const { return m_nValue; }
    LONG GetSecondValue() const { return m_nSecond; }
    // The list takes the answer's entries field by field.
    void SetCharacters(const CArray<CGameCharacterInfo>& entries);
    const std::vector<CGameCharacterInfo>& GetCharacters() const { return m_characters; }
    // The making data: a copy of the answer's bytes.
    void SetMakingData(const BYTE* data, DWORD size);
    const std::vector<BYTE>& GetMakingData() const { return m_making; }
    void Reset() { *this = CLoginFlow(); }

private:
    int m_nCode = 0;
    LONG m_nValue = 0;
    LONG m_nSecond = 0;
    std::vector<CGameCharacterInfo> m_characters;
    std::vector<BYTE> m_making;
};
