#pragma once

#include "menu/OutgameTask.h"

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// The title scene (scene 3): the title music, the title layout over a stage background with
// the version text, and the system display's press-start prompt. A decision goes to the
// cabinet entry (scene 25); after 1110 idle frames the demo (scene 4) follows.
class TitleTask : public OutgameTask {
public:
    static constexpr int32_t kRows = 3;
    static constexpr int32_t kIdleFrames = 1109;  // the demo follows once the count exceeds it
    // A prompt or start sound that never ends does not hold the title longer than this.
    static constexpr int32_t kWaitLimit = 120;
    static constexpr int32_t kSeStart = 77;
    static constexpr int32_t kMusicTitle = 0;
    static constexpr char kVersion[] = "Ver.1.01";

    explicit TitleTask(TaskBase* parent);
    // Closes the archive, forgets the requested sound-effect groups, stops the music and
    // the voices, deletes the background; the base frees the rest.
    ~TitleTask() override;

    void update() override;
    // The row under the pointer + 7 (the cursor moves there); 0 for none. Hidden rows are
    // never hit.
    int32_t hitTestPointer(int16_t x, int16_t y) override;
    void onDecide(int32_t row) override;
    // The start sound has ended (or was never played, or played too long).
    bool canLeave() override;

    int32_t idleFrames = 0;
    const char* rowNames[kRows] = {};
    int32_t rowCount = 0;
    ResFlitmarkProject* backgroundProject = nullptr;
    FlitmarkScenePlayer* backgroundPlayer = nullptr;
    int32_t startSoundSerial = -1;
    uint8_t startRequested = 0;
    uint8_t decideEnabled = 0;
    int32_t promptWait = 0;
    int32_t soundWait = 0;

private:
    void startMusic();
    void loadBackground();
    void writeVersion();
    void setUpSoloMatch(int32_t rule);
};
