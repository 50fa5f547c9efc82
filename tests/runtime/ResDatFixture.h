#pragma once

// An empty file system and record list over a temporary asset root, for the record tests.

#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class ResDatFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileSystemInit();
        resDatSystemInit();
    }
    void TearDown() override
    {
        resDatSystemTerm();
        fileSystemTerm();
    }
    // The first n bytes of a record's data (none when it has no data).
    static std::vector<uint8_t> dataOf(const ResDat* r, size_t n)
    {
        const uint8_t* p = r ? static_cast<const uint8_t*>(r->data) : nullptr;
        return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>{};
    }
    TempAssetRoot root;
};
