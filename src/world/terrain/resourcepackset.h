// The terrain's resource pack sets: an "LPRB" index file naming how many
// numbered "PRES" packs follow, and the packs themselves. A resource is
// addressed by one global number across the packs of a set (pack 1's
// entries first). Tiles are read straight from a pack entry; textures and
// models are built on first use from a byte range of the pack and cached
// until released.
//
// Index file (little-endian): "LPRB", header size (12 without a value
// table), pack count n, then for model sets the value count m and m u32
// values, one per resource. The packs are the index path with its last 8
// characters replaced by "%04d.bin" of 1 .. n.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/datafile.h"
#include "data/resourcepack.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/resources/resources.h"
#include "win32/windef.h"

class C3DDevice;

inline constexpr DWORD LOD_PACK_INDEX_MAGIC = 0x4252504C;  // "LPRB"

// The path of pack number k (1 ..) of an index path.
std::string ResourcePackPath(const std::string& indexPath, DWORD k);

// Opens pack number k (1 ..) of a set; null when the pack cannot be read.
using ResourcePackOpener = std::function<std::unique_ptr<IFile>(DWORD k)>;

// The packs and the global numbering shared by both kinds of set.
class CResourcePackIndex {
public:
    CResourcePackIndex() = default;
    CResourcePackIndex(const CResourcePackIndex&) = delete;
    CResourcePackIndex& operator=(const CResourcePackIndex&) = delete;
    virtual ~CResourcePackIndex() = default;

    // A view of entry number's bytes (reads stop at the entry's end); null
    // for a number out of range.
    std::unique_ptr<IFile> OpenEntry(DWORD number) const;
    bool LocateEntry(DWORD number, DWORD& offset, DWORD& size) const;
    DWORD GetResourceCount() const { return static_cast<DWORD>(m_index.size()); }
    DWORD GetPackCount() const { return static_cast<DWORD>(m_packs.size()); }

protected:
    struct SIndexEntry {
        DWORD pack;
        DWORD entry;
    };
    // Reads the index header and opens the packs (the disk files named
    // after the index, or what openPack gives). values is filled for a model
    // set (wantValues), which also needs a value table and packs. The first
    // pack that cannot be read fails the open.
    bool OpenPacks(const std::string& indexPath, bool wantValues, std::vector<DWORD>* values);
    bool OpenPacks(IFile& index, const ResourcePackOpener& openPack, bool wantValues, std::vector<DWORD>* values);
    void ClosePacks();

    // The packs' files: the packs read them, so they go after the packs.
    std::vector<std::unique_ptr<IFile>> m_files;
    std::vector<std::unique_ptr<CResourcePack>> m_packs;
    std::vector<SIndexEntry> m_index;
};

// A set whose resources an outside creator builds (tiles, textures).
class CResourcePackSet : public CResourcePackIndex {
public:
    ~CResourcePackSet() override { Close(); }

    // Closes what was open, keeps the creator and opens the index and its
    // packs; on success the cache has one empty entry per resource.
    bool Open(IResourceCreator* creator, const std::string& indexPath);
    // The same over an index file and packs opened by the caller.
    bool Open(IResourceCreator* creator, IFile& index, const ResourcePackOpener& openPack);
    // The cached resource, built on first use; null for a number out of
    // range, an unopened set or a creator that makes nothing.
    C3DResource* GetTexture(DWORD number);
    // Releases every cached resource not in use.
    void ReleaseUnused(const std::vector<const C3DResource*>& inUse);
    void Close();
    // Whether resource number is built and cached.
    bool IsCached(DWORD number) const { return number < m_cache.size() && m_cache[number] != nullptr; }

private:
    IResourceCreator* m_pCreator = nullptr;
    std::vector<C3DResource*> m_cache;
};

// The landmark model set: a model data creator of its own and one value per
// model from the index file.
class CModelPackSet : public CResourcePackIndex {
public:
    ~CModelPackSet() override { Close(); }

    // As CResourcePackSet::Open, for the device the models are built for;
    // the value table must hold exactly one value per resource.
    bool Open(C3DDevice* device, const std::string& indexPath);
    bool Open(C3DDevice* device, IFile& index, const ResourcePackOpener& openPack);
    C3DResource* GetModel(DWORD number);
    // The model's value; 0 for a number out of range.
    DWORD GetValue(DWORD number) const { return number < m_values.size() ? m_values[number] : 0; }
    void ReleaseUnused(const std::vector<const C3DResource*>& inUse);
    void Close();
    bool IsCached(DWORD number) const { return number < m_cache.size() && m_cache[number] != nullptr; }
    CModelDataCreator& GetCreator() { return m_creator; }

private:
    CModelDataCreator m_creator;
    std::vector<C3DResource*> m_cache;
    std::vector<DWORD> m_values;
};
