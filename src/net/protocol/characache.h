// The client's character outline cache. The outlines of characters come
// from the game server on demand through two messages (the character
// outline and the ship outline); so that the server need not send a record
// the client already holds, every request carries the kind and the CRC-16
// of the copy held, and an answer without a record means that copy is
// current. Each message has its own map from the character id to the
// record and its CRC, in recency order; a store that finds 200 entries
// forgets the ten least recently used of that message first.
#pragma once

#include <list>
#include <map>

#include "win32/windef.h"

// An outline record: a kind byte, a length byte and the data (at most 252
// bytes from the server; the rest zero).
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
        // The longest data an answer carries.
        MAX_DATA = 252,
        // The kind a request sends when nothing is cached.
        KIND_NONE = 255,
    };

    // Where a record comes from when the cache has none: every character
    // keeps its own copy of its two outlines. The game core implements it.
    class IOutlineSource {
    public:
        // FALSE when there is no such character or it holds no record.
        virtual BOOL GetOutlineCopy(int cache, LONG id, SOutlineRecord& record) = 0;
        // The character is in the character list.
        virtual BOOL HasCharacter(LONG /*id*/) { return FALSE; }
        // Keeps the record as the character's own copy.
        virtual void KeepOutlineCopy(int /*cache*/, LONG /*id*/, const SOutlineRecord& /*record*/) {}

    protected:
        ~IOutlineSource() = default;
    };

    CRyCharaCache() = default;
    CRyCharaCache(const CRyCharaCache&) = delete;
    CRyCharaCache& operator=(const CRyCharaCache&) = delete;

    void SetOutlineSource(IOutlineSource* source) { m_pSource = source; }

    // Stores the record for id (replacing one held) with its CRC; the id
    // becomes the most recent.
    void Store(int cache, LONG id, const SOutlineRecord& record);
    // The cached record and its CRC; the id becomes the most recent. FALSE
    // when the id is not cached.
    BOOL Find(int cache, LONG id, WORD* crc, SOutlineRecord* record);
    // The cached record (the id becomes the most recent), else the
    // character's own copy; FALSE when neither exists or the record's kind
    // does not serve the message (character outline: kinds 0 and 2, ship
    // outline: kinds 1 and 2).
    BOOL FindForCharacter(int cache, LONG id, SOutlineRecord& record);
    // What a request sends: the cached kind and CRC on a hit, whose record
    // also becomes the character's own copy; KIND_NONE on a miss.
    void FindForRequest(int cache, LONG id, BYTE* kind, WORD* crc);
    void Forget(int cache, LONG id);
    // Empties both messages' maps and lists.
    void Clear();
    int GetCount(int cache) const;
    // The ids of a message, most recent first.
    std::list<LONG> GetUseList(int cache) const;
    BOOL HasCharacter(LONG id) const { return m_pSource && m_pSource->HasCharacter(id); }

    static BOOL IsUsableKind(int cache, BYTE kind);
    // CRC-16/X-25 of the record's data bytes.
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
