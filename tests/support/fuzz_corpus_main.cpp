// Runs a fuzz target over every file of its seed corpus, so the corpus is a
// regression test of the ordinary suite: "ryo_fuzz_corpora <target> <folder>".
// Exits non-zero when the folder holds no file, so an empty corpus never
// passes unnoticed, and on a target name it does not know.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_corpus_table.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <fuzz target> <corpus folder>\n", argv[0]);
        return 2;
    }
    const FuzzCorpusTarget* target = nullptr;
    for (std::size_t i = 0; i < kFuzzCorpusTargetCount; ++i)
        if (std::strcmp(kFuzzCorpusTargets[i].name, argv[1]) == 0) target = &kFuzzCorpusTargets[i];
    if (!target) {
        std::fprintf(stderr, "%s: no fuzz target %s\n", argv[0], argv[1]);
        return 2;
    }
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[2])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream f(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        target->run(bytes.data(), bytes.size());
        ++count;
    }
    std::printf("%d corpus inputs of %s run\n", count, target->name);
    return count > 0 ? 0 : 1;
}
