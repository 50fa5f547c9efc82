#include "MatchFixture.h"

#include "runtime/SoundSystemXAudio2.h"

#include <cstring>

namespace match_sound_front_end_test {

namespace {

// The manager's fades against the game's sound front end (a sound system without an audio
// device or files: the stream channel records still carry the fades and pauses).
class MatchSoundFrontEnd : public ManagerFixture {
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        Nubi::setMatchSound(nullptr);
        std::memset(soundStreamChannels, 0, sizeof soundStreamChannels);
        soundSystem = new SoundSystemXAudio2();
    }
    void TearDown() override
    {
        delete soundSystem;
        soundSystem = nullptr;
        std::memset(soundStreamChannels, 0, sizeof soundStreamChannels);
        ManagerFixture::TearDown();
    }
};

TEST_F(MatchSoundFrontEnd, AFadeOutPausesTheChannelWhenItsCountdownEnds)
{
    build(2);
    manager->start();
    manager->update();
    ASSERT_EQ(manager->getCurrentTrack(), 0);
    manager->musicFadeOut(20);
    EXPECT_EQ(soundStreamChannels[0].fadeOutFrames, 20);
    EXPECT_EQ(soundStreamChannels[0].paused, 0);
    for (int i = 0; i < 19; ++i) manager->update();
    EXPECT_EQ(soundStreamChannels[0].paused, 0);
    manager->update();
    EXPECT_EQ(soundStreamChannels[0].paused, 1);
    EXPECT_EQ(soundStreamChannels[0].fadeOutFrames, 0);
    manager->musicFadeIn(10);
    EXPECT_EQ(soundStreamChannels[0].paused, 0) << "the paused channel fades back in";
    manager->musicFadeOut(5);
    manager->musicStop();
    EXPECT_EQ(soundStreamChannels[0].paused, 0);
    EXPECT_EQ(soundStreamChannels[0].fadeOutFrames, 0) << "stopping releases the channel";
}

TEST_F(MatchSoundFrontEnd, ASilentVoiceChannelIsNotBusy)
{
    build(2);
    Nubi::FrontEndMatchSound frontEnd;
    for (int c = -1; c < 5; ++c) EXPECT_FALSE(frontEnd.isVoiceBusy(c));
    manager->queueVoice(0, 32);
    manager->queueVoice(1, 33);
    manager->update();  // the first voice is asked for; nothing plays without banks
    manager->update();  // its channel is silent, so the queue moves on
    manager->update();
    EXPECT_EQ(manager->getVoiceQueueCount(), 0);
}

} // namespace

} // namespace match_sound_front_end_test
