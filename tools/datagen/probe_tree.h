// The machine a system probe reads in tests: a small tree of the files the
// Linux probe reads below its root (os-release, the kernel release, the
// memory, the mounts, the network and block devices and the model), and
// the fuzz inputs that give each of those files other contents.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "datagen.h"

namespace datagen {

// The probed files, by the index a fuzz input names them with.
const std::vector<const char*>& ProbeFilePaths();

// The fixture machine: "Ryo Linux 1 (test)" on kernel "6.1.0-ryo-test";
// 8 GiB of memory with 3 GiB available; drives "/" (fixed), "/media/stick"
// (removable), "/net" (remote), "/media/cd" (CD-ROM) and "/tmp" (RAM disk)
// besides the kernel's own mounts; two ethernet cards (eth0 on e1000e
// version 3.2.6-k, eth1 on r8169), a wireless card (wlan0) and the loopback;
// two CD drives both named "RYO DVD-RW DRIVE" and the model "Ryo Test
// Machine" by "Ryo Makers".
bool WriteProbeFixtureTree(const std::filesystem::path& root, std::string& error);

// A fuzz input: records of (file index byte, 16-bit little-endian length,
// contents).
Bytes ProbeFuzzInput(const std::vector<std::pair<int, std::string>>& files);

// The seeds of the probe's fuzz target: the fixture machine and a few
// damaged files, in folder/systemprobe.
bool WriteProbeSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
