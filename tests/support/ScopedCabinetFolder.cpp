#include "ScopedCabinetFolder.h"

#include "platform/MessagePump.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/Scene.h"

#include <cstdlib>
#include <ftw.h>
#include <stdexcept>

ScopedCabinetFolder::ScopedCabinetFolder()
{
    // The sound system opens the audio device: the silent one here.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char pattern[] = "/tmp/tumbalo-cabinet-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    folder_ = std::string(pattern) + "/";
    // The player's save writer keeps the path of the folder it was made in: one left by an
    // earlier test would store into that test's folder, which is gone.
    PlayerSaveFile::shutdown();
    VynTest::reset(folder_.c_str());
    platformClearQuit();
    sceneSwitchEnabled = false;
    currentSceneId = kSceneNone;
}

ScopedCabinetFolder::~ScopedCabinetFolder()
{
    platformClearQuit();
    // What the writer still holds is stored in this folder, and no later test finds it.
    PlayerSaveFile::shutdown();
    vynShutdown();
    nftw(folder_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
         FTW_DEPTH | FTW_PHYS);
    sceneSwitchEnabled = false;
    currentSceneId = kSceneNone;
    quitRequested = false;
}
