#include "win32/profile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/asciicase.h"
#include "win32/fileapi.h"
#include "win32/winbase.h"

namespace {

// One line of a file: a section header, a key and its value, or a line kept
// as it is (blank or comment).
struct Line {
    enum Kind { Raw, Entry } kind = Raw;
    std::string key;    // Entry
    std::string value;  // Entry: the value as the file holds it (quotes kept); Raw: the line
};

struct Section {
    std::string name;  // empty for lines before the first header
    bool hasHeader = false;
    std::vector<Line> lines;
};

using Document = std::vector<Section>;

std::mutex g_fileLock;  // one read-modify-write at a time in this process
std::mutex g_settingsLock;
std::string g_profileFile;
std::function<void(const std::string&)> g_commitHook;
std::function<bool(const std::string&, std::string&)> g_readSource;
std::function<bool(const std::string&, const std::string&)> g_writeSink;
std::atomic<unsigned> g_tempCounter{0};

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

std::string LinuxPath(const std::string& path)
{
    if (!path.empty() && path[0] == '/' && path.find('\\') == std::string::npos) return path;
    return platform::ResolvePath(path);
}

// One line of a settings file as both readers take it: a section header
// (its name), an entry (its key and value) or anything else (the line).
struct LineView {
    enum Kind { Header, Entry, Other } kind;
    std::string_view name;
    std::string_view value;
};

LineView ReadLine(std::string_view raw)
{
    const std::string_view line = Trim(raw);
    if (!line.empty() && line.front() == '[') {
        const auto close = line.find(']');
        return {
            LineView::Header, Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)), {}};
    }
    const auto eq = line.find('=');
    if (line.empty() || line.front() == ';' || eq == std::string_view::npos) return {LineView::Other, {}, line};
    return {LineView::Entry, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

// Hands each line of the text, as it stands, to `take` until it answers
// false.
template <class Take>
void ForEachRawLine(std::string_view text, Take take)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        if (!take(raw)) return;
    }
}

// Hands each line of the text, read, to `take` until it answers false.
template <class Take>
void ForEachLine(std::string_view text, Take take)
{
    ForEachRawLine(text, [&take](std::string_view raw) { return take(ReadLine(raw)); });
}

Document Parse(const std::string& text)
{
    Document doc(1);
    ForEachLine(text, [&doc](const LineView& line) {
        if (line.kind == LineView::Header) {
            Section s;
            s.name = std::string(line.name);
            s.hasHeader = true;
            doc.push_back(std::move(s));
        } else if (line.kind == LineView::Other) {
            doc.back().lines.push_back(Line{Line::Raw, {}, std::string(line.value)});
        } else {
            doc.back().lines.push_back(Line{Line::Entry, std::string(line.name), std::string(line.value)});
        }
        return true;
    });
    return doc;
}

std::string Serialise(const Document& doc)
{
    std::string out;
    for (const auto& s : doc) {
        if (s.hasHeader) out += "[" + s.name + "]\n";
        for (const auto& l : s.lines) {
            if (l.kind == Line::Raw)
                out += l.value + "\n";
            else
                out += l.key + "=" + l.value + "\n";
        }
    }
    return out;
}

// The whole file; false when it cannot be opened. Read with plain calls and a
// buffer on the stack: every look-up reads the file again, so a stream's
// buffer and locale per read would cost more than the reading.
bool ReadAll(const std::string& linuxPath, std::string& out)
{
    {
        std::lock_guard<std::mutex> g(g_settingsLock);
        if (g_readSource && g_readSource(linuxPath, out)) return true;
    }
    const int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    return true;
}

Document Load(const std::string& linuxPath)
{
    std::string text;
    if (!ReadAll(linuxPath, text)) return Document(1);
    return Parse(text);
}

// Hands each entry of the first section named `section` to `take` until it
// answers false, reading the text line by line as Parse reads it, without
// building the document: a look-up is the commonest use of a settings file,
// and the client makes dozens of them in a row.
template <class Take>
void ForEachEntryOf(std::string_view text, std::string_view section, Take take)
{
    bool inSection = false;
    ForEachRawLine(text, [&](std::string_view raw) {
        // Outside the section only a header matters, and a line is one when
        // its first character past the blanks is '[': the others need no
        // reading.
        if (!inSection) {
            const std::size_t first = raw.find_first_not_of(" \t\r");
            if (first == std::string_view::npos || raw[first] != '[') return true;
        }
        const LineView line = ReadLine(raw);
        if (line.kind == LineView::Header) {
            // Only the first section of the name counts.
            if (inSection) return false;
            inSection = platform::EqualNoCaseAscii(line.name, section);
            return true;
        }
        return !inSection || line.kind != LineView::Entry || take(line);
    });
}

// The value of `key` in the first section named `section`.
std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key)
{
    std::optional<std::string> value;
    ForEachEntryOf(text, section, [&](const LineView& line) {
        if (!platform::EqualNoCaseAscii(line.name, key)) return true;
        value = Unquote(line.value);
        return false;
    });
    return value;
}

// The whole text of a settings file, read under the lock writers take.
bool ReadLocked(const std::string& linuxPath, std::string& text)
{
    std::lock_guard<std::mutex> g(g_fileLock);
    return ReadAll(linuxPath, text);
}

Section* FindSection(Document& doc, std::string_view name)
{
    for (auto& s : doc)
        if (s.hasHeader && platform::EqualNoCaseAscii(s.name, name)) return &s;
    return nullptr;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file with `text` by way of a temporary file and a rename.
bool Commit(const std::string& linuxPath, const std::string& text)
{
    const std::string temp = linuxPath + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(g_tempCounter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> g(g_settingsLock);
        hook = g_commitHook;
    }
    if (hook) hook(temp);
    if (::rename(temp.c_str(), linuxPath.c_str()) != 0) {
        ::unlink(temp.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Make the rename itself durable.
    const auto slash = linuxPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : linuxPath.substr(0, slash));
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// The exclusive lock of one settings file across processes, held for a
// whole read-modify-write: a lock file beside it ("<name>.lock"), since the
// settings file itself is replaced by every write. Without a lock file (a
// folder that cannot be written) the write goes on and fails on its own.
class FileLock {
public:
    explicit FileLock(const std::string& linuxPath)
        : fd_(::open((linuxPath + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644))
    {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~FileLock()
    {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// Removes the temporary files ("<name>.tmp.<pid>.<n>") that writers which no
// longer run left behind when they died between writing and renaming. The
// caller holds g_fileLock, so a temporary file of this process is a leftover
// too (of an earlier process with the same id).
void RemoveStaleTemporaries(const std::string& linuxPath)
{
    const auto slash = linuxPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : linuxPath.substr(0, slash));
    const std::string prefix = linuxPath.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp.";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string_view rest = name.substr(prefix.size());
        const auto dot = rest.find('.');
        if (dot == 0 || dot == std::string_view::npos || dot > 9) continue;
        long pid = 0;
        bool digits = true;
        for (char c : rest.substr(0, dot)) {
            if (c < '0' || c > '9')
                digits = false;
            else
                pid = pid * 10 + (c - '0');
        }
        if (!digits || pid <= 0) continue;
        const bool gone = pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (gone) ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

// Reads, changes and writes back a file; `change` answers whether anything
// changed (nothing is written otherwise).
template <class F>
bool Modify(const std::string& path, F change)
{
    const std::string linuxPath = LinuxPath(path);
    if (linuxPath.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::lock_guard<std::mutex> g(g_fileLock);
    std::function<bool(const std::string&, const std::string&)> sink;
    {
        std::lock_guard<std::mutex> s(g_settingsLock);
        sink = g_writeSink;
    }
    if (sink) {
        // A file the sink keeps is changed without the disk; for any other
        // the change is made again below on the file read under its lock.
        Document doc = Load(linuxPath);
        if (!change(doc)) return true;
        if (sink(linuxPath, Serialise(doc))) return true;
    }
    FileLock lock(linuxPath);
    RemoveStaleTemporaries(linuxPath);
    Document doc = Load(linuxPath);
    if (!change(doc)) return true;
    return Commit(linuxPath, Serialise(doc));
}

// The text a value is stored as; false for names and values that would not
// read back as written (they are refused rather than allowed to break the
// file's lines).
bool StoredValue(std::string_view section, std::string_view key, std::optional<std::string_view> value,
                 std::string& stored)
{
    const auto hasBreak = [](std::string_view t) { return t.find_first_of("\r\n") != std::string_view::npos; };
    if (hasBreak(section) || section.find(']') != std::string_view::npos || Trim(section) != section || hasBreak(key) ||
        key.empty() || key.find('=') != std::string_view::npos || Trim(key) != key || key.front() == '[' ||
        key.front() == ';' || (value && hasBreak(*value)))
        return false;
    stored.clear();
    if (value) {
        // Blanks at the ends, or quotes around the whole, survive only in quotes.
        const bool quote =
            Trim(*value) != *value || (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
                                       value->back() == value->front());
        stored = quote ? "\"" + std::string(*value) + "\"" : std::string(*value);
    }
    return true;
}

// Sets (stored given) or removes a key in the document; answers whether it
// changed.
bool ApplySet(Document& doc, std::string_view section, std::string_view key, const std::string* stored)
{
    Section* s = FindSection(doc, section);
    if (!stored) {
        if (!s) return false;
        for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
            if (it->kind == Line::Entry && platform::EqualNoCaseAscii(it->key, key)) {
                s->lines.erase(it);
                return true;
            }
        }
        return false;
    }
    if (!s) {
        Section fresh;
        fresh.name = std::string(section);
        fresh.hasHeader = true;
        doc.push_back(std::move(fresh));
        s = &doc.back();
    }
    for (auto& l : s->lines) {
        if (l.kind == Line::Entry && platform::EqualNoCaseAscii(l.key, key)) {
            if (l.value == *stored) return false;
            l.value = *stored;
            return true;
        }
    }
    // New keys go after the section's last entry, before trailing blank lines.
    auto at = s->lines.end();
    while (at != s->lines.begin() && std::prev(at)->kind == Line::Raw && std::prev(at)->value.empty()) --at;
    s->lines.insert(at, Line{Line::Entry, std::string(key), *stored});
    return true;
}

UINT ParseInt(std::string_view v)
{
    std::size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    bool negative = false;
    if (i < v.size() && v[i] == '-') {
        negative = true;
        ++i;
    }
    std::uint32_t value = 0;
    if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
        for (i += 2; i < v.size(); ++i) {
            const char c = v[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
    } else {
        for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
            value = value * 10 + static_cast<std::uint32_t>(v[i] - '0');
    }
    return negative ? 0u - value : value;
}

// Copies a text into a caller's buffer, cut to fit; answers what was copied.
DWORD CopyValue(std::string_view text, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies a list of names, each ending with a zero, the list with a second one.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t used = 0;
    for (const auto& name : names) {
        if (used + name.size() + 2 > size) {
            // Cut: fill what room there is (none when the names before
            // filled the buffer to its last byte), answer size - 2.
            const std::size_t room = used + 2 < size ? size - 2 - used : 0;
            std::memcpy(buffer + used, name.data(), room);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + used, name.c_str(), name.size() + 1);
        used += name.size() + 1;
    }
    buffer[used] = '\0';
    return static_cast<DWORD>(used);
}

std::string DefaultProfileFile()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string name = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("RyOnline");
    name = name.substr(name.find_last_of('/') + 1);
    return platform::ProgramFolder() + "/" + name + ".ini";
}

}  // namespace

namespace platform {

std::optional<std::string> ProfileStore::Get(std::string_view section, std::string_view key) const
{
    const std::string linuxPath = LinuxPath(path_);
    if (linuxPath.empty()) return std::nullopt;
    std::string text;
    if (!ReadLocked(linuxPath, text)) return std::nullopt;
    return FindValue(text, section, key);
}

std::vector<std::string> ProfileStore::Sections() const
{
    std::vector<std::string> out;
    const std::string linuxPath = LinuxPath(path_);
    if (linuxPath.empty()) return out;
    std::string text;
    if (!ReadLocked(linuxPath, text)) return out;
    // Read line by line as Parse reads the file: every header, in file order.
    ForEachLine(text, [&out](const LineView& line) {
        if (line.kind == LineView::Header) out.emplace_back(line.name);
        return true;
    });
    return out;
}

std::vector<std::string> ProfileStore::Keys(std::string_view section) const
{
    std::vector<std::string> out;
    const std::string linuxPath = LinuxPath(path_);
    if (linuxPath.empty()) return out;
    std::string text;
    if (!ReadLocked(linuxPath, text)) return out;
    ForEachEntryOf(text, section, [&out](const LineView& line) {
        out.emplace_back(line.name);
        return true;
    });
    return out;
}

bool ProfileStore::Set(std::string_view section, std::string_view key, std::optional<std::string_view> value)
{
    std::string stored;
    if (!StoredValue(section, key, value, stored)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return Modify(path_, [&](Document& doc) { return ApplySet(doc, section, key, value ? &stored : nullptr); });
}

bool ProfileStore::SetValues(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::vector<std::pair<std::string_view, std::string>> changes;
    changes.reserve(values.size());
    bool refused = false;
    for (const auto& [key, value] : values) {
        std::string stored;
        if (StoredValue(section, key, value, stored))
            changes.emplace_back(key, std::move(stored));
        else
            refused = true;
    }
    const auto change = [&](Document& doc) {
        bool changed = false;
        for (const auto& [key, stored] : changes) changed = ApplySet(doc, section, key, &stored) || changed;
        return changed;
    };
    const bool written = changes.empty() || Modify(path_, change);
    if (refused) SetLastError(ERROR_INVALID_PARAMETER);
    return written && !refused;
}

bool ProfileStore::RemoveSection(std::string_view section)
{
    return Modify(path_, [&](Document& doc) {
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (it->hasHeader && platform::EqualNoCaseAscii(it->name, section)) {
                doc.erase(it);
                return true;
            }
        }
        return false;
    });
}

ProfileSection::ProfileSection(const std::string& path, std::string_view section)
{
    const std::string linuxPath = LinuxPath(path);
    if (linuxPath.empty()) return;
    std::string text;
    if (!ReadLocked(linuxPath, text)) return;
    ForEachEntryOf(text, section, [this](const LineView& line) {
        entries_.emplace_back(std::string(line.name), std::string(line.value));
        return true;
    });
}

std::optional<std::string> ProfileSection::Get(std::string_view key) const
{
    for (const auto& [name, value] : entries_)
        if (platform::EqualNoCaseAscii(name, key)) return Unquote(value);
    return std::nullopt;
}

UINT ProfileSection::GetInt(std::string_view key, int defaultValue) const
{
    const auto v = Get(key);
    return v ? ParseInt(*v) : static_cast<UINT>(defaultValue);
}

void SetProfileFile(std::string path)
{
    const std::string linuxPath = path.empty() ? std::string() : LinuxPath(path);
    {
        std::lock_guard<std::mutex> g(g_settingsLock);
        g_profileFile = std::move(path);
    }
    // Opening the profile clears what crashed writers left beside it.
    if (!linuxPath.empty()) {
        std::lock_guard<std::mutex> g(g_fileLock);
        RemoveStaleTemporaries(linuxPath);
    }
}

std::string ProfileFileSetting()
{
    std::lock_guard<std::mutex> g(g_settingsLock);
    return g_profileFile;
}

std::string GetProfileFile()
{
    {
        std::lock_guard<std::mutex> g(g_settingsLock);
        if (!g_profileFile.empty()) return g_profileFile;
    }
    return DefaultProfileFile();
}

std::string EncodeProfileBinary(const BYTE* data, std::size_t size)
{
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += static_cast<char>('A' + (data[i] >> 4));
        out += static_cast<char>('A' + (data[i] & 15));
    }
    return out;
}

bool DecodeProfileBinary(std::string_view text, std::vector<BYTE>& out)
{
    if (text.size() % 2 != 0) return false;
    std::vector<BYTE> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = text[i] - 'A', lo = text[i + 1] - 'A';
        if (hi < 0 || hi > 15 || lo < 0 || lo > 15) return false;
        bytes.push_back(static_cast<BYTE>(hi << 4 | lo));
    }
    out = std::move(bytes);
    return true;
}

void SetProfileCommitHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard<std::mutex> g(g_settingsLock);
    g_commitHook = std::move(hook);
}

void SetProfileReadSource(std::function<bool(const std::string&, std::string&)> source)
{
    std::lock_guard<std::mutex> g(g_settingsLock);
    g_readSource = std::move(source);
}

void SetProfileWriteSink(std::function<bool(const std::string&, const std::string&)> sink)
{
    std::lock_guard<std::mutex> g(g_settingsLock);
    g_writeSink = std::move(sink);
}

}  // namespace platform

UINT GetProfileIntA(LPCSTR section, LPCSTR key, int defaultValue)
{
    return GetPrivateProfileIntA(section, key, defaultValue, platform::GetProfileFile().c_str());
}

std::string GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue)
{
    if (section && key) {
        if (auto v = platform::ProfileStore(platform::GetProfileFile()).Get(section, key)) return *v;
    }
    return defaultValue ? defaultValue : "";
}

BOOL GetProfileBinaryA(LPCSTR section, LPCSTR key, std::vector<BYTE>& data)
{
    if (!section || !key) return FALSE;
    const auto v = platform::ProfileStore(platform::GetProfileFile()).Get(section, key);
    if (!v) return FALSE;
    return platform::DecodeProfileBinary(*v, data) ? TRUE : FALSE;
}

BOOL WriteProfileIntA(LPCSTR section, LPCSTR key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteProfileStringA(section, key, text);
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value)
{
    return WritePrivateProfileStringA(section, key, value, platform::GetProfileFile().c_str());
}

BOOL WriteProfileBinaryA(LPCSTR section, LPCSTR key, const BYTE* data, UINT size)
{
    if (!data && size) return FALSE;
    const std::string text = platform::EncodeProfileBinary(data, size);
    return WriteProfileStringA(section, key, text.c_str());
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName)
{
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return CopyValue("", buffer, size);
    }
    platform::ProfileStore store(fileName);
    if (!section) return CopyList(store.Sections(), buffer, size);
    if (!key) return CopyList(store.Keys(section), buffer, size);
    if (auto v = store.Get(section, key)) return CopyValue(*v, buffer, size);
    std::string_view def = defaultValue ? defaultValue : "";
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyValue(def, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName)
{
    if (!section || !key || !fileName) return static_cast<UINT>(defaultValue);
    const auto v = platform::ProfileStore(fileName).Get(section, key);
    return v ? ParseInt(*v) : static_cast<UINT>(defaultValue);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::ProfileStore store(fileName);
    if (!key) return store.RemoveSection(section) ? TRUE : FALSE;
    if (!value) return store.Set(section, key, std::nullopt) ? TRUE : FALSE;
    return store.Set(section, key, std::string_view(value)) ? TRUE : FALSE;
}
