#pragma once

// A cabinet switched off while it writes a file: for each stage of the write before the
// rename, a forked child starts the platform library on the data folder, arms a kill at that
// stage of writing the named file and runs the work that leads to the write; the parent waits
// for the kill and then runs its check (the file on disk must be the old one, whole).

#include "platform/vyn/VynBackup.h"
#include "platform/vyn/VynTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

inline void killAtEachWriteStage(const std::string& dir, const char* fileName, const std::function<void()>& work,
                                 const std::function<void()>& check)
{
    static Vyn::WriteStage killAt;
    static const char* killFile;
    killFile = fileName;
    for (Vyn::WriteStage stage :
         {Vyn::WriteStage::TempOpened, Vyn::WriteStage::TempHalfWritten, Vyn::WriteStage::TempSynced}) {
        SCOPED_TRACE(static_cast<int>(stage));
        killAt = stage;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            VynTest::reset(dir.c_str());
            VynTest::setWriteStageHook([](Vyn::WriteStage at, const char* file) {
                if (at == killAt && std::strstr(file, killFile)) raise(SIGKILL);
            });
            work();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the write reached the stage";
        check();
    }
}

} // namespace support
