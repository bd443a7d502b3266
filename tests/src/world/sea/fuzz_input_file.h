// The shoal fuzz targets read files: each input goes to a file of this
// process, removed again when the input is done.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

class FuzzInputFile {
public:
    FuzzInputFile(const char* tag, const std::uint8_t* data, std::size_t size)
        : m_path(std::string("/tmp/ryo_") + tag + "_" + std::to_string(getpid()) + ".bin")
    {
        if (FILE* f = std::fopen(m_path.c_str(), "wb")) {
            m_ok = std::fwrite(data, 1, size, f) == size;
            m_ok = std::fclose(f) == 0 && m_ok;
        }
    }
    ~FuzzInputFile() { std::remove(m_path.c_str()); }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    bool IsReady() const { return m_ok; }
    const char* GetPath() const { return m_path.c_str(); }

private:
    std::string m_path;
    bool m_ok = false;
};
