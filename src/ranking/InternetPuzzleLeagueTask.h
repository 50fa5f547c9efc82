#pragma once

// Menu screen 12, the league screen: the player window (the profile's character and icon, and
// fixed placeholder texts where no league data reaches this cabinet), a message window and
// three buttons: search (the league matching wait, screen 17), ranking (the rate ranking,
// screen 26) and setting (the league rule popup). It sets the league rule globals from the
// profile when it is built and keeps the ranking manager's list buffer for the rate ranking.

#include <cstdint>
#include <initializer_list>

#include "graphic/Flitmark/Handle.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/InternetMyIconListener.h"
#include "runtime/TaskBase.h"

class InternetMyIconTask;
class MessageManager;
class NetworkRankingManager;
class SystemTextControl;

class InternetPuzzleLeagueTask : public CommonPopupOwnerMenuTask, public InternetMyIconListener {
public:
    enum Button : int32_t { kButtonSearch = 0, kButtonRanking = 1, kButtonSetting = 2, kButtons = 3 };
    enum PopupIndex : int32_t { kPopupRule = 0, kPopupNotice = 1, kPopupCount = 2 };
    // Press values: 0 in ended, 1 out ended, 2 a button's press ended, 3 a button's light
    // ended, 6 the league badge came in.
    enum Press : uint8_t { kPressIn = 0, kPressOut = 1, kPressDecide = 2, kPressCursor = 3, kPressBadge = 6 };
    enum Text : int32_t { kTextDanni = 0, kTextReito, kTextSyusinti, kTextSyozoku, kTextTiiki, kTextZenkoku, kTexts };
    static constexpr uint32_t kNoticeBit = 1u << 5;
    static constexpr int32_t kScreenLeagueWait = 17;
    static constexpr int32_t kScreenRateRanking = 26;
    static constexpr int32_t kScreenBack = 31;
    // The list buffer the rate ranking reads: four ranking lists, marked by ready word 1.
    static constexpr int32_t kRankingLists = 4;
    static constexpr int32_t kRankingReadyWord = 1;

    explicit InternetPuzzleLeagueTask(TaskBase* parent);
    ~InternetPuzzleLeagueTask() override;

    void update() override;
    bool onCursorMoved(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    void onIconPartLoaded(int32_t slot, int32_t part, ResTex* texture) override;

    // The layers come in (or go out) with the button `at` lit.
    void playScreenInOut(bool in, int32_t at);
    // The player window's character, texts and name, and the message.
    void fillPlayerWindow();

    // The button layer names, in button order.
    static const char* buttonLayer(int32_t button);

    // Give the manager a fresh zero-filled buffer of kRankingLists lists marked with
    // kRankingReadyWord, unless it already holds one; a request still writing into the old
    // buffer is withdrawn first.
    static void takeRankingBuffer(NetworkRankingManager* manager);
    // Free the manager's buffer and clear its ready word, withdrawing a request that writes
    // into it.
    static void releaseRankingBuffer(NetworkRankingManager* manager);

    int32_t buttonCursor = kButtonSearch;  // -1 after back
    int32_t inOut = -1;                    // 0 in, 1 out, -1 at rest
    int32_t nextScreen = kScreenBack;
    InternetMyIconTask* iconTask = nullptr;  // a child task
    MessageManager* texts[kTexts] = {};      // child tasks
    float textOffsets[kTexts][2] = {};
    SystemTextControl* nameText = nullptr;
    MessageManager* messageText = nullptr;   // a child task
    float messageOffset[2] = {};
    int32_t iconTextures[3] = {-1, -1, -1};

private:
    void playButton(int32_t button, const char* animation);
    bool buttonIsOneOf(int32_t button, std::initializer_list<const char*> names) const;
    void settleButtons();
    void clearTexts();
    void enableInput(bool on);
    Flitmark::LayerHandle playerWindow() const;
    bool layerEnded(const char* layerName) const;

    TaskHandle textTasks_[kTexts];
    TaskHandle messageTask_;
    TaskHandle iconTask_;
};
