#include "world/terrain/resourcepackset.h"

#include <algorithm>
#include <cstdio>

namespace {

DWORD ReadU32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

constexpr DWORD kIndexHeaderSize = 12;

bool IsUsed(const std::vector<const C3DResource*>& inUse, const C3DResource* resource)
{
    return std::find(inUse.begin(), inUse.end(), resource) != inUse.end();
}

}  // namespace

std::string ResourcePackPath(const std::string& indexPath, DWORD k)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04u.bin", static_cast<unsigned>(k));
    const std::size_t keep = indexPath.size() >= 8 ? indexPath.size() - 8 : 0;
    return indexPath.substr(0, keep) + number;
}

bool CResourcePackIndex::OpenPacks(const std::string& indexPath, bool wantValues, std::vector<DWORD>* values)
{
    ClosePacks();
    CDiskFile index;
    if (!index.Open(indexPath)) return false;
    const ResourcePackOpener openPack = [&indexPath](DWORD k) -> std::unique_ptr<IFile> {
        auto pack = std::make_unique<CDiskFile>();
        if (!pack->Open(ResourcePackPath(indexPath, k))) return nullptr;
        return pack;
    };
    return OpenPacks(index, openPack, wantValues, values);
}

bool CResourcePackIndex::OpenPacks(IFile& file, const ResourcePackOpener& openPack, bool wantValues,
                                   std::vector<DWORD>* values)
{
    ClosePacks();
    BYTE header[kIndexHeaderSize];
    if (!file.Rewind() || file.Read(header, sizeof header) != sizeof header || ReadU32(header) != LOD_PACK_INDEX_MAGIC)
        return false;
    const DWORD headerSize = ReadU32(header + 4);
    const DWORD packCount = ReadU32(header + 8);
    if (wantValues) {
        if (headerSize <= kIndexHeaderSize || packCount == 0) return false;
        BYTE countBytes[4];
        if (file.Read(countBytes, 4) != 4) return false;
        const DWORD count = ReadU32(countBytes);
        // The table must lie in the file before it is allocated.
        if (ULONGLONG{count} * 4 > file.GetRemaining()) return false;
        std::vector<BYTE> table(std::size_t{count} * 4);
        if (count != 0 && file.Read(table.data(), count * 4) != count * 4) return false;
        values->resize(count);
        for (DWORD k = 0; k < count; ++k) (*values)[k] = ReadU32(table.data() + std::size_t{4} * k);
    }
    // Every pack is at least an open file; a pack count beyond what any
    // file system folder holds is a damaged index.
    if (packCount > 9999) return false;

    for (DWORD k = 1; k <= packCount; ++k) {
        std::unique_ptr<IFile> packFile = openPack(k);
        auto pack = std::make_unique<CResourcePack>();
        if (!packFile || !pack->Read(*packFile)) {
            ClosePacks();
            return false;
        }
        for (DWORD e = 0; e < pack->GetEntryCount(); ++e) m_index.push_back({k - 1, e});
        m_files.push_back(std::move(packFile));
        m_packs.push_back(std::move(pack));
    }
    if (wantValues && values->size() != m_index.size()) {
        ClosePacks();
        return false;
    }
    return true;
}

void CResourcePackIndex::ClosePacks()
{
    m_packs.clear();
    m_files.clear();
    m_index.clear();
}

bool CResourcePackIndex::LocateEntry(DWORD number, DWORD& offset, DWORD& size) const
{
    if (number >= m_index.size()) return false;
    const SIndexEntry& e = m_index[number];
    return m_packs[e.pack]->LocateEntry(e.entry, offset, size);
}

std::unique_ptr<IFile> CResourcePackIndex::OpenEntry(DWORD number) const
{
    DWORD offset = 0, size = 0;
    if (!LocateEntry(number, offset, size)) return nullptr;
    return std::make_unique<CPartialFile>(m_packs[m_index[number].pack]->GetFile(), offset, size);
}

// ---------------------------------------------------------------------------

bool CResourcePackSet::Open(IResourceCreator* creator, const std::string& indexPath)
{
    Close();
    m_pCreator = creator;
    if (!OpenPacks(indexPath, false, nullptr)) return false;
    m_cache.assign(m_index.size(), nullptr);
    return true;
}

bool CResourcePackSet::Open(IResourceCreator* creator, IFile& index, const ResourcePackOpener& openPack)
{
    Close();
    m_pCreator = creator;
    if (!OpenPacks(index, openPack, false, nullptr)) return false;
    m_cache.assign(m_index.size(), nullptr);
    return true;
}

C3DResource* CResourcePackSet::GetTexture(DWORD number)
{
    if (number >= m_cache.size() || !m_pCreator) return nullptr;
    if (m_cache[number]) return m_cache[number];
    std::unique_ptr<IFile> view = OpenEntry(number);
    if (!view) return nullptr;
    m_cache[number] = m_pCreator->CreateFromFile(*view);
    return m_cache[number];
}

void CResourcePackSet::ReleaseUnused(const std::vector<const C3DResource*>& inUse)
{
    for (C3DResource*& resource : m_cache) {
        if (!resource || IsUsed(inUse, resource)) continue;
        resource->Release();
        resource = nullptr;
    }
}

void CResourcePackSet::Close()
{
    ReleaseUnused({});
    m_cache.clear();
    ClosePacks();
}

// ---------------------------------------------------------------------------

bool CModelPackSet::Open(C3DDevice* device, const std::string& indexPath)
{
    Close();
    m_creator.SetDevice(device);
    if (!OpenPacks(indexPath, true, &m_values)) {
        m_values.clear();
        return false;
    }
    m_cache.assign(m_index.size(), nullptr);
    return true;
}

bool CModelPackSet::Open(C3DDevice* device, IFile& index, const ResourcePackOpener& openPack)
{
    Close();
    m_creator.SetDevice(device);
    if (!OpenPacks(index, openPack, true, &m_values)) {
        m_values.clear();
        return false;
    }
    m_cache.assign(m_index.size(), nullptr);
    return true;
}

C3DResource* CModelPackSet::GetModel(DWORD number)
{
    if (number >= m_cache.size()) return nullptr;
    if (m_cache[number]) return m_cache[number];
    std::unique_ptr<IFile> view = OpenEntry(number);
    if (!view) return nullptr;
    m_cache[number] = m_creator.CreateFromFile(*view);
    return m_cache[number];
}

void CModelPackSet::ReleaseUnused(const std::vector<const C3DResource*>& inUse)
{
    for (C3DResource*& resource : m_cache) {
        if (!resource || IsUsed(inUse, resource)) continue;
        resource->Release();
        resource = nullptr;
    }
}

void CModelPackSet::Close()
{
    ReleaseUnused({});
    m_cache.clear();
    m_values.clear();
    ClosePacks();
}
