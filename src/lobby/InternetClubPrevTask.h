#pragma once

// Menu screen 15, the club pre-screen: the entrance of the club area. The player chooses the
// club's rule family (classic or Blaze) on the rule select layout, may open a hint on the
// chosen family, and goes on to the club room list (screen 13) or back. The choice stays in
// clubRuleFamily; the first visit shows the club's one-time notice.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/InternetTopMenuMemory.h"

class MessageManager;

class InternetClubPrevTask : public CommonPopupOwnerMenuTask {
public:
    enum Rule : int32_t { kRuleClassic = 0, kRuleBlaze = 1 };
    enum Leave : int32_t { kLeaveNone = 0, kLeaveBack = 1, kLeaveDecided = 2 };
    // Press values: 0 in ended, 1 out ended, 2 decide ended, 3 cursor light ended, 4 hint
    // in ended, 5 hint out ended.
    enum Press : uint8_t { kPressIn = 0, kPressOut = 1, kPressDecide = 2, kPressCursor = 3, kPressHintIn = 4,
                           kPressHintOut = 5 };
    static constexpr uint32_t kClubNoticeBit = 1u << 6;
    static constexpr int32_t kScreenClubRoomList = 13;
    static constexpr int32_t kSeRefused = 33;

    InternetClubPrevTask(TaskBase* parent, MessageManager* const* managers);
    ~InternetClubPrevTask() override;

    void update() override;
    bool onCursorMoved(int32_t newCursor) override;
    void onButton(int32_t kind, int32_t cursorIndex) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    void playPanels(bool in, int32_t rule);
    void showLogo(const char* animation, int32_t rule);
    void showHint(bool open, int32_t rule);
    void showHintMessage(bool show);

    int32_t ruleCursor = kRuleClassic;
    int32_t leaveReason = kLeaveNone;
    int32_t transition = -1;  // 0 in, 1 out, -1 none
    uint8_t hintOpen = 0;
    uint8_t hintAnimating = 0;
    MessageManager* descriptionText = nullptr;  // child tasks
    MessageManager* hintText = nullptr;
    Flitmark::CastHandle descriptionCast;
    Flitmark::CastHandle hintCast;
    float descriptionOffset[2] = {};
    float hintOffset[2] = {};

private:
    void showDescription();
    void clearText(MessageManager* manager);
    // Pose a layer with an animation and let it keep playing its own.
    void pose(const char* layerName, const char* animation);
    void playLayer(const char* layerName, const char* animation);
    bool layerEnded(const char* layerName) const;
};
