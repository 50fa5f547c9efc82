#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class FlitmarkPrjScene;

// The end of a paid play (scene 26): networking stops, the card player's save data and the
// play's statistics go to the online service, the game-over layout shows, the platform books
// the end of the play, the backup records are saved, the cabinet properties are sent and the
// play record is cleared before the title returns.
class clGameOver : public TaskBase {
public:
    enum State : int32_t {
        kUpload = 0,      // stop networking, queue the uploads
        kFadeIn = 1,
        kShow = 2,        // wait for networking to stop, then for the layout or decide
        kFadeOut = 3,     // to white
        kEndPlay = 4,     // the platform's end of play, the backup records
        kLeave = 5,       // cabinet properties, play record cleared, title
    };
    static constexpr int32_t kMusic = 46;
    // Frames the scene waits for networking to stop before it goes on all the same.
    static constexpr int32_t kStopWaitFrames = 600;

    // The scene factory of scene 26.
    static TaskBase* create(TaskBase* parent);

    explicit clGameOver(TaskBase* parent);
    ~clGameOver() override;
    void update() override;

    int32_t state() const { return state_; }
    FlitmarkPrjScene* layout() const { return layout_; }

private:
    // The layout, the guest's hidden card mark and the music.
    void load();
    void queueUploads();
    bool layoutEnded() const;

    int32_t state_ = kUpload;
    int32_t stopWait_ = 0;
    FlitmarkPrjScene* layout_ = nullptr;
};
