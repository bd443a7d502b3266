// The client's two outline caches, character outlines and ship outlines, so
// that an information window can ask the server whether the outline it holds
// is still current instead of fetching it again. Each cache maps a character
// id to its outline record and the record's check value, in recency order;
// a store that finds the cache full forgets the least recently used entries
// first.
#pragma once

#include <list>
#include <map>

#include "win32/windef.h"

// An outline record: a kind byte, a length byte and up to 255 data bytes.
struct SOutlineRecord {
    BYTE byKind = 0;
    BYTE byLength = 0;
    BYTE data[255] = {};
};

class CRyCharaCache {
public:
    enum : int {
        CACHE_CHARA = 0,
        CACHE_SHIP = 1,
        MAX_ENTRIES = 200,
        // How many of the least recently used entries a full cache forgets.
        DROP_COUNT = 10,
    };

    // Where a record comes from when the cache has none: every character
    // keeps its own copy of its two outlines. The game core implements it.
    class IOutlineSource {
    public:
        // FALSE when there is no such character or it holds no record.
        virtual BOOL GetOutlineCopy(int cache, LONG id, SOutlineRecord& record) = 0;

    protected:
        ~IOutlineSource() = default;
    };

    CRyCharaCache() = default;
    CRyCharaCache(const CRyCharaCache&) = delete;
    CRyCharaCache& operator=(const CRyCharaCache&) = delete;

    void SetOutlineSource(IOutlineSource* source) { m_pSource = source; }

    // Stores the record for id (replacing one held), computing its check
    // value: the CRC-16 of its data bytes.
    void Store(int cache, LONG id, const SOutlineRecord& record);
    // The record held for id (which becomes the most recent), else the
    // character's own copy; FALSE when neither exists. check gets the
    // cached check value (0 for a character's own copy).
    BOOL Lookup(int cache, LONG id, SOutlineRecord& record, WORD* check = nullptr);
    // Only the cache: the kind and check value of the record held for id,
    // or FALSE. The outline requests send them.
    BOOL Find(int cache, LONG id, BYTE* kind, WORD* check) const;
    void Drop(int cache, LONG id);
    void RemoveAll();
    int GetCount(int cache) const;

    static WORD CheckValue(const SOutlineRecord& record);

private:
    struct CEntry {
        WORD wCheck = 0;
        SOutlineRecord record;
        std::list<LONG>::iterator recency;
    };
    struct CCache {
        std::map<LONG, CEntry> entries;
        // Most recent first.
        std::list<LONG> recency;
    };

    CCache* Select(int cache);
    const CCache* Select(int cache) const;

    CCache m_cache[2];
    IOutlineSource* m_pSource = nullptr;
};
