#pragma once

#include <cstdint>

// The platform's user service: which users are present, their names, player slots and
// sign-in states. Results: 0 success, -1 a user the service does not list, -2 an operation
// the service does not support, -3 a missing output pointer.
class UserIdManager {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kUnknownUser = -1;
    static constexpr int32_t kUnsupported = -2;
    static constexpr int32_t kNoOutput = -3;
    static constexpr int32_t kNoSlot = 4;

    virtual ~UserIdManager() = default;
    virtual int32_t query0() { return 0; }
    virtual int32_t query1() { return 0; }
    virtual int32_t initialize() = 0;
    // The four present user ids (0 = none).
    virtual int32_t getUsers(uint64_t users[4]) = 0;
    // Four present users, then four users that left.
    virtual int32_t getUserChanges(uint64_t changes[8]) = 0;
    virtual int32_t unsupported0() { return kUnsupported; }
    virtual int32_t unsupported1() { return kUnsupported; }
    virtual int32_t getPrimaryUser(uint64_t* user) = 0;
    // The user's name in at most size - 1 characters and a terminator.
    virtual int32_t getUserName(uint64_t user, char16_t* buffer, uint32_t size) = 0;
    // 0-3, or 4 for a user without a slot or not listed.
    virtual int32_t getUserSlot(uint64_t user) = 0;
    virtual int32_t getSignInState(uint64_t user) = 0;
    virtual int32_t getNetworkId(uint64_t user, const char16_t** networkId) = 0;
    virtual int32_t getExtra(uint64_t user, int64_t* extra) = 0;
};

// The user service of this platform: two fixed local users, "user1" and "user2". A user id
// is the address of the user's id text, so ids compare by identity.
class UserIdManagerWin final : public UserIdManager {
public:
    int32_t initialize() override;
    int32_t getUsers(uint64_t users[4]) override;
    int32_t getUserChanges(uint64_t changes[8]) override;
    int32_t getPrimaryUser(uint64_t* user) override;
    int32_t getUserName(uint64_t user, char16_t* buffer, uint32_t size) override;
    int32_t getUserSlot(uint64_t user) override;
    int32_t getSignInState(uint64_t user) override;
    int32_t getNetworkId(uint64_t user, const char16_t** networkId) override;
    int32_t getExtra(uint64_t user, int64_t* extra) override;

    // The fixed ids (the same in every instance).
    static uint64_t user1();
    static uint64_t user2();

private:
    // Index of a listed user in the fixed table, -1 when not listed.
    static int indexOf(uint64_t user);

    uint64_t present_[4] = {};
    uint64_t left_[4] = {};
    bool initialised_ = false;
};

// The platform's user service while the input service holds it, else null.
extern UserIdManager* userIdManager;

// The current (primary) user of the user service; false when there is none. Safe on any
// thread: the answer comes from the service's fixed table.
bool userIdCurrentUser(uint64_t* user);
