// The fuzz targets the corpus runner knows, by name.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzCorpusTarget {
    const char* name;
    int (*run)(const std::uint8_t* data, std::size_t size);
};

extern const FuzzCorpusTarget kFuzzCorpusTargets[];
extern const std::size_t kFuzzCorpusTargetCount;
