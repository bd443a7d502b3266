// The list of skills of the skill windows (learning, forgetting): a list
// control over its own copy of the skill records, one row per skill in one
// of three styles: the skill (icon, badge, name), the skill with its rank,
// or the skill with its price. Selection, hover, scrolling and the
// notifications are the list control's; a row's user data is the index of
// its record in the copy (GetSkill answers the record).
#pragma once

#include "game/model/skillinfo.h"
#include "ui/selectlist.h"

// A row of the skill list: the list box's copy and the record's index.
class CRySkillRowBase : public CSelectListItem {
public:
    static constexpr D3DCOLOR kFullColour = 0xFFFFFFFF;
    static constexpr D3DCOLOR kGreyColour = 0xFF909090;
    enum : DWORD { BADGE_1 = 209, BADGE_2 = 210, COIN = 340 };

    CRySkillRowBase(const CSkillDataArray& skills, int index, const SPartDef* parts, int count);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CSkillData& GetRecord() const { return m_skills.GetAt(m_nIndex); }

protected:
    // The parts of the row's style beside the icon, the badge and the name.
    virtual void BuildExtraParts(CRyDrawLink*, D3DCOLOR) {}
    virtual int NamePart() const = 0;
    virtual int BadgePart() const = 0;

    const CSkillDataArray& m_skills;
    int m_nIndex;
};

class CRySkillListItem : public CRySkillRowBase {
public:
    CRySkillListItem(const CSkillDataArray& skills, int index);

protected:
    int NamePart() const override { return 3; }
    int BadgePart() const override { return 1; }
};

class CRySkillRankListItem : public CRySkillRowBase {
public:
    CRySkillRankListItem(const CSkillDataArray& skills, int index);

protected:
    void BuildExtraParts(CRyDrawLink* list, D3DCOLOR colour) override;
    int NamePart() const override { return 3; }
    int BadgePart() const override { return 1; }
};

class CRySkillPriceListItem : public CRySkillRowBase {
public:
    CRySkillPriceListItem(const CSkillDataArray& skills, int index);

protected:
    void BuildExtraParts(CRyDrawLink* list, D3DCOLOR colour) override;
    int NamePart() const override { return 1; }
    int BadgePart() const override { return 4; }
};

class CRySkillListBox : public CListBaseChild {
    DECLARE_DYNAMIC(CRySkillListBox)
public:
    enum { MODE_SKILL = 0, MODE_RANK = 1, MODE_PRICE = 2 };
    enum { MIN_ROW_WIDTH = 172 };
    struct SModeMetrics {
        int rowHeight, spacing, inflation;
    };
    static SModeMetrics GetModeMetrics(int mode);

    CRySkillListBox() : CListBaseChild(28) {}
    // The rows go before the copy they read.
    ~CRySkillListBox() override { EndFromDestructor(); }

    BOOL Create(const RECT& rect, DWORD style, int mode, int id, CDxWindow* parent);
    BOOL CreateAt(POINT at, DWORD style, int mode, int id, CDxWindow* parent);
    void SetSkills(const CSkillDataArray& skills);
    void Rebuild();

    int GetMode() const { return m_nMode; }
    // The record a row's user data names; null for another value.
    const CSkillData* GetSkill(DWORD data) const;
    const CSkillDataArray& GetSkills() const { return m_skills; }

private:
    int m_nMode = MODE_SKILL;
    CSkillDataArray m_skills;
};

// The name of a skill id in the game core's skill table; empty when the id
// is not there.
CStringW GetSkillTableName(DWORD skillId);
