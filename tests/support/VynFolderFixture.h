#pragma once

// A fresh platform library on an empty data folder of its own for every test: the cabinet's
// backup records, settings and save data all live in that folder. The player's save writer
// keeps the path of the folder it was made in, so each test starts and ends without one.

#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/PlayerSaveFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

class VynFolderFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/tumbalo-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = std::string(pattern) + "/";
        PlayerSaveFile::shutdown();
        VynTest::reset(dir_.c_str());
    }

    void TearDown() override
    {
        VynTest::setWriteStageHook(nullptr);
        VynTest::useRealClock();
        PlayerSaveFile::shutdown();
        vynShutdown();
        nftw(dir_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }

    // Stop the library (storing what is pending) and start it again on the same folder,
    // as a power cycle of the cabinet would.
    void restart() { VynTest::reset(dir_.c_str()); }

    std::string path(const std::string& name) const { return dir_ + name; }

    std::vector<uint8_t> readFile(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void writeText(const std::string& name, const std::string& text) const
    {
        writeFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    bool exists(const std::string& name) const { return ::access(path(name).c_str(), F_OK) == 0; }

    // A settings file with `lines` and free play off unless they say otherwise.
    void useSettings(const std::string& lines)
    {
        writeText("cabinet_settings.txt", "free_play = 0\n" + lines);
        restart();
    }

    std::string dir_;
};
