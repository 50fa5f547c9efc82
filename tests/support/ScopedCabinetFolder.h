#pragma once

#include <string>

// A fresh platform library on a data folder of its own for tests that run the game's
// start-up: the silent audio driver, no quit pending, the scene switcher off, and the
// player's save writer made afresh for it. The folder, the writer and the platform library
// go when the object does.
class ScopedCabinetFolder {
public:
    ScopedCabinetFolder();
    ~ScopedCabinetFolder();
    ScopedCabinetFolder(const ScopedCabinetFolder&) = delete;
    ScopedCabinetFolder& operator=(const ScopedCabinetFolder&) = delete;

    // The data folder, with a trailing '/'.
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};
