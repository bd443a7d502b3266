// Gives each file the system probe reads arbitrary contents: every answer
// stays within the report's sizes and nothing reads out of bounds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "probe_tree.h"
#include "win32/systemprobe.h"

namespace {

// The probed machine's folder, on a memory file system where there is one.
// Each input makes it hold exactly the input's files and the folders they
// lie in, as a folder made afresh for it would: what the last input left
// and this one lacks is removed, and only the files whose contents differ
// are written. A run's inputs mostly share their files, so most of them
// cost no call at all.
class Tree {
public:
    Tree()
    {
        struct stat st;
        const char* folder = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
        root_ = std::string(folder) + "/ryo-probe-fuzz-" + std::to_string(::getpid());
        ::mkdir(root_.c_str(), 0700);
        files_.resize(datagen::ProbeFilePaths().size());
    }
    ~Tree()
    {
        Make(std::vector<std::optional<std::string>>(files_.size()));
        ::rmdir(root_.c_str());
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const std::string& root() const { return root_; }

    // wanted: by file index, the contents, or nothing for a file not there.
    void Make(const std::vector<std::optional<std::string>>& wanted)
    {
        const auto& paths = datagen::ProbeFilePaths();
        std::set<std::string> folders;  // below the root, a folder before the ones in it
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (!wanted[i]) continue;
            const std::string path = paths[i];
            for (std::size_t slash = 0; (slash = path.find('/', slash)) != std::string::npos; ++slash)
                folders.insert(path.substr(0, slash));
        }
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (files_[i] && !wanted[i]) {
                if (::unlink((root_ + "/" + paths[i]).c_str()) != 0) std::abort();
                files_[i].reset();
            }
        }
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it)
            if (!folders.count(*it) && ::rmdir((root_ + "/" + *it).c_str()) != 0) std::abort();
        for (const std::string& folder : folders)
            if (!folders_.count(folder) && ::mkdir((root_ + "/" + folder).c_str(), 0700) != 0) std::abort();
        folders_ = std::move(folders);
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (wanted[i] && wanted[i] != files_[i]) {
                Write(root_ + "/" + paths[i], *wanted[i]);
                files_[i] = wanted[i];
            }
        }
    }

private:
    static void Write(const std::string& file, const std::string& text)
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) std::abort();
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }

    std::string root_;
    std::vector<std::optional<std::string>> files_;  // what the folder holds now, by file index
    std::set<std::string> folders_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Tree tree;
    // The files the input gives, the last of a file given twice winning.
    std::vector<std::optional<std::string>> files(datagen::ProbeFilePaths().size());
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::size_t index = data[at];
        const std::size_t length = std::size_t(data[at + 1]) | (std::size_t(data[at + 2]) << 8);
        at += 3;
        const std::size_t count = length < size - at ? length : size - at;
        if (index < files.size()) files[index].emplace(reinterpret_cast<const char*>(data + at), count);
        at += count;
    }
    tree.Make(files);

    const auto probe = MakeLinuxSystemProbe(tree.root());
    std::string name, version;
    probe->GetOperatingSystem(name, version);
    if (name.size() > systemprobe::kStringLimit || version.size() > systemprobe::kStringLimit) std::abort();
    ULONGLONG total = 0, available = 0;
    probe->GetMemory(total, available);
    std::size_t roots = 0;
    for (const SProbeDrive& drive : probe->GetDrives()) {
        roots += drive.root.size() + 1;
        if (drive.type > PROBE_DRIVE_RAMDISK) std::abort();
    }
    if (roots > 128) std::abort();
    for (const SProbeNetworkCard& card : probe->GetNetworkCards())
        if (card.description.size() > systemprobe::kDeviceLimit || card.service.size() > systemprobe::kDeviceLimit ||
            card.version.size() > systemprobe::kDeviceLimit)
            std::abort();
    for (const std::string& drive : probe->GetCdDrives())
        if (drive.size() > systemprobe::kDeviceLimit) std::abort();
    std::string product, maker;
    probe->GetSystemModel(product, maker);
    if (product.size() > systemprobe::kStringLimit || maker.size() > systemprobe::kStringLimit) std::abort();
    return 0;
}
