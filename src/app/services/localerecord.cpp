/*
 * Fills a language record from a plain file, an encoded file or a program resource, and builds the
 * encoded form. The two encoded sources meet in DecodeRecord, which deciphers and decodes the text
 * through the maker library and hands the bytes to ParseRecord; the plain file goes through
 * ReadStream instead. ReadStream and ParseRecord set the value and the text only after their last
 * check, so a failed read leaves the earlier record as it was. EncodeLocalizeRecord runs the
 * encoded path backwards.
 */
#include "app/services/localerecord.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/services/services_maker.h"
#include "mfc/resource.h"
#include "win32/fileapi.h"
#include "win32/module.h"

namespace {

// Reads one line without its end ("\n" or "\r\n"). false at the end of the
// file before any character. `cut` is set when the line is longer than
// `limit` bytes (the rest of the line is skipped).
bool ReadLine(std::FILE* file, std::string& line, std::size_t limit, bool& cut)
{
    line.clear();
    cut = false;
    int c = std::fgetc(file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        // Bytes past the limit are still consumed, so the next call starts at the next line and
        // not in the middle of this one.
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            cut = true;
        c = std::fgetc(file);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Closes the file on each return path of the readers. unique_ptr does not call it for a null
// pointer, so a failed open needs no special case.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::FILE* OpenGameFile(const char* path)
{
    if (!path) return nullptr;
    const std::string resolved = platform::ResolvePath(path);
    return std::fopen(resolved.c_str(), "r");
}

}  // namespace

int CLocalizeInfo::ReadFile(const char* path)
{
    std::unique_ptr<std::FILE, FileCloser> file(OpenGameFile(path));
    if (!file) return LOCALIZE_NO_FILE;
    return ReadStream(file.get());
}

int CLocalizeInfo::ReadStream(std::FILE* file)
{
    std::string first, second;
    bool cut = false;
    if (!ReadLine(file, first, kMaxTextLine, cut)) return LOCALIZE_NO_VALUE;
    if (!ReadLine(file, second, kMaxTextLine, cut)) return LOCALIZE_NO_TEXT;
    // ReadLine resets cut on each call, so here it speaks of the text line only. A zero byte
    // inside the text is refused as well.
    if (cut || std::ferror(file) || second.find('\0') != std::string::npos) return LOCALIZE_BAD_TEXT;
    // A first line without leading digits is no error: atoi gives 0 for it.
    m_nValue = std::atoi(first.c_str());
    m_strText = CStringA(second.c_str(), static_cast<int>(second.size()));
    return LOCALIZE_OK;
}

int CLocalizeInfo::ReadEncodedFile(const char* path, DWORD key)
{
    std::unique_ptr<std::FILE, FileCloser> file(OpenGameFile(path));
    if (!file) return LOCALIZE_NO_FILE;
    std::string line;
    bool cut = false;
    // The encoded line of a record with a long text is long too: no limit
    // short of what the record's length fields allow.
    if (!ReadLine(file.get(), line, std::string::npos, cut)) return LOCALIZE_READ_FAILED;
    // The line is in memory by now, so the file need not stay open while it is decoded.
    file.reset();
    return DecodeRecord(line.c_str(), key);
}

int CLocalizeInfo::ReadResource(UINT id, DWORD key, LPCSTR type)
{
    HMODULE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found) return LOCALIZE_NO_RESOURCE;
    HGLOBAL loaded = LoadResource(module, found);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!data) return LOCALIZE_NO_RESOURCE;
    const DWORD size = SizeofResource(module, found);
    // The resource is not terminated: take its bytes up to the first zero.
    const std::string text(data, strnlen(data, size));
    return DecodeRecord(text.c_str(), key);
}

int CLocalizeInfo::DecodeRecord(const char* text, DWORD key)
{
    std::string printable;
    if (!text || !MakerDecipher(text, key, printable)) return LOCALIZE_NO_DECIPHER;
    const SMakerLibrary& lib = GetMakerLibrary();
    // The library's entries can be null, so both are tested before the first call through them.
    if (!lib.decode || !lib.decodedSize) return LOCALIZE_NO_DECODE;
    // The length passed counts the terminating zero that c_str() supplies.
    const int size = lib.decodedSize(static_cast<int>(printable.size()) + 1);
    if (size <= 0) return LOCALIZE_NO_DECODE;
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    const int got = lib.decode(printable.c_str(), bytes.data(), size);
    if (got <= 0) return LOCALIZE_NO_DECODE;
    // The parse is bounded by what decode reported, not by size, which is only the room in the
    // buffer.
    return ParseRecord(bytes.data(), static_cast<std::size_t>(got));
}

int CLocalizeInfo::ParseRecord(const BYTE* bytes, std::size_t size)
{
    if (!bytes || size < 4) return LOCALIZE_NO_VALUE;
    std::size_t pos = 0;
    // Reads four bytes without a check of its own: the caller must know that at + 4 does not pass
    // size.
    auto u32 = [&](std::size_t at) {
        return DWORD{bytes[at]} | DWORD{bytes[at + 1]} << 8 | DWORD{bytes[at + 2]} << 16 | DWORD{bytes[at + 3]} << 24;
    };
    const LONG value = static_cast<LONG>(u32(0));
    pos = 4;
    if (pos >= size) return LOCALIZE_NO_TEXT;
    // A short length is the byte itself; 0xFF and 0xFFFF are escapes to the next wider field. A
    // text of 300 bytes is stored as FF 2C 01: the first byte calls for 16 bits, and 0x2C + 0x01 *
    // 256 = 300.
    std::size_t length = bytes[pos++];
    if (length == 0xFF) {
        if (size - pos < 2) return LOCALIZE_NO_TEXT;
        length = std::size_t{bytes[pos]} | std::size_t{bytes[pos + 1]} << 8;
        pos += 2;
        if (length == 0xFFFF) {
            if (size - pos < 4) return LOCALIZE_NO_TEXT;
            length = u32(pos);
            pos += 4;
        }
    }
    // pos never exceeds size here, so the subtraction cannot wrap, while pos + length could for a
    // huge stored length. Bytes after the text are ignored.
    if (length > size - pos) return LOCALIZE_NO_TEXT;
    m_nValue = value;
    m_strText = CStringA(reinterpret_cast<const char*>(bytes + pos), static_cast<int>(length));
    return LOCALIZE_OK;
}

CStringA EncodeLocalizeRecord(LONG value, const char* text, std::size_t textLength, DWORD key)
{
    std::vector<BYTE> record;
    const DWORD v = static_cast<DWORD>(value);
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<BYTE>(v >> (8 * i)));
    // The comparison is strict because 0xFF is the escape: a text of exactly 255 bytes already
    // needs the 16-bit form, and one of 65535 bytes the 32-bit form.
    if (textLength < 0xFF) {
        record.push_back(static_cast<BYTE>(textLength));
    } else if (textLength < 0xFFFF) {
        record.push_back(0xFF);
        record.push_back(static_cast<BYTE>(textLength));
        record.push_back(static_cast<BYTE>(textLength >> 8));
    } else {
        // One escape byte, then the 16-bit field filled with 0xFFFF, which sends ParseRecord on to
        // the 32-bit length.
        record.insert(record.end(), {0xFF, 0xFF, 0xFF});
        for (int i = 0; i < 4; ++i) record.push_back(static_cast<BYTE>(textLength >> (8 * i)));
    }
    // An empty text may come with a null pointer, which is then not touched.
    if (textLength) record.insert(record.end(), text, text + textLength);

    const SMakerLibrary& lib = GetMakerLibrary();
    if (!lib.encode || !lib.encodedSize) return CStringA();
    const int size = lib.encodedSize(static_cast<int>(record.size()));
    if (size <= 0) return CStringA();
    std::vector<char> printable(static_cast<std::size_t>(size), '\0');
    if (lib.encode(record.data(), static_cast<int>(record.size()), printable.data(), size) <= 0) return CStringA();
    std::string enciphered;
    if (!MakerEncipher(printable.data(), key, enciphered)) return CStringA();
    return CStringA(enciphered.c_str());
}
