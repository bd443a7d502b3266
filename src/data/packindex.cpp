/*
 * Merges scrambled index images into one table from resource id to package path and entry number.
 * Load reads an index file into memory and hands it to LoadImage, which restores the bytes and
 * then checks and parses one record after another, each package record followed by its entry
 * records. The packages are owned by a list and the id map points into it, so the two have to be
 * filled and emptied together. Find answers from the map.
 */
#include "data/packindex.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "data/datakeys.h"
#include "data/datapath.h"

namespace {

// Entry i is the register after byte i has been shifted out in eight steps, worked out at compile
// time. Entry 128, for example, shifts down to 1 and ends as 0xEDB88320.
constexpr std::array<DWORD, 256> MakeCrcTable()
{
    std::array<DWORD, 256> t{};
    for (DWORD i = 0; i < 256; ++i) {
        DWORD c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<DWORD, 256> kCrcTable = MakeCrcTable();

DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

int Fail(int* error, int code)
{
    if (error) *error = code;
    return false;
}

}  // namespace

void CCrc32::Update(const void* bytes, size_t count)
{
    const BYTE* p = static_cast<const BYTE*>(bytes);
    DWORD r = m_dwRegister;
    for (size_t i = 0; i < count; ++i) r = kCrcTable[(r ^ p[i]) & 0xFF] ^ (r >> 8);
    m_dwRegister = r;
}

bool ReadLengthPrefix(const BYTE*& p, const BYTE* end, DWORD& value)
{
    // Works on a copy, so that p and value keep their old contents when the bytes run out. The
    // byte 07 gives 7, FF 2C 01 gives 300, and FF FF FF 00 00 01 00 gives 65536.
    const BYTE* q = p;
    if (end - q < 1) return false;
    DWORD v = *q++;
    if (v == 255) {
        if (end - q < 2) return false;
        v = DWORD(q[0]) | DWORD(q[1]) << 8;
        q += 2;
        if (v == 0xFFFF) {
            if (end - q < 4) return false;
            v = Le32(q);
            q += 4;
        }
    }
    value = v;
    p = q;
    return true;
}

const std::string& CPackedFileDataManager::CPackedData::GetPath() const
{
    // The result is a reference, so the empty answer needs storage that outlives the call.
    static const std::string empty;
    return m_pPackage ? m_pPackage->m_strPath : empty;
}

bool CPackedFileDataManager::Load(const std::string& indexPath, const char* folder, bool mode16, bool clearFirst,
                                  int* error)
{
    if (clearFirst) Clear();
    CFile file;
    if (!OpenDataFile(file, indexPath)) return Fail(error, PACKINDEX_CANNOT_OPEN);
    ULONGLONG length = 0;
    // The upper limit keeps the later cast of the size to DWORD exact.
    if (!GetDataFileLength(file, length) || length > 0x7FFFFFFFULL) return Fail(error, PACKINDEX_READ_FAILED);
    const size_t size = static_cast<size_t>(length);
    // malloc(0) may answer null, which would pass for a lack of memory.
    BYTE* image = static_cast<BYTE*>(std::malloc(size ? size : 1));
    if (!image) return Fail(error, PACKINDEX_NO_MEMORY);
    const bool read = size == 0 || ReadDataFileAt(file, image, static_cast<DWORD>(size), 0);
    file.Abort();
    if (!read) {
        std::free(image);
        return Fail(error, PACKINDEX_READ_FAILED);
    }
    // Load has already cleared if it was asked to, so LoadImage is told not to.
    const bool ok = LoadImage(image, size, folder, mode16, false, error);
    std::free(image);
    return ok;
}

bool CPackedFileDataManager::LoadImage(const BYTE* image, size_t size, const char* folder, bool mode16, bool clearFirst,
                                       int* error)
{
    if (clearFirst) Clear();

    // Restore the whole image through the key stream once.
    std::unique_ptr<BYTE[]> plain(new (std::nothrow) BYTE[size ? size : 1]);
    if (!plain) return Fail(error, PACKINDEX_NO_MEMORY);
    for (size_t k = 0; k < size; ++k) plain[k] = image[k] ^ datakeys::IndexKeyByte(k);

    std::string prefix;
    if (folder) {
        prefix = folder;
        if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
    }

    // An index that ends before the records its packages announce, or
    // before the length a record states, or that holds nothing at all, has
    // lost its end: it fails, and what this load had added is taken back.
    const size_t packagesBefore = m_packages.size();
    // Holds only ids that this load inserted, so that taking the load back leaves an id from an
    // earlier load in place, even where this index repeated it.
    std::vector<DWORD> added;
    auto cutShort = [&](int code) {
        for (DWORD id : added) m_map.erase(id);
        while (m_packages.size() > packagesBefore) m_packages.pop_back();
        return Fail(error, code);
    };
    if (size == 0) return cutShort(PACKINDEX_MALFORMED);

    const BYTE* p = plain.get();
    const BYTE* const end = p + size;
    // Tells a lost end, which takes the load back, from a damaged record, which fails but keeps
    // what was added before it.
    bool endReached = false;
    // Reads one record; its body is [body, bodyEnd).
    auto readRecord = [&](const BYTE*& body, const BYTE*& bodyEnd) -> int {
        DWORD length = 0;
        if (!ReadLengthPrefix(p, end, length)) {
            endReached = true;
            return PACKINDEX_MALFORMED;
        }
        // The length counts the 4 CRC bytes, so 5 is the least that leaves a body. A length of 12
        // means 4 bytes of CRC and 8 of body.
        if (length < 5) return PACKINDEX_MALFORMED;
        if (static_cast<size_t>(end - p) < length) {
            endReached = true;
            return PACKINDEX_READ_FAILED;
        }
        CCrc32 crc;
        crc.Update(p + 4, length - 4);
        if (crc.GetValue() != Le32(p)) return PACKINDEX_CRC_MISMATCH;
        body = p + 4;
        bodyEnd = p + length;
        p += length;
        return PACKINDEX_OK;
    };

    while (p < end) {
        const BYTE* body = nullptr;
        const BYTE* bodyEnd = nullptr;
        if (int r = readRecord(body, bodyEnd)) return endReached ? cutShort(r) : Fail(error, r);
        DWORD count = 0;
        DWORD nameLength = 0;
        if (!ReadLengthPrefix(body, bodyEnd, count) || !ReadLengthPrefix(body, bodyEnd, nameLength) ||
            static_cast<size_t>(bodyEnd - body) < nameLength)
            return Fail(error, PACKINDEX_MALFORMED);

        auto package = std::make_unique<CPackedFileData>();
        package->m_strPath = prefix + std::string(reinterpret_cast<const char*>(body), nameLength);
        // An entry record takes at least 8 bytes, so no more entries than that
        // can follow; the count is not trusted beyond what the file can hold.
        const size_t possible = static_cast<size_t>(end - p) / 8;
        package->m_entries.reserve(count < possible ? count : possible);
        // The list holds pointers to the packages, so owner stays valid after the move and while
        // further packages are added.
        CPackedFileData* owner = package.get();
        m_packages.push_back(std::move(package));

        for (DWORD i = 0; i < count; ++i) {
            if (p >= end) return cutShort(PACKINDEX_MALFORMED);
            if (int r = readRecord(body, bodyEnd)) return endReached ? cutShort(r) : Fail(error, r);
            DWORD high = 0;
            if (!mode16) {
                if (bodyEnd - body < 2) return Fail(error, PACKINDEX_MALFORMED);
                high = DWORD(body[0]) | DWORD(body[1]) << 8;
                body += 2;
            }
            if (bodyEnd - body <= 1) return Fail(error, PACKINDEX_MALFORMED);
            const DWORD low = DWORD(body[0]) | DWORD(body[1]) << 8;
            body += 2;
            DWORD entry = 0;
            if (!ReadLengthPrefix(body, bodyEnd, entry)) return Fail(error, PACKINDEX_MALFORMED);
            // Outside 16-bit mode the body 01 00 34 12 05 gives high 1, low 0x1234, id 0x00011234
            // and entry 5.
            const DWORD id = high << 16 | low;
            CPackedData data;
            data.m_dwEntry = entry;
            data.m_pPackage = owner;
            auto [it, inserted] = m_map.try_emplace(id, data);
            if (inserted) added.push_back(id);
            // A repeated id is accepted when it names the same entry of the same path. The map
            // then keeps the first record, and the package still lists the entry.
            if (!inserted) {
                const CPackedData& old = it->second;
                if (old.m_dwEntry != entry || old.GetPath() != owner->m_strPath)
                    return Fail(error, PACKINDEX_DUPLICATE_ID);
            }
            owner->m_entries.push_back(data);
        }
    }
    if (error) *error = PACKINDEX_OK;
    return true;
}

bool CPackedFileDataManager::Find(DWORD id, DWORD* entry, std::string* packagePath) const
{
    const auto it = m_map.find(id);
    if (it == m_map.end()) return false;
    if (entry) *entry = it->second.m_dwEntry;
    if (packagePath) *packagePath = it->second.GetPath();
    return true;
}

void CPackedFileDataManager::Clear()
{
    // The map goes first because its values point at the packages.
    m_map.clear();
    m_packages.clear();
}
