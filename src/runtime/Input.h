#pragma once

#include <atomic>
#include <cstdint>

// The input service: once a frame the cabinet's switches (through the platform library)
// and any pad device become one record per player: the buttons held, newly pressed
// (trigger) and auto-repeated this frame, the same three words of the previous frame and
// an any-direction flag. Menus, the match's input sources and every screen read these
// records.
//
// The records are written by the frame loop's poll and read by the main thread. The loading
// thread polls too while the main thread is blocked in a file call it announced (the two
// pollers never run at once), but that poll leaves the records alone: the main thread may be
// in the middle of its frame's update, and a shift there took a press away from the tasks
// still to read it. What the loading thread finds newly pressed is handed to the frame loop's
// next poll instead, so every press reaches the main thread once.

namespace Input {

// Bits of the 16-bit button words.
enum InputButton : uint32_t {
    kButtonKey0 = 0x0001,
    kButtonKey1 = 0x0002,
    kButtonKey6 = 0x0004,
    kButtonKey7 = 0x0008,
    kButtonRight = 0x0010,
    kButtonLeft = 0x0020,
    kButtonUp = 0x0040,
    kButtonDown = 0x0080,
    kButtonKey5 = 0x0100,
    kButtonKey4 = 0x0200,
    kButtonKey2 = 0x0400,
    kButtonKey3 = 0x0800,
    kButtonPointer = 0x2000,  // the player's pointer record is active
    kButtonKey8 = 0x4000,
    kButtonDirections = 0x00F0,
};

constexpr int kPlayerCount = 4;
constexpr int kPointerCount = 1;
constexpr int kPadSlots = 4;
constexpr int kButtonMapSize = 9;
constexpr int kRepeatCounters = 24;
constexpr uint8_t kDefaultRepeatDelay = 12;
constexpr uint8_t kDefaultRepeatInterval = 4;

// One player's buttons of this frame and the last.
struct InputPlayerState {
    uint32_t held;
    uint32_t repeat;
    uint32_t trigger;  // held and not held last frame
    uint32_t prevHeld;
    uint32_t prevRepeat;
    uint32_t prevTrigger;
    uint8_t repeatDelay;     // frames from the first press to the second pulse
    uint8_t repeatInterval;  // frames between later pulses
    // Per bit 0-23: low 14 bits frames left, bit 14 set once in the interval phase.
    uint16_t repeatCounter[kRepeatCounters];
    uint32_t anyDirection;  // 1 when a direction bit is held
};

struct InputPointer {
    float x;
    float y;
    uint16_t active;
};

// The kind of device a player plays with, so that what the screens say of a button names
// the key or the pad button the player has under their hands.
enum class InputDevice : uint8_t { Keys, Pad };

// The player records and the pointer records the service polls into.
extern InputPlayerState inputPlayerStates[kPlayerCount];
// Each player's device, set by every poll: the device of the player's last press or stick
// move; before any, the pad when the player has a game controller, else the keys.
extern InputDevice inputPlayerDevices[kPlayerCount];
// A player's device; the keys when the number names no player. What a screen says of a
// button names it on the device of the player who presses it.
InputDevice playerDevice(int player);
// The device of the player whose input drives the menus (`menuInputPlayer`).
InputDevice menuPlayerDevice();
extern InputPointer inputPointers[kPointerCount];

// One reading of a pad: its buttons, first hat and stick as the device reports them.
struct PadReading {
    uint8_t buttons[32];  // non-zero: pressed
    uint32_t hat;         // hundredths of degrees clockwise from up; 0xFFFF low bits: centred
    int32_t x;
    int32_t y;
};

// A pad device the service reads itself: set-up attaches each player's pad from the
// platform library (PlayerPadDevice); tests may put their own in a slot.
class PadDevice {
public:
    virtual ~PadDevice() = default;
    // False when the device cannot be acquired now.
    virtual bool acquire() = 0;
    virtual bool needsPoll() const = 0;
    virtual void poll() = 0;
    // False when the read fails (the device was lost).
    virtual bool read(PadReading* out) = 0;
};

// The directions and mapped buttons of one pad reading. `centreX` and `centreY` are the
// stick's rest values; `upThresholdMode` 1 asks the stick for -0.7 before up counts.
uint32_t padButtonWord(const PadReading& reading, const int buttonMap[kButtonMapSize], float centreX,
                       float centreY, int upThresholdMode);

// The service's operations, in the order callers reach them.
class InputPfInterface {
public:
    virtual ~InputPfInterface() = default;
    virtual void setUpDevices() = 0;
    virtual void releaseDevices() = 0;
    virtual void clearPlayer(int player) = 0;
    virtual void resetPlayer(int player) = 0;
    virtual void setRepeat(int player, uint8_t delay, uint8_t interval) = 0;
    virtual void pollAll() = 0;
    virtual void clearAll() = 0;
    virtual void resetAll() = 0;
    virtual int padCount() = 0;
    virtual int isPadPresent(int index) = 0;
    virtual bool hasPad(int index) { return isPadPresent(index) != 0; }
    // The classic player's pad events and the options screen call these: a device, an event
    // kind and, in the long form, the event's value and count. No effect on this platform.
    virtual void deviceRequest(int device, int kind) = 0;
    virtual void deviceRequestEx(int device, int kind, int value, int count) = 0;
    virtual void setUpThresholdMode(int) {}
    virtual void setButtonMap(int, int) {}
    virtual int getButtonMap(int) { return 0; }
};

class InputPf : public InputPfInterface {
public:
    // The singleton, made once: records attached and zeroed, devices set up, players cleared.
    static InputPf* create();
    // The singleton, or null before create.
    static InputPf* instance();
    // Release the devices and the singleton (system termination).
    static void destroy();

    ~InputPf() override;

    // Runs once (a devices-ready flag): pads enumerated, identity button map, the pad
    // configuration block handed to the platform library, user services made.
    void setUpDevices() override;
    void releaseDevices() override;
    // Zero the record, delay 12 and interval 4, clear the player's pointer.
    void clearPlayer(int player) override;
    // Zero the six words and the repeat counters; the repeat timing stays.
    void resetPlayer(int player) override;
    void setRepeat(int player, uint8_t delay, uint8_t interval) override;
    // Once a frame: user services, pointers cleared, every player read; buttons that the
    // loading thread's polls found newly pressed since count as held in this reading.
    void pollAll() override;
    // The loading thread's poll while the main thread is blocked: the devices are read (so a
    // pad stays acquired and the platform's latched presses are taken), and the buttons not
    // held in the records are kept for the next pollAll; the records stay as they are.
    void pollWhileMainBlocked();
    void clearAll() override;
    void resetAll() override;
    int padCount() override { return padCount_; }
    int isPadPresent(int index) override { return index < padCount_; }
    void deviceRequest(int, int) override {}
    void deviceRequestEx(int, int, int, int) override {}
    // 1 while a match is played: the stick needs -0.7 for up.
    void setUpThresholdMode(int mode) override { upThresholdMode_ = mode; }
    // Entries 0-8 only; others change nothing.
    void setButtonMap(int entry, int button) override;
    // The entry's pad button, -1 for an entry of 9 or more.
    int getButtonMap(int entry) override;

    // A feedback request for a player's device (the option screen sends one when the
    // feedback option is turned on): a short rumble when the player's pad is a game
    // controller, nothing otherwise. Every request is counted.
    void sendFeedback(int player, int value);
    uint32_t feedbackRequests() const { return feedbackRequests_; }

    int upThresholdMode() const { return upThresholdMode_; }
    bool devicesReady() const { return ready_; }

    // Put a pad device into a slot (null empties it); the service does not own it. The
    // stick centre is the device's rest value per axis.
    void attachPadDevice(int slot, PadDevice* device, float centreX, float centreY);

private:
    InputPf() = default;
    // One player's buttons from the pads and the cabinet; the player's device is noted.
    uint32_t readPlayerWord(int player);
    // The shift of a new word into the player's record and the repeat pulses.
    void readPlayer(int player);

    struct PadSlot {
        PadDevice* device = nullptr;
        bool acquired = false;
        bool needsPoll = false;
        float centreX = 0.0f;
        float centreY = 0.0f;
    };

    bool ready_ = false;
    int padCount_ = 0;
    PadSlot pads_[kPadSlots];
    int upThresholdMode_ = 0;
    uint32_t feedbackRequests_ = 0;
    int buttonMap_[kButtonMapSize] = {};
    InputPlayerState* players_ = nullptr;
    int playerCount_ = 0;
    InputPointer* pointers_ = nullptr;
    int pointerCount_ = 0;
    int polledPlayers_ = kPlayerCount;
    // Per player, the buttons pressed at the loading thread's polls, not yet in the records.
    std::atomic<uint32_t> pressedWhileBlocked_[kPlayerCount] = {};
};

} // namespace Input

// The player whose record and pointer drive the menus.
extern int menuInputPlayer;

// The menu player's pointer lies inside the rectangle, bounds included.
bool inputPointerInRect(float x, float y, float width, float height);
