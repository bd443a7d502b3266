// The answers and notices that fill the mirrored lists: the friend answers
// of category 19, the company answers of category 20 and the company member
// notices of category 117. The application registers it for the three
// categories; answers of other subtypes are left to their own handlers.
#pragma once

#include "net/protocol/gamenotify.h"

struct SMirroredLists;

class CMirroredListRouting : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {19, 20, 117};

    explicit CMirroredListRouting(SMirroredLists& lists) : m_lists(lists) {}

    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) override;

private:
    void OnFriend(int nSubtype, void* pObject);
    void OnCompany(int nSubtype, void* pObject);
    void OnMemberNotice(int nSubtype, void* pObject);

    SMirroredLists& m_lists;
};
