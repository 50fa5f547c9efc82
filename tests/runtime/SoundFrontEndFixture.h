#pragma once

// A sound front end on the offline mixer, in a private working folder whose sound folder the
// test fills: the fixture of the sound system's tests.

#include "support/VynFolderFixture.h"
#include "formats/NarcWriter.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/Scene.h"
#include "runtime/MatchSceneKind.h"
#include "runtime/SoundSystemXAudio2.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class SoundFrontEndFixture : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        audioSetOfflineMode(true);
        currentSceneId = SceneId::MainMenu;
        matchSceneKindSet(-1);
        soundVoicesMuted = false;
        std::memset(soundStreamChannels, 0, sizeof soundStreamChannels);
    }

    void TearDown() override
    {
        stopSoundSystem();
        audioSetOfflineMode(false);
        currentSceneId = SceneId::Logo;
        matchSceneKindSet(-1);
        VynFolderFixture::TearDown();
    }

    // Write a file into the sound folder ("gameAsset/sound/" + relative).
    void writeSound(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path path = std::filesystem::path(root_.folder()) / "gameAsset/sound" / relative;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(Formats::writeFileBytesMakingFolders(path.string(), bytes));
    }

    // Make and start the global sound system on whatever the sound folder holds.
    void startSoundSystem()
    {
        soundSystem = new SoundSystemXAudio2();
        soundSystem->init();
    }

    void stopSoundSystem()
    {
        if (!soundSystem) return;
        soundSystem->term();
        delete soundSystem;
        soundSystem = nullptr;
    }

    std::vector<float> render(uint32_t frames)
    {
        std::vector<float> out(frames * 2);
        audioMixRender(out.data(), frames);
        return out;
    }

    TempAssetRoot root_;
};
