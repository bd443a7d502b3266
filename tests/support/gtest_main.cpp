#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "backend/backend.h"

namespace {

// Named mutexes live as lock files in the runtime folder. Each test program
// gets a runtime folder of its own, so test programs that ctest runs side by
// side never see each other's single-instance mutex. Child processes that a
// test starts inherit the folder and so do share the test's names.
struct RuntimeFolder {
    std::filesystem::path path;
    RuntimeFolder()
    {
        path = std::filesystem::temp_directory_path() / ("ryo-run-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Every test starts on a fresh null backend, whatever an earlier test of the
// program installed or changed.
class FreshBackend : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { platform::InstallBackend(platform::Backend::Null()); }
};

}  // namespace

int main(int argc, char** argv)
{
    RuntimeFolder runtime;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshBackend);
    return RUN_ALL_TESTS();
}
