// A generated data tree in a temporary folder that the data-file path table
// points at, for the world-map and shoal tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "data/datapath.h"
#include "datagen.h"
#include "test_support.h"
#include "world_map.h"

class WorldTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
    }
    // Replaces data file number with bytes.
    void Replace(unsigned number, const datagen::Bytes& bytes)
    {
        ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), GetDataFileRelativePath(number)), bytes));
    }
    std::string PathOf(unsigned number) const
    {
        return datagen::ClientPath(dir.path(), GetDataFileRelativePath(number)).string();
    }

    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder{dir.path()};
};
