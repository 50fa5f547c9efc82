#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>
#include <string>

#include "graphic/Flitmark/Handle.h"
#include "graphic/FlitmarkInOutAnim.h"
#include "match/ArcadeSystemDisplay.h"

class FlitmarkScenePlayer;
class MessageManager;
class ResFlitmarkProject;

// The cabinet's always-present overlay, drawn over every scene: the credits or free play,
// the network icon, a two-digit countdown that screens start at one of eleven anchors, the
// closing-time notice, the press-start prompt, the new-challenger banner, and in attract
// scenes the operator's matching group and a warning when matching or the online services
// are unavailable.
//
// Every operation but draw does nothing when the layout is missing.
class Vyn3SystemDisp : public TaskBase, public ArcadeSystemDisplay {
public:
    // Countdown anchors: 0 top left .. 8 bottom right (rows of three), 9 and 10 the two
    // window positions. Screens use 8 (menus, entry), 9 (entry, network error) and 10
    // (match continue).
    static constexpr int32_t kAnchorCount = 11;
    static constexpr int32_t kAnchorMenu = 8;
    static constexpr int32_t kAnchorWindow1 = 9;
    static constexpr int32_t kAnchorWindow2 = 10;
    static constexpr int32_t kMaxShownSeconds = 99;
    static constexpr uint8_t kDrawLayer = 0;
    // Characters of the closing and warning texts kept without growing.
    static constexpr size_t kTextReserve = 256;

    // A root task of group 0 over the two text boxes, which the caller keeps (either may be
    // null). Registers itself as the display (both pointers).
    Vyn3SystemDisp(MessageManager* closingBox, MessageManager* warningBox);
    ~Vyn3SystemDisp() override;

    void update() override;

    // Start or restart the countdown from `seconds` (shown as at most 99) at an anchor. A
    // countdown already shown at the same anchor restarts without its in animation. An
    // anchor outside 0-10 is refused.
    void startTimer(int32_t seconds, int32_t anchor) override;
    // Play the countdown's out animation; the layer hides when it has ended.
    void closeTimer() override;
    // Hide the countdown at once.
    void hideTimer();
    // While paused the countdown keeps the value it showed.
    void setTimerPaused(bool paused) override;
    // The countdown is shown and has reached 0.
    bool isTimeUp() const override;
    bool isTimerShown() const;
    int32_t shownSeconds() const { return shownSeconds_; }
    int32_t timerAnchor() const { return anchor_; }

    // Show (in, then loop) or close the press-start prompt; closing plays its press
    // animation when `animate`, else hides it at once. Showing it latches the online checks
    // of the offline warning.
    void showPressStart(bool show, bool animate);
    bool isPressStartShown() const override;
    void pressStartPressed() override;
    void hidePressStart() override { showPressStart(false, false); }
    bool pressStartLatched() const { return pressStartLatch_; }

    // Play the new-challenger banner in, loop it for `holdFrames` updates and play it out.
    void showNewChallenger(int32_t holdFrames) override;
    bool isNewChallengerShown() const override;

    // Draw the layout and the two text boxes directly (loading frames only; normal frames
    // draw them through the draw list).
    void draw();

    // For tests and the overlay's owners: the layout and its parts.
    FlitmarkScenePlayer* scenePlayer() const { return player_; }
    const FlitmarkInOutAnim& pressStart() const { return pressStart_; }
    const FlitmarkInOutAnim& newChallenger() const { return newChallenger_; }
    const Flitmark::LayerHandle& timerLayer() const { return timeLayer_; }
    bool hasCountdown() const override { return static_cast<bool>(timeLayer_); }
    const Flitmark::LayerHandle& closingLayer() const { return closingLayer_; }
    const Flitmark::LayerHandle& warningLayer() const { return warningLayer_; }
    const Flitmark::LayerHandle& matchGroupLayer() const { return matchGroupLayer_; }
    const std::u16string& closingText() const { return closingText_; }
    const std::u16string& warningText() const { return warningText_; }
    int32_t closingMinutesShown() const { return lastClosingMinutes_; }
    int32_t warningCodeShown() const { return lastWarningCode_; }
    int32_t networkIconPattern() const { return iconPattern_; }
    // Times the credit, closing and warning texts were rebuilt (they are rebuilt only on a
    // change).
    uint32_t creditTextBuilds() const { return creditBuilds_; }
    uint32_t closingTextBuilds() const { return closingBuilds_; }
    uint32_t warningTextBuilds() const { return warningBuilds_; }
    const char* creditText() const { return creditText_; }

private:
    void updateTimer(int64_t now);
    void updateCredit();
    void updateClosing(bool secondsKnown, uint32_t seconds);
    void updatePressCast(bool secondsKnown, uint32_t seconds);
    void updateAttract();
    // Show or hide an overlay text layer and its box (the box emptied either way).
    void switchTextLayer(const Flitmark::LayerHandle& layer, MessageManager* box, bool shown);
    // Point the box at a composed text, placed by the layer's "SystemFont01" cast.
    void pointBox(MessageManager* box, const Flitmark::LayerHandle& layer, const std::u16string& text);
    // Append message [0][entry] of the closing table.
    void appendEntry(std::u16string& text, int entry) const;

    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
    Flitmark::CastHandle iconCast_;
    Flitmark::CastHandle creditLabel_;
    Flitmark::CastHandle freePlayLabel_;
    Flitmark::CastHandle creditNumber_;
    Flitmark::LayerHandle timeLayer_;
    Flitmark::LayerHandle closingLayer_;
    Flitmark::LayerHandle warningLayer_;
    Flitmark::LayerHandle matchGroupLayer_;
    FlitmarkInOutAnim pressStart_;
    FlitmarkInOutAnim newChallenger_;
    MessageManager* closingBox_ = nullptr;
    MessageManager* warningBox_ = nullptr;
    // The message table both boxes read (the closing box's).
    const MessageManager* tableBox_ = nullptr;

    int32_t lastCredit_ = -1;
    int32_t lastRemain_ = -1;
    char creditText_[256] = {};

    int32_t shownSeconds_ = 0;
    int32_t startSeconds_ = 0;
    int64_t startClock_ = 0;
    bool started_ = false;  // a start clock of 0 is a real time, not "never started"
    int32_t anchor_ = -1;
    bool paused_ = false;
    int64_t pauseClock_ = 0;

    int32_t lastClosingMinutes_ = -1;
    int32_t lastWarningCode_ = -1;
    std::u16string closingText_;
    std::u16string warningText_;
    bool pressStartLatch_ = false;
    int32_t iconPattern_ = 0;

    uint32_t creditBuilds_ = 0;
    uint32_t closingBuilds_ = 0;
    uint32_t warningBuilds_ = 0;
};

// The display; null when none exists.
extern Vyn3SystemDisp* vyn3SystemDisp;
