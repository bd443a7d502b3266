// Fuzz target of the mail box file reader: arbitrary bytes as a box file.
// Loading it, saving the box and loading it again gives the same messages.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/model/mailstore.h"

namespace {

bool SameFields(const CMailMessage& a, const CMailMessage& b)
{
    CMailMessage other(b);
    other.m_nLocalId = a.m_nLocalId;
    return a.IsEqual(other) != FALSE;
}

std::vector<CMailMessage> Snapshot(const CMailBox& box)
{
    std::vector<CMailMessage> out;
    for (int i = 0; i < box.GetCount(); ++i) out.push_back(*box.GetAt(i));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ryo_mailbox_fuzz_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const CString name(path.string().c_str());
    std::vector<CMailMessage> first;
    {
        CMailBox box;
        if (!box.Load(name)) __builtin_trap();
        first = Snapshot(box);
        box.Save();
    }
    CMailBox again;
    if (!again.Load(name)) __builtin_trap();
    const std::vector<CMailMessage> second = Snapshot(again);
    again.Clear();
    std::filesystem::remove(path);
    if (first.size() != second.size()) __builtin_trap();
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (!SameFields(first[i], second[i])) __builtin_trap();
        if (first[i].m_strSubject.GetLength() > CMailMessage::SUBJECT_CHARS) __builtin_trap();
        if (first[i].m_strBody.GetLength() > CMailMessage::BODY_CHARS) __builtin_trap();
    }
    return 0;
}
