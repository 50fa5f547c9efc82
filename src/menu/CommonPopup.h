#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class FlitmarkScenePlayer;
class MessageManager;
class PopupController;
class ResFlitmarkProject;
class TaskBase;
struct TaskHandle;

// The second base of the popups the common factory builds: the network popup message the
// popup shows, and the layout the factory handed it (project and player), which the popup
// deletes when it goes. Also the text helpers those popups share.
class CommonPopup {
public:
    static constexpr const char* kTextTable = "vost/text/network/networkpopJapanese.mtx";
    static constexpr const char* kTextFont = "vost/text/network/network_F0Japanese.narc";

    CommonPopup() = default;
    // Deletes the layout player and the project it was handed.
    ~CommonPopup();
    CommonPopup(const CommonPopup&) = delete;
    CommonPopup& operator=(const CommonPopup&) = delete;

    // Take over the factory's project and the popup's player. The popup's base must not
    // delete the player as well: it is cleared there when this part lets it go.
    void adopt(PopupController* base, ResFlitmarkProject* resource);
    // Let the layout go before the popup's base does: clears the base's player pointer.
    void releaseLayout(PopupController* base);
    // Map a message code to the text's (row, index); unmapped codes leave (0, 0).
    void mapMessage(int32_t code);

    int32_t textRow = 0;
    int32_t textIndex = 0;
    ResFlitmarkProject* project = nullptr;        // owned
    FlitmarkScenePlayer* layoutPlayer = nullptr;  // owned; the base's scene player
};

// The (row, index) of a message code in the network popup text table; nothing is written
// for a code without a text.
void popupMapNetworkMessage(int32_t code, int32_t* row, int32_t* index);

// The popup text: a message manager under the owner, priority 1, drawn on layer 1 over the
// popup window (whose player is on layer 19), with the network popup font.
MessageManager* popupTextCreate(TaskBase* owner);
// Kill the text's task through its weak handle (nothing when it has died with its owner
// already: a killed task empties the handle).
void popupTextDestroy(TaskHandle& text);
void popupTextShow(MessageManager* text, bool visible);
// Drop the current message and reset the writer.
void popupTextClear(MessageManager* text);
// Load the network popup table into the text.
void popupTextAttachTable(MessageManager* text);
// Put a message centred on the cast: the cast's size is measured on the first placement and
// the offset (-w/2, +h/2) kept in the popup. The cast handle is released.
void popupTextPutCentred(PopupController* popup, MessageManager* text, Flitmark::CastHandle& cast, int32_t row,
                         int32_t index);
// Put string `index` of the system text table wrapped in the cast (released).
void popupTextPutSystem(MessageManager* text, Flitmark::CastHandle& cast, int32_t index);
