/*
 * Builds mail box texts as literal bytes and writes one file for each, so a reader meets both
 * well-formed blocks and the odd ones it has to cope with.
 */
#include "mail_boxes.h"

#include "datagen.h"

namespace datagen {

std::vector<std::pair<std::string, std::string>> SampleMailBoxFiles()
{
    // In escapes.txt the first body holds written-out escapes and ends in a single backslash just
    // before its line end, while the second holds a real carriage return inside a line. The bytes
    // above 0x7F in code_page.txt are single code-page bytes, not UTF-8. unix_lines.txt also
    // starts with two empty lines.
    return {
        {"marks.txt",
         "2023/11/14 22:13:20 R\r\nAnn\r\nHello\r\nHow are you?\r\n\r\n"
         "2023/11/14 22:13:21 S\r\nBob, Cy\r\nCargo\r\nTen crates\r\n\r\n"
         "2023/11/14 22:13:22\r\nDee\r\nRead\r\nDone\r\n\r\n"
         "2023/11/14 22:13:23 r\r\nEd\r\nlower\r\ncase r\r\n\r\n"
         "2023/11/14 22:13:24 s\r\nFay\r\nlower\r\ncase s\r\n\r\n"},
        {"names.txt", "2023/11/14 22:13:20\r\nAnn Lee,,Bob , Cy\r\nMany\r\nnames\r\n\r\n"},
        {"escapes.txt",
         "2023/11/14 22:13:20\r\nAnn\r\na\\\\b\\q\r\nx\\r\\ny\\rz\\nw\\\r\n\r\n"
         "2023/11/14 22:13:21\r\nAnn\r\nraw\r\nlone\rcarriage return\r\n\r\n"},
        {"long_fields.txt",
         "2023/11/14 22:13:20\r\nAnn\r\nabcdefghijklmnopqrstuvwxyz\r\n" + std::string(300, 'b') + "\r\n\r\n"},
        {"no_addressee.txt",
         "2023/11/14 22:13:20\r\n\r\n2023/11/14 22:13:21\r\nBob\r\nnext\r\nreads\r\n\r\n"
         "2023/11/14 22:13:22\r\n , ,\r\nonly\r\nseparators\r\n\r\n"},
        {"extra_lines.txt",
         "2023/11/14 22:13:20\r\nAnn\r\ns\r\nb\r\nmore\r\nand more\r\n\r\n2023/11/14 "
         "22:13:21\r\nBob\r\nt\r\nc\r\n\r\n"},
        {"bad_dates.txt",
         "yesterday R\r\nAnn\r\ns\r\nb\r\n\r\n----/--/-- --:--:-- S\r\nBob\r\nt\r\nc\r\n\r\n"
         "2023/13/40 25:61:61\r\nCy\r\nu\r\nd\r\n\r\n1800/01/01 00:00:00\r\nDee\r\nv\r\ne\r\n\r\n"},
        {"code_page.txt", "2023/11/14 22:13:20\r\nRen\xE9\r\ncaf\xE9\r\n\xC0 bient\xF4t\r\n\r\n"},
        {"unix_lines.txt", "\n\n2023/11/14 22:13:20 R\nAnn\ns\nb\n\n2023/11/14 22:13:21\nBob\nt\nc"},
        {"empty.txt", ""},
    };
}

bool WriteMailBoxSeeds(const std::filesystem::path& folder, std::string& error)
{
    for (const auto& [name, text] : SampleMailBoxFiles()) {
        const std::filesystem::path path = folder / "mailbox" / name;
        // The text is copied byte for byte, so its mixed line ends must reach the disk unchanged.
        // The first failure ends the loop and leaves the files already written.
        if (!WriteFileBytes(path, Bytes(text.begin(), text.end()))) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace datagen
