/*
 * Each test gets a fresh temporary directory: SetUp creates it and points the platform library at
 * it, the helpers resolve file names against it, and TearDown deletes it.
 */
#pragma once

// A data folder of its own for every save-data test, with the platform library on it.

#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <string>
#include <vector>

class SaveDataFolderTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so this must be a writable array.
        char pattern[] = "/tmp/tumbalo-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // path() appends names directly, so the trailing slash is needed.
        dir_ = std::string(pattern) + "/";
        VynTest::reset(dir_.c_str());
    }
    void TearDown() override
    {
        VynTest::setWriteStageHook(nullptr);
        vynShutdown();
        // FTW_DEPTH visits contents before their directory, since remove() fails on a non-empty
        // one; FTW_PHYS keeps symbolic links from being followed.
        nftw(dir_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }

    std::string path(const std::string& name) const { return dir_ + name; }
    // A missing file yields an empty vector, just as an empty file does.
    std::vector<uint8_t> readFile(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    bool exists(const std::string& name) const
    {
        std::ifstream in(path(name));
        return in.good();
    }

    std::string dir_;
};
