/*
 * Builds the data tree's binary containers in memory, each from buffers made a level below: packed
 * streams inside localized files, checked records inside a scrambled index, entries behind offsets
 * in a package. Registration objects fill two shared lists as the program starts, one of entry
 * contents by id and one of file writers. WriteDataTree hands over to a cache that lives as long
 * as the process; the cache generates one tree, indexes and packages first and the registered
 * writers after, then copies it to each folder asked for. A registration made after that first
 * tree no longer changes it.
 */
#include "datagen.h"
#include "mail_boxes.h"
#include "music.h"
#include "probe_tree.h"
#include "wave_banks.h"
#include "movies.h"
#include "event_scripts.h"
#include "model_tables.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include "data/datakeys.h"
#include "item_data.h"
#include "map_files.h"
#include "startup_models.h"

namespace datagen {

namespace {

struct Registered {
    // Held as a pointer, so a registration must pass text that lives as long as the process, such
    // as a literal.
    const char* name;
    TreeWriterFn fn;
};

std::vector<Registered>& Writers()
{
    // A local static is built on the first call, so registration objects in other source files can
    // add to it during start-up whatever order those files are initialised in. A plain global
    // could still be unbuilt then.
    static std::vector<Registered> writers;
    return writers;
}

std::vector<std::pair<std::uint32_t, TreeEntryFn>>& Entries()
{
    static std::vector<std::pair<std::uint32_t, TreeEntryFn>> entries;
    return entries;
}

TreeEntryFn FindEntry(std::uint32_t id)
{
    // The first registration of an id wins; a later one for the same id stays in the list but its
    // function is not reached from here.
    for (const auto& [registered, fn] : Entries())
        if (registered == id) return fn;
    return nullptr;
}

}  // namespace

void AppendU16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void AppendU32(Bytes& out, std::uint32_t v)
{
    // Shifts rather than a memory copy, so the low byte comes first on a host of either byte
    // order: 0x01020304 is stored as 04 03 02 01.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    out.insert(out.end(), bytes, bytes + 4);
}

void AppendLengthPrefix(Bytes& out, std::uint32_t n, bool force7)
{
    // 255 marks the longer forms and 0xFFFF after it marks the longest, so neither value can stand
    // for itself in the shorter form: 254 is FE, 255 is FF FF 00, 300 is FF 2C 01, and 65535 needs
    // FF FF FF FF FF 00 00.
    if (!force7 && n < 255) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (!force7 && n < 0xFFFF) {
        out.push_back(255);
        AppendU16(out, static_cast<std::uint16_t>(n));
    } else {
        out.push_back(255);
        AppendU16(out, 0xFFFF);
        AppendU32(out, n);
    }
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    // The inner call with a null buffer yields zlib's starting value. The length goes through
    // zlib's uInt, so the data must be shorter than 4 GiB.
    return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

Bytes MakePackedFile(const Bytes& content, int level)
{
    // compressBound gives the worst case, for input that does not shrink. The variable then plays
    // two parts: compress2 reads it as the room available and leaves the number of bytes produced
    // in it, which is why the buffer is cut down to it afterwards.
    uLongf bound = compressBound(static_cast<uLong>(content.size()));
    Bytes stream(bound);
    if (compress2(stream.data(), &bound, content.data(), static_cast<uLong>(content.size()), level) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    stream.resize(bound);
    Bytes out;
    out.reserve(stream.size() + datakeys::kPackedHeaderSize);
    AppendU32(out, datakeys::kPackedMagic);
    AppendU32(out, static_cast<std::uint32_t>(content.size()));
    AppendU32(out, static_cast<std::uint32_t>(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes MakePackedFileWithDictionary(const Bytes& content, const Bytes& dictionary)
{
    z_stream zs{};
    if (deflateInit(&zs, 6) != Z_OK) throw std::runtime_error("zlib deflateInit failed");
    // Must come between deflateInit and the first deflate call. It makes zlib put the dictionary's
    // checksum in the stream header, so a plain inflate stops and asks for the dictionary instead
    // of giving data.
    deflateSetDictionary(&zs, dictionary.data(), static_cast<uInt>(dictionary.size()));
    Bytes stream(deflateBound(&zs, static_cast<uLong>(content.size())) + 16);
    zs.next_in = const_cast<Bytef*>(content.data());
    zs.avail_in = static_cast<uInt>(content.size());
    zs.next_out = stream.data();
    zs.avail_out = static_cast<uInt>(stream.size());
    // One Z_FINISH call has to take all the input; a result other than Z_STREAM_END means it did
    // not. The result is kept and tested after deflateEnd, so that the throw does not leak zlib's
    // state.
    const int r = deflate(&zs, Z_FINISH);
    stream.resize(zs.total_out);
    deflateEnd(&zs);
    if (r != Z_STREAM_END) throw std::runtime_error("zlib deflate failed");
    Bytes out;
    AppendU32(out, datakeys::kPackedMagic);
    AppendU32(out, static_cast<std::uint32_t>(content.size()));
    AppendU32(out, static_cast<std::uint32_t>(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes MakeLocalizedFile(const std::array<std::optional<Bytes>, 5>& sections)
{
    Bytes table;
    Bytes body;
    for (const auto& s : sections) {
        // Only a missing section gets the zero pair. One that is present but empty is still packed
        // and has a real offset and size.
        if (!s) {
            AppendU32(table, 0);
            AppendU32(table, 0);
            continue;
        }
        const Bytes packed = MakePackedFile(*s);
        // The body is collected apart from the table, so its offsets are shifted by the table's
        // size. That holds as long as kLocalizedTableSize is 40, the five pairs of 4-byte words
        // written here.
        AppendU32(table, static_cast<std::uint32_t>(datakeys::kLocalizedTableSize + body.size()));
        AppendU32(table, static_cast<std::uint32_t>(packed.size()));
        body.insert(body.end(), packed.begin(), packed.end());
    }
    table.insert(table.end(), body.begin(), body.end());
    return table;
}

Bytes MakeLocalizedFile(const Bytes& content)
{
    std::array<std::optional<Bytes>, 5> all;
    for (auto& s : all) s = content;
    return MakeLocalizedFile(all);
}

Bytes MakeIndexRecord(const Bytes& body, bool badCrc)
{
    Bytes out;
    // The length counts the 4 check bytes as well as the body, but not itself; the check covers
    // the body alone. A 6-byte body gives length 10.
    AppendLengthPrefix(out, static_cast<std::uint32_t>(body.size() + 4));
    AppendU32(out, Crc32(body.data(), body.size()) + (badCrc ? 1 : 0));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes MakePackageRecordBody(std::uint32_t entryCount, const std::string& name)
{
    Bytes body;
    AppendLengthPrefix(body, entryCount);
    AppendLengthPrefix(body, static_cast<std::uint32_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    return body;
}

Bytes MakeEntryRecordBody(std::uint32_t id, std::uint32_t entry, bool mode16)
{
    Bytes body;
    // The upper half of the id goes first and each half is little-endian, so 0x00020011 becomes 02
    // 00 11 00, not the order AppendU32 would give. The 16-bit form drops the upper half, so ids
    // that differ only there come out the same.
    if (!mode16) AppendU16(body, static_cast<std::uint16_t>(id >> 16));
    AppendU16(body, static_cast<std::uint16_t>(id));
    AppendLengthPrefix(body, entry);
    return body;
}

void ApplyIndexKey(Bytes& image)
{
    // The key byte depends on the position from the start of the image, so this works on a whole
    // index and not on a record cut out of it. A second pass restores the bytes.
    for (std::size_t k = 0; k < image.size(); ++k) image[k] ^= datakeys::IndexKeyByte(k);
}

Bytes MakePackIndex(const std::vector<IndexPackage>& packages, bool mode16)
{
    Bytes image;
    for (const auto& p : packages) {
        // The count in the package record is what tells how many entry records follow; there is no
        // end mark.
        const Bytes head = MakeIndexRecord(MakePackageRecordBody(static_cast<std::uint32_t>(p.entries.size()), p.name));
        image.insert(image.end(), head.begin(), head.end());
        for (const auto& [id, entry] : p.entries) {
            const Bytes rec = MakeIndexRecord(MakeEntryRecordBody(id, entry, mode16));
            image.insert(image.end(), rec.begin(), rec.end());
        }
    }
    ApplyIndexKey(image);
    return image;
}

Bytes MakePackageFileRaw(const std::vector<std::uint32_t>& offsets, const Bytes& data)
{
    Bytes out;
    AppendLengthPrefix(out, static_cast<std::uint32_t>(offsets.empty() ? 0 : offsets.size() - 1));
    for (std::uint32_t o : offsets) AppendU32(out, o);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes MakePackageFile(const std::vector<Bytes>& entries)
{
    Bytes prefix;
    AppendLengthPrefix(prefix, static_cast<std::uint32_t>(entries.size()));
    // The length prefix is built first because its own size (1, 3 or 7 bytes) shifts the data.
    // Then come one offset per entry and a closing one, so entry sizes are differences: entries of
    // 15, 0 and 300 bytes start at 1 + 4 * 4 = 17, which gives offsets 17, 32, 32 and 332.
    std::uint32_t offset = static_cast<std::uint32_t>(prefix.size() + 4 * (entries.size() + 1));
    std::vector<std::uint32_t> offsets;
    Bytes data;
    for (const auto& e : entries) {
        offsets.push_back(offset);
        offset += static_cast<std::uint32_t>(e.size());
        data.insert(data.end(), e.begin(), e.end());
    }
    offsets.push_back(offset);
    return MakePackageFileRaw(offsets, data);
}

std::filesystem::path ClientPath(const std::filesystem::path& folder, const std::string& relative)
{
    std::string r = relative;
    for (char& c : r)
        if (c == '\\') c = '/';
    return folder / r;
}

bool WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}
TreeWriterRegistration::TreeWriterRegistration(const char* name, TreeWriterFn fn) { Writers().push_back({name, fn}); }

TreeEntryRegistration::TreeEntryRegistration(std::uint32_t id, TreeEntryFn fn) { Entries().emplace_back(id, fn); }

std::vector<std::uint32_t> RegisteredTreeIds(std::uint8_t idClass)
{
    std::vector<std::uint32_t> ids;
    for (const auto& entry : Entries())
        if ((entry.first >> 24) == idClass) ids.push_back(entry.first);
    return ids;
}

const std::vector<TreeIndex>& MinimalTreeIndexes()
{
    static const std::vector<TreeIndex> indexes = {
        {0, "0001\\0000.tbl", "0001\\0000\\00000000.pak"},
        {3, "0001\\0001.tbl", "0001\\0001\\00000000.pak"},
        {2, "0001\\0002.tbl", "0001\\0002\\00000000.pak"},
        {4, "0010\\0000\\10000000.tbl", "0010\\0000\\10000000.pak"},
        {5, "0001\\fi0000.tbl", "0001\\fi0000\\00000000.pak"},
    };
    return indexes;
}

std::vector<std::uint32_t> MinimalTreeIds(std::uint8_t idClass)
{
    const std::uint32_t base = static_cast<std::uint32_t>(idClass) << 24;
    // The class is the top byte: class 2 gives 0x02000001, 0x02000002 and 0x02010003.
    return {base | 0x000001, base | 0x000002, base | 0x010003};
}

Bytes EntryContent(std::uint32_t id)
{
    char text[32];
    std::snprintf(text, sizeof text, "ryo data entry %08X", id);
    // Stored without the closing zero: 23 bytes, such as "ryo data entry 02000001".
    return Bytes(text, text + std::char_traits<char>::length(text));
}

bool WriteSeedFiles(const std::filesystem::path& folder, const std::vector<std::pair<std::string, Bytes>>& seeds,
                    std::string& error)
{
    for (const auto& [name, bytes] : seeds) {
        if (!WriteFileBytes(folder / name, bytes)) {
            error = "cannot write " + (folder / name).string();
            return false;
        }
    }
    return true;
}

Bytes TreeEntryContent(std::uint32_t id)
{
    const TreeEntryFn fn = FindEntry(id);
    return fn ? fn() : EntryContent(id);
}

namespace {

// The character part tables' fuzz input: file 50's size, file 50, file 51.
Bytes CharaPartsSeed(const Bytes& parts, const Bytes& indexed)
{
    Bytes out;
    AppendU32(out, static_cast<std::uint32_t>(parts.size()));
    out.insert(out.end(), parts.begin(), parts.end());
    out.insert(out.end(), indexed.begin(), indexed.end());
    return out;
}

}  // namespace

std::string SampleProfileText()
{
    return "[sound]\r\nse=20\r\nse_mute=1\r\nbgm=7\r\nbgm_mute=1\r\nmovie_set=0\r\n"
           "device_name= Speakers \r\nse_loc_software=1\r\nse_3d_algo=2\r\n"
           "[render_s]\r\nantialias=2\r\nsync=1\r\nbbc=2\r\n2dtex=0\r\nmipmap=0\r\n3dtexsize=7\r\ndxt=1\r\n"
           "particles=5000\r\nlens=0\r\ndvrst=1\r\nocean_tex=1\r\nmaxlod=260\r\nland_m=2\r\nland_r=3\r\n"
           "[render_d]\r\npixelfog=0\r\nocean_set=3\r\nocean_type=2\r\nocean_shoal=2\r\nocean_wave=3\r\n"
           "ocean_reflect=3\r\nocean_refract=2\r\nocean_sun=4\r\nseafov=2\r\nseafar=0\r\nshootrange=2\r\n"
           "fontsample=-1\r\ngamma=250\r\ntex_model=500\r\nvisible_model=5\r\nlandreflect=1\r\n"
           "landrefract=1\r\nfarclip=9\r\nshadow=0\r\nsway=0\r\n"
           "[window]\r\nselect_device=10,20,1024,768,22,1\r\n";
}

bool WriteSeedCorpora(const std::filesystem::path& folder, std::string& error)
{
    const std::string profile = SampleProfileText();
    const Bytes text = {'S', 0, 'e', 0, 'a', 0, 0, 0, 'x', 'y', 0, 1, 2, 3, 4};
    Bytes many;
    for (int i = 0; i < 300; ++i) many.push_back(static_cast<std::uint8_t>(i * 7));
    std::array<std::optional<Bytes>, 5> sections;
    sections[0] = text;
    sections[4] = many;
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"packedfile/small.bin", MakePackedFile(text)},
        {"packedfile/empty.bin", MakePackedFile({})},
        {"packedfile/stored.bin", MakePackedFile(many, 0)},
        {"packedfile/localized.bin", MakeLocalizedFile(sections)},
        {"packedfile/needs_dictionary.bin", MakePackedFileWithDictionary(text, many)},
        {"packindex/two_packages.tbl",
         MakePackIndex({{"0001\\a.pak", {{0x10, 0}, {0x00020011, 1}}}, {"b.pak", {{0x12, 0}}}})},
        {"packindex/sixteen_bit.tbl", MakePackIndex({{"c.pak", {{0x1234, 300}}}}, true)},
        {"packagefile/three.pak", MakePackageFile({text, {}, many})},
        {"packagefile/none.pak", MakePackageFile({})},
        {"charaparts/sample.bin", CharaPartsSeed(SampleCharaParts(), SampleCharaPartIndex())},
        {"charaparts/eight_maps.bin", CharaPartsSeed({8, 0, 0, 0}, SampleCharaPartIndex())},
        {"options/every_key.ini", Bytes(profile.begin(), profile.end())},
        {"charaparts/records_past_end.bin",
         CharaPartsSeed(SampleCharaParts(), Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 9, 0, 0, 0})},
    };
    return WriteSeedFiles(folder, seeds, error) && WriteItemDataSeeds(folder, error) &&
           WriteMovieSeeds(folder, error) && WriteMusicSeeds(folder, error) && WriteWaveBankSeeds(folder, error) &&
           WriteEventScriptSeeds(folder, error) && WriteStartupModelSeeds(folder, error) &&
           WriteProbeSeeds(folder, error) && WriteMailBoxSeeds(folder, error) && WriteMapFileSeeds(folder, error);
}

namespace {

bool GenerateDataTree(const std::filesystem::path& programFolder, std::string& error)
{
    for (const auto& idx : MinimalTreeIndexes()) {
        IndexPackage package{idx.packageFile, {}};
        std::vector<Bytes> entries;
        std::vector<std::uint32_t> ids = MinimalTreeIds(idx.idClass);
        // A registered id that is also one of the three built-in ones keeps its place there, and
        // an id registered twice is listed once, so no id gets two records in the index.
        for (std::uint32_t id : RegisteredTreeIds(idx.idClass))
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        // Taking the count before the push makes the entry number the position the content gets in
        // the package; swapping the two steps would shift each number by one.
        for (std::uint32_t id : ids) {
            package.entries.emplace_back(id, static_cast<std::uint32_t>(entries.size()));
            entries.push_back(TreeEntryContent(id));
        }
        if (!WriteFileBytes(ClientPath(programFolder, idx.indexFile), MakePackIndex({package})) ||
            !WriteFileBytes(ClientPath(programFolder, idx.packageFile), MakePackageFile(entries))) {
            error = std::string("cannot write ") + idx.indexFile;
            return false;
        }
    }
    // Writers come last, so one may replace a file written above.
    for (const auto& w : Writers()) {
        std::string why;
        if (!w.fn(programFolder, why)) {
            error = std::string(w.name) + ": " + why;
            return false;
        }
    }
    return true;
}

// The tree depends only on what the generator registers when the program
// starts, so a process makes it once (it takes seconds under the sanitizers,
// and most tests of the client start from it) and copies it after that. The
// copy lives in a temporary folder of its own, removed when the process ends.
//
// Where RYO_DATAGEN_CACHE names a folder (the suite sets it to one in the
// build tree), the programs share their trees there: the first process of a
// program makes the tree under a lock and every later one copies it. A tree
// is kept under the program's name and an identity of the program file (its
// path, size and time) and of what it registers, so a rebuilt program makes
// a new one and the old is removed.
class TreeCache {
public:
    ~TreeCache()
    {
        std::error_code ec;
        // A shared tree is left in place for the next process.
        if (!folder_.empty() && owned_) std::filesystem::remove_all(folder_, ec);
    }
    bool WriteTo(const std::filesystem::path& programFolder, std::string& error)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An empty folder_ means no tree yet. A failure leaves it empty, so the next call tries
        // again. The lock is held through the copy too, so callers in other threads wait their
        // turn and find a complete tree.
        if (folder_.empty() && !MakeShared(error) && !Make(error)) return false;
        std::error_code ec;
        std::filesystem::create_directories(programFolder, ec);
        // Files already there under the same names are overwritten and others left alone, so the
        // folder may hold more than the tree afterwards.
        std::filesystem::copy(
            folder_, programFolder,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy the generated tree to " + programFolder.string() + ": " + ec.message();
            return false;
        }
        return true;
    }

private:
    bool Make(std::string& error)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ryo_datagen_tree_XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the string itself, so pattern is the
        // folder's path from here on.
        if (!mkdtemp(pattern.data())) {
            error = "cannot make a folder for the generated tree";
            return false;
        }
        if (!GenerateDataTree(pattern, error)) {
            std::error_code ec;
            std::filesystem::remove_all(pattern, ec);
            return false;
        }
        folder_ = pattern;
        owned_ = true;
        return true;
    }

    // The shared tree of this program, made if it is not there yet; false
    // (and the process makes its own) when there is no shared folder or it
    // cannot be used.
    bool MakeShared(std::string& error)
    {
        const char* root = std::getenv("RYO_DATAGEN_CACHE");
        if (!root || !*root) return false;
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        struct stat st {};
        if (ec || ::stat(program.c_str(), &st) != 0) return false;
        std::string identity = program.string() + '|' + std::to_string(st.st_size) + '|' +
                               std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
        for (const auto& w : Writers()) identity += std::string("|w:") + w.name;
        for (const auto& e : Entries()) identity += "|e:" + std::to_string(e.first);
        // The path's hash is in the stem, so two programs of the same file name in different
        // folders neither share a lock nor remove each other's trees.
        const std::string stem = program.filename().string() + '-' + Hex(std::hash<std::string>{}(program.string()));
        const std::filesystem::path shared =
            std::filesystem::path(root) / (stem + '-' + Hex(std::hash<std::string>{}(identity)));
        std::filesystem::create_directories(root, ec);
        const std::string lockPath = (std::filesystem::path(root) / (stem + ".lock")).string();
        // The lock belongs to this open file, so the kernel drops it if the process dies.
        // Close-on-exec keeps a program started from this one from holding it on.
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = ::flock(fd, LOCK_EX) == 0;
        // Tested under the lock: a process that had to wait finds the tree the holder made and
        // goes straight to using it.
        if (ok && !std::filesystem::is_directory(shared, ec)) {
            // Made beside its final name and renamed into it, so a tree
            // under the name is always whole.
            const std::filesystem::path making = shared.string() + ".making";
            std::filesystem::remove_all(making, ec);
            std::string why;
            ok = GenerateDataTree(making, why);
            if (ok) {
                std::filesystem::rename(making, shared, ec);
                ok = !ec;
            }
            if (!ok) {
                std::filesystem::remove_all(making, ec);
                error = why;
            } else {
                // The trees of earlier builds of this program.
                for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
                    const std::string name = entry.path().filename().string();
                    // The lock file has a dot after the stem, not a dash, so it is not matched and
                    // stays.
                    if (entry.path() != shared && name.rfind(stem + '-', 0) == 0)
                        std::filesystem::remove_all(entry.path(), ec);
                }
            }
        }
        ::flock(fd, LOCK_UN);
        ::close(fd);
        if (!ok) return false;
        folder_ = shared;
        owned_ = false;
        return true;
    }
    static std::string Hex(std::size_t value)
    {
        char text[2 * sizeof value + 1];
        std::snprintf(text, sizeof text, "%0*zx", static_cast<int>(2 * sizeof value), value);
        return text;
    }

    std::mutex mutex_;
    std::filesystem::path folder_;
    bool owned_ = false;
};

}  // namespace

bool WriteDataTree(const std::filesystem::path& programFolder, std::string& error)
{
    // One cache per process, built on the first call and destroyed at exit, which is when its
    // temporary folder goes.
    static TreeCache cache;
    return cache.WriteTo(programFolder, error);
}

}  // namespace datagen
