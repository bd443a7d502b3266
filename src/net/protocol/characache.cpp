#include "net/protocol/characache.h"

#include "net/protocol/worldconv.h"

CRyCharaCache::CCache* CRyCharaCache::Select(int cache)
{
    return cache == CACHE_CHARA || cache == CACHE_SHIP ? &m_cache[cache] : nullptr;
}

const CRyCharaCache::CCache* CRyCharaCache::Select(int cache) const
{
    return cache == CACHE_CHARA || cache == CACHE_SHIP ? &m_cache[cache] : nullptr;
}

WORD CRyCharaCache::CheckValue(const SOutlineRecord& record) { return Crc16(record.data, record.byLength); }

void CRyCharaCache::Store(int cache, LONG id, const SOutlineRecord& record)
{
    CCache* c = Select(cache);
    if (!c) return;
    auto found = c->entries.find(id);
    if (found != c->entries.end()) {
        c->recency.erase(found->second.recency);
        c->entries.erase(found);
    }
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

BOOL CRyCharaCache::Lookup(int cache, LONG id, SOutlineRecord& record, WORD* check)
{
    CCache* c = Select(cache);
    if (!c) return FALSE;
    auto found = c->entries.find(id);
    if (found != c->entries.end()) {
        c->recency.splice(c->recency.begin(), c->recency, found->second.recency);
        record = found->second.record;
        if (check) *check = found->second.wCheck;
        return TRUE;
    }
    if (m_pSource && m_pSource->GetOutlineCopy(cache, id, record)) {
        if (check) *check = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL CRyCharaCache::Find(int cache, LONG id, BYTE* kind, WORD* check) const
{
    const CCache* c = Select(cache);
    if (!c) return FALSE;
    auto found = c->entries.find(id);
    if (found == c->entries.end()) return FALSE;
    if (kind) *kind = found->second.record.byKind;
    if (check) *check = found->second.wCheck;
    return TRUE;
}

void CRyCharaCache::Drop(int cache, LONG id)
{
    CCache* c = Select(cache);
    if (!c) return;
    auto found = c->entries.find(id);
    if (found == c->entries.end()) return;
    c->recency.erase(found->second.recency);
    c->entries.erase(found);
}

void CRyCharaCache::RemoveAll()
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
