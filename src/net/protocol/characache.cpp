/*
 * Keeps outline records for two messages in separate maps, so that a request can name the copy
 * already held. Each map entry holds an iterator to its id's node in that cache's recency list,
 * and the two must change together: a store or a hit moves the node to the front, and eviction
 * takes ids from the back. A character lookup that misses falls back on the registered source, and
 * a request that hits hands the record to that source.
 */
#include "net/protocol/characache.h"

#include <algorithm>

#include "net/protocol/worldconv.h"

CRyCharaCache::CCache* CRyCharaCache::Select(int cache)
{
    // Any other cache number gives null, which the callers turn into a miss or a no-op, so m_cache
    // is indexed with 0 or 1 only.
    return cache == CACHE_CHARA || cache == CACHE_SHIP ? &m_cache[cache] : nullptr;
}

const CRyCharaCache::CCache* CRyCharaCache::Select(int cache) const
{
    return cache == CACHE_CHARA || cache == CACHE_SHIP ? &m_cache[cache] : nullptr;
}

WORD CRyCharaCache::CheckValue(const SOutlineRecord& record)
{
    return Crc16(record.data, std::min<int>(record.byLength, int(sizeof record.data)));
}

BOOL CRyCharaCache::IsUsableKind(int cache, BYTE kind)
{
    if (cache == CACHE_CHARA) return kind == 0 || kind == 2;
    if (cache == CACHE_SHIP) return kind == 1 || kind == 2;
    return FALSE;
}

void CRyCharaCache::Store(int cache, LONG id, const SOutlineRecord& record)
{
    CCache* c = Select(cache);
    if (!c) return;
    auto found = c->entries.find(id);
    if (found != c->entries.end()) {
        // Splicing moves the node and leaves the stored iterator valid.
        c->recency.splice(c->recency.begin(), c->recency, found->second.recency);
        found->second.record = record;
        found->second.wCheck = CheckValue(record);
        return;
    }
    // At 200 entries ten go, so the store ends with 191.
    if (int(c->entries.size()) >= MAX_ENTRIES) {
        for (int i = 0; i < DROP_COUNT && !c->recency.empty(); ++i) {
            c->entries.erase(c->recency.back());
            c->recency.pop_back();
        }
    }
    c->recency.push_front(id);
    CEntry& e = c->entries[id];
    e.wCheck = CheckValue(record);
    e.record = record;
    e.recency = c->recency.begin();
}

BOOL CRyCharaCache::Find(int cache, LONG id, WORD* crc, SOutlineRecord* record)
{
    CCache* c = Select(cache);
    if (!c) return FALSE;
    auto found = c->entries.find(id);
    if (found == c->entries.end()) return FALSE;
    c->recency.splice(c->recency.begin(), c->recency, found->second.recency);
    if (crc) *crc = found->second.wCheck;
    if (record) *record = found->second.record;
    return TRUE;
}

BOOL CRyCharaCache::FindForCharacter(int cache, LONG id, SOutlineRecord& record)
{
    if (!Select(cache)) return FALSE;
    SOutlineRecord found;
    if (!Find(cache, id, nullptr, &found) && !(m_pSource && m_pSource->GetOutlineCopy(cache, id, found))) return FALSE;
    // A cached record of the wrong kind ends the lookup; the source is asked on a miss only. The
    // local copy leaves the caller's record untouched on failure.
    if (!IsUsableKind(cache, found.byKind)) return FALSE;
    record = found;
    return TRUE;
}

void CRyCharaCache::FindForRequest(int cache, LONG id, BYTE* kind, WORD* crc)
{
    SOutlineRecord record;
    WORD check = 0;
    if (!Find(cache, id, &check, &record)) {
        if (kind) *kind = KIND_NONE;
        if (crc) *crc = 0;
        return;
    }
    if (m_pSource) m_pSource->KeepOutlineCopy(cache, id, record);
    if (kind) *kind = record.byKind;
    if (crc) *crc = check;
}

void CRyCharaCache::Forget(int cache, LONG id)
{
    CCache* c = Select(cache);
    if (!c) return;
    auto found = c->entries.find(id);
    if (found == c->entries.end()) return;
    // The list node goes first, while found still holds its iterator.
    c->recency.erase(found->second.recency);
    c->entries.erase(found);
}

void CRyCharaCache::Clear()
{
    for (CCache& c : m_cache) {
        c.entries.clear();
        c.recency.clear();
    }
}

int CRyCharaCache::GetCount(int cache) const
{
    const CCache* c = Select(cache);
    return c ? int(c->entries.size()) : 0;
}

std::list<LONG> CRyCharaCache::GetUseList(int cache) const
{
    const CCache* c = Select(cache);
    return c ? c->recency : std::list<LONG>();
}
