// The sail design window's data: the number of styles and the designs with
// their number of variants; design 0 with 10 variants always comes first.
#pragma once

#include "mfc/collections.h"

class CSailDesignInfo {
public:
    DWORD GetDesignId() const { return m_dwId; }
    void SetDesignId(DWORD id) { m_dwId = id; }
    DWORD GetVariantCount() const { return m_dwVariants; }
    void SetVariantCount(DWORD count) { m_dwVariants = count; }

private:
    DWORD m_dwId = 0;
    DWORD m_dwVariants = 0;
};

class CSailDesainInfoArray : public CArray<CSailDesignInfo, CSailDesignInfo&> {
public:
    // The first entry of the id; null for none.
    const CSailDesignInfo* FindByDesignId(DWORD id) const
    {
        for (INT_PTR i = 0; i < GetSize(); ++i)
            if (GetAt(i).GetDesignId() == id) return &GetAt(i);
        return nullptr;
    }
};

inline constexpr DWORD SAIL_DESIGN_DEFAULT_VARIANTS = 10;

class CSailDesignData {
public:
    DWORD GetStyleCount() const { return m_dwStyles; }
    void SetStyleCount(DWORD count) { m_dwStyles = count; }
    CSailDesainInfoArray& GetDesigns() { return m_designs; }
    const CSailDesainInfoArray& GetDesigns() const { return m_designs; }

    // Design 0 with 10 variants, then one entry per received (design id,
    // variant count) pair.
    void SetDesigns(const BYTE (*pairs)[2], int count)
    {
        m_designs.RemoveAll();
        CSailDesignInfo first;
        first.SetVariantCount(SAIL_DESIGN_DEFAULT_VARIANTS);
        m_designs.Add(first);
        for (int i = 0; i < count; ++i) {
            CSailDesignInfo design;
            design.SetDesignId(pairs[i][0]);
            design.SetVariantCount(pairs[i][1]);
            m_designs.Add(design);
        }
    }

private:
    DWORD m_dwStyles = 0;
    CSailDesainInfoArray m_designs;
};
