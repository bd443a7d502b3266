// Fuzz target of the mail box file reader: arbitrary bytes as a box file.
// Loading it, saving the box and loading it again gives the same messages.
// The box reads a file by its path: one path for the whole run, on a memory
// file system where there is one, written anew for each input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_quarantine.h"
#include "game/model/mailstore.h"
#include "data/datacontext.h"
#include "owned_contexts.h"

// An input takes two streams of the C library (4 KB each) and a string or
// two per line; under the default quarantine of 256 MB every one is cold
// memory, often a fresh page. 16 MB holds what hundreds of inputs free.
RYO_FUZZ_QUARANTINE_MB(16)

namespace {

// Every field the same; the reread message's local id, which is its own, is
// set to the first one's for the comparison.
bool SameFields(const CMailMessage& a, CMailMessage& reread)
{
    reread.m_nLocalId = a.m_nLocalId;
    return a.IsEqual(reread) != FALSE;
}

std::vector<CMailMessage> Snapshot(const CMailBox& box)
{
    std::vector<CMailMessage> out;
    out.reserve(static_cast<std::size_t>(box.GetCount()));
    for (int i = 0; i < box.GetCount(); ++i) out.push_back(*box.GetAt(i));
    return out;
}

// The box file of this run, removed at the end. The box replaces the file
// when it saves (a new file renamed over the old one), so each input is
// written to the file the path names now.
struct BoxFile {
    std::string path;
    BoxFile()
    {
        struct stat st;
        const std::string folder = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        path = folder + "/ryo-mailbox-fuzz-" + std::to_string(::getpid()) + ".txt";
    }
    ~BoxFile()
    {
        std::remove(path.c_str());
        std::remove((path + ".tmp").c_str());
    }
    BoxFile(const BoxFile&) = delete;
    BoxFile& operator=(const BoxFile&) = delete;
    void Write(const std::uint8_t* data, std::size_t size) const
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) __builtin_trap();
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) __builtin_trap();
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
};

// Without TZ the C library looks at /etc/localtime again on every date the
// box converts (a file system call each); the same zone named in TZ is read
// once. A TZ already set stays as it is.
bool NameTheLocalZone() { return ::setenv("TZ", ":/etc/localtime", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, CMailLocalIds> contexts;  // fresh for every input
    [[maybe_unused]] static const bool zoneNamed = NameTheLocalZone();
    static const BoxFile file;
    static const CString name(file.path.c_str());
    file.Write(data, size);
    std::vector<CMailMessage> first;
    {
        CMailBox box;
        if (!box.Load(name)) __builtin_trap();
        first = Snapshot(box);
        if (!box.Save()) __builtin_trap();
    }
    // The reread box is compared where it stands, without a copy.
    CMailBox again;
    if (!again.Load(name)) __builtin_trap();
    if (first.size() != static_cast<std::size_t>(again.GetCount())) __builtin_trap();
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (!SameFields(first[i], *again.GetAt(static_cast<int>(i)))) __builtin_trap();
        if (first[i].m_strSubject.GetLength() > CMailMessage::SUBJECT_CHARS) __builtin_trap();
        if (first[i].m_strBody.GetLength() > CMailMessage::BODY_CHARS) __builtin_trap();
    }
    again.Clear();
    return 0;
}
