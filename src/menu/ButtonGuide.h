#pragma once

#include <cstdint>

#include "menu/LayoutHolder.h"
#include "menu/SystemTextControl.h"
#include "runtime/TaskBase.h"

class CommonButtonDelegateProtocol;
class PlayerChangeTask;
class ResDatPrefetch;

// The bar along the bottom of the out-of-game screens ("common/button.narc"): which buttons
// do what (one caption animation per screen mode), four controller panels, the signed-in
// player's name in the first panel, a white box behind the bar and a change button. Not a
// task: a layout holder drawn on layer 110 with state of its own, owned by the sequencer
// or by a screen that runs on its own.
class ButtonGuide : public LayoutHolder {
public:
    static constexpr uint8_t kCaptionCount = 38;  // ids 0-37; 38 and above: none
    static constexpr uint8_t kCaptionHidden = 27;  // the "menu" layer is hidden
    static constexpr uint8_t kNoDelegate = 255;
    static constexpr int kPanels = 4;
    static constexpr int kNameUnits = 18;  // at most 17 characters and a terminator

    // The animation of a caption id on the layer "menu"; null for 27 and ids of 38 and above.
    static const char* captionAnimation(uint8_t id);

    // A bar in allocator memory with the first caption and the panels in their "off" pose;
    // null when out of memory. The bar builds nothing when its archive does not open.
    static ButtonGuide* create(TaskBase* owner, uint8_t hidePanels);
    // Drop the handles, the name and the press state, release the layout and free the bar.
    static void destroy(ButtonGuide* guide);
    // Queue the bar's layout and texture pack (unpacked, they are some 7 MB) to be read ahead
    // by a screen that builds a bar later.
    static void prefetch(ResDatPrefetch& reads);

    ButtonGuide(TaskBase* owner, uint8_t hidePanels);

    // Show a caption (nothing when it is already shown or id is 38 or above).
    void setGuide(uint8_t id);
    void setWhiteBoxVisible(uint8_t visible);
    // Hide (1) or show (0) the four panels and follow with the highlight, once per change.
    void setControllerPanelsHidden(uint8_t hidden);
    void hideControllerPanels();
    // Play "on" or "off" on each panel after the controller bits 1-4.
    void updateControllerPanels();
    // The name, the name panel and the active-user mark shown (1) or hidden (0).
    void setActiveUserHighlight(uint8_t on);
    // Put the signed-in player's name into the first panel, once per bar.
    void showUserName(TaskBase* owner);
    void hideChangeButton();
    // Mark the change task dismissed and hide the button; nothing without a change task.
    void dismissChangeButton();
    void setChangeTask(PlayerChangeTask* task);
    // Store a delegate mode; -1 drops the delegate and the press state. Answers the old mode.
    int32_t setDelegateMode(int32_t mode);
    // Drop the delegate when it is this one (a screen that dies leaves no pointer behind).
    void detachDelegate(const CommonButtonDelegateProtocol* which);
    // Once a frame by the owner: the player name follows its cast, and the caption's marks
    // the menu player's device.
    void update();
    // Show the caption with the marks of the device the menu player last played with: the
    // keyboard's keys or the pad's buttons (the two sheets name the same actions).
    void followInputDevice();

    uint8_t caption = kCaptionCount;
    uint8_t panelsHidden = 0;
    uint8_t pendingMaskMode = 0;
    uint8_t pendingMask = 0;
    uint8_t shownMask = 0;
    uint32_t pressCount = 0;  // the bar's press state; cleared with the delegate
    uint8_t delegateMode = kNoDelegate;
    CommonButtonDelegateProtocol* delegate = nullptr;
    uint8_t hasDelegate = 0;
    SystemTextControl userName;
    uint8_t userNameShown = 0;
    TaskHandle changeTask;
    TaskHandle ownerTask;
    char16_t userNameText[kNameUnits] = {};
    uint8_t keysShown = 2;  // 1 the keyboard's caption, 0 the pad's, 2 before the first choice

private:
    void setLayerHidden(const char* layerName, bool hidden);
    void setPanelCastHidden(const char* castName, bool hidden);
    // Play an animation on a layer unless it is the layer's current one.
    void playUnlessCurrent(const char* layerName, const char* animation, bool toEnd);
};

// Copy a name from outside into `out` (kNameUnits units): control codes 0xF800-0xF8FF
// dropped, at most 17 units, always terminated.
void buttonGuideCopyName(char16_t* out, const char16_t* name);
