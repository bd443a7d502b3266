// The "SHADER" resources of the game's resource library, as the build
// writes them (ryo_shaderasm over src/app/services/shaders): byte-code ids
// assembled at build time, run-time ids as their texts (not terminated).
#pragma once

#include <cstddef>

struct SShaderResource {
    unsigned id;
    const unsigned char* bytes;
    std::size_t size;
};

// The table and its length.
const SShaderResource* GetShaderResources(std::size_t* count);
