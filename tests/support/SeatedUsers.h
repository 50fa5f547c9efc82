#pragma once

#include "runtime/UserIdManager.h"
#include "runtime/UserIdTable.h"

namespace support {

// The platform's two users signed in and seated (user1 at slot 0, user2 at slot 1) through
// a user table installed as the game's own for the object's life; the table before it comes
// back on destruction, also when an assertion leaves the test early.
class SeatedUsers {
public:
    SeatedUsers() : table_(&service_), saved_(userIdTable)
    {
        service_.initialize();
        table_.sync();
        table_.pollSignIn();
        userIdTable = &table_;
    }
    ~SeatedUsers() { userIdTable = saved_; }
    SeatedUsers(const SeatedUsers&) = delete;
    SeatedUsers& operator=(const SeatedUsers&) = delete;

private:
    UserIdManagerWin service_;
    UserIdTable table_;
    UserIdTable* saved_;
};

} // namespace support
