/*
 * Saves a picture as an uncompressed 24-bit bitmap named after the local time. SaveScreenshotFile
 * chooses a free name, then WriteBitmapFile writes header and pixels to a locked ".part" file and
 * renames it. The pixels must arrive with their rows already padded, as PadBitmapRows makes them,
 * because the writer takes stride times height bytes. RemoveStaleScreenshotParts deletes leftover
 * parts and uses the same lock to spare those still being written.
 */
#include "app/services/screenshot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "win32/fileapi.h"

// Bitmap rows end on a four-byte boundary. A width of 5 needs 15 bytes: 15 + 3 = 18, and clearing
// the two low bits leaves 16.
DWORD BitmapRowStride(int width) { return (static_cast<DWORD>(width) * 3 + 3) & ~3u; }

std::vector<BYTE> PadBitmapRows(const BYTE* rows, int width, int height)
{
    if (!rows || width <= 0 || height <= 0) return {};
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    const std::size_t stride = BitmapRowStride(width);
    // The zero fill supplies the padding bytes, since the loop copies only the pixels of each row.
    std::vector<BYTE> padded(stride * static_cast<std::size_t>(height), 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
        std::memcpy(padded.data() + stride * y, rows + row * y, row);
    return padded;
}

namespace {
void Put16(BYTE* p, unsigned v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
}  // namespace

void BuildBitmapHeader(int width, int height, BYTE header[BITMAP_HEADER_SIZE])
{
    std::memset(header, 0, BITMAP_HEADER_SIZE);
    const DWORD image = BitmapRowStride(width) * static_cast<DWORD>(height);
    // File header.
    Put16(header + 0, 0x4D42);  // "BM"
    Put32(header + 2, BITMAP_HEADER_SIZE + image);
    // The offset of the pixels, which follow both headers directly.
    Put32(header + 10, BITMAP_HEADER_SIZE);
    // Information header: no compression, image size, resolutions and
    // colour counts left 0.
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<DWORD>(width));
    // A positive height marks the image as stored bottom row first, so the pixels must come in
    // that order.
    Put32(header + 22, static_cast<DWORD>(height));
    Put16(header + 26, 1);
    Put16(header + 28, 24);
}

std::string MakeScreenshotStamp(const std::tm& localTime)
{
    char text[128];
    // The %c form follows the locale and can hold characters that a file name may not; those are
    // dropped below, so 14:07:09 becomes 140709.
    const size_t n = std::strftime(text, sizeof(text), "%c", &localTime);
    std::string stamp;
    for (size_t i = 0; i < n; ++i) {
        if (std::strchr("\\/:,;*?\"<>|", text[i])) continue;
        stamp += text[i];
    }
    return stamp;
}

namespace {
bool Exists(const std::string& gamePath) { return GetFileAttributesA(gamePath.c_str()) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

std::string ChooseScreenshotPath(const std::string& folder, const std::string& stamp, std::string& name)
{
    name = stamp;
    std::string path = folder + "\\" + name + ".bmp";
    // Counts up until no file has the name: stamp, stamp_1, stamp_2. The chosen name goes back
    // through name without folder and extension.
    for (unsigned n = 1; Exists(path); ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "_%u", n);
        name = stamp + suffix;
        path = folder + "\\" + name + ".bmp";
    }
    return path;
}

int WriteBitmapFile(const std::string& path, const BYTE* pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || !pixels) return 0;
    const std::string target = platform::ResolvePath(path);
    if (target.empty()) return 0;
    // Written under a temporary name and renamed once complete, locked
    // while it is written: another instance's start-up removes only the
    // parts that nobody holds.
    const std::string part = target + ".part";
    FILE* f = nullptr;
    for (int attempt = 0; attempt < 3 && !f; ++attempt) {
        f = std::fopen(part.c_str(), "wb");
        // A file that does not open ends the attempt at once; only a part that lost its name is
        // tried again.
        if (!f) return 0;
        struct stat held {
        }, named{};
        // Taken for a stale part between its opening and its lock: the name
        // is gone (or another file's), so it is opened again.
        if (::flock(::fileno(f), LOCK_EX) != 0 || ::fstat(::fileno(f), &held) != 0 ||
            ::stat(part.c_str(), &named) != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            std::fclose(f);
            f = nullptr;
        }
    }
    if (!f) return 0;
    BYTE header[BITMAP_HEADER_SIZE];
    BuildBitmapHeader(width, height, header);
    const size_t image = static_cast<size_t>(BitmapRowStride(width)) * static_cast<size_t>(height);
    bool ok = std::fwrite(header, 1, sizeof(header), f) == sizeof(header) && std::fwrite(pixels, 1, image, f) == image;
    // fclose stands first so that it runs after a failed write too. Its answer counts because it
    // flushes the buffered bytes, and a full disk may show only then.
    ok = (std::fclose(f) == 0) && ok;
    // The part's name was built from the resolved path, so it is turned back into a game path for
    // MoveFileA.
    if (ok) ok = MoveFileA(platform::ToGamePath(part).c_str(), path.c_str()) != FALSE;
    if (!ok) std::remove(part.c_str());
    return ok ? 1 : 0;
}

void RemoveStaleScreenshotParts(const std::string& folder)
{
    const std::string linuxFolder = platform::ResolvePath(folder);
    if (linuxFolder.empty()) return;
    static constexpr std::string_view kSuffix = ".bmp.part";
    std::error_code error;
    // With the error_code forms a missing or unreadable folder ends the loop instead of throwing.
    for (std::filesystem::directory_iterator it(linuxFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
            continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored)) continue;
        // A part that a running client is writing is locked by it.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // LOCK_NB skips a held part instead of waiting for its writer. The removal happens under
        // the lock: a writer that opened this part and waits for the lock then finds the name gone
        // and opens a new one.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove(it->path(), ignored);
        ::close(fd);
    }
}

SScreenshotResult SaveScreenshotFile(const std::string& folder, const std::tm& localTime, const BYTE* pixels, int width,
                                     int height)
{
    SScreenshotResult out;
    if (folder.empty()) {
        out.message = MSG_SCREENSHOT_NO_FOLDER;
        return out;
    }
    std::string name;
    out.path = ChooseScreenshotPath(folder, MakeScreenshotStamp(localTime), name);
    // The path is already set when the write fails, so a filled path does not prove that the file
    // exists.
    if (!WriteBitmapFile(out.path, pixels, width, height)) {
        out.message = MSG_SCREENSHOT_FILE_ERROR;
        return out;
    }
    out.result = 1;
    out.message = MSG_SCREENSHOT_SAVED;
    out.shownName = name + ".BMP";
    return out;
}
