#pragma once

#include <cstddef>

// The one-line status of the player's activity for the platform's user service. Screens and
// match scenes set the kind (and detail values) and update it every frame; a change of kind
// or of the values makes the next update ask the user service once.
class PresenceStatus {
public:
    static constexpr int kKindCount = 14;
    static constexpr size_t kLineUnits = 128;

    // The system text and arguments of a status line.
    struct Line {
        int textIndex = 0;
        int argCount = 0;
        int args[2] = {0, 0};
    };

    // Set the kind; a different kind clears the sent flag and the three values (-1).
    void setKind(int newKind);
    // Format the status line of the current kind and, once per change, ask the user service
    // for the primary user. The line is handed to no one.
    void update();

    // The text index and arguments of the current kind's line; false when it has none.
    bool line(Line* out) const;
    // The line formatted into `out` (kLineUnits units); false when there is none or its
    // system text is missing.
    bool formatLine(char16_t* out, size_t units) const;

    int kind = 0;
    int value1 = -1;
    int value2 = -1;
    int value3 = -1;
    bool sent = false;
};

// The game's presence status.
extern PresenceStatus presenceStatus;

// Format a wide text with integer arguments: %d, %i and %u take the next argument (0 when
// there are no more), %% gives %, anything else is copied as it stands. The output is cut
// to `units` - 1 units and always terminated.
void presenceFormatText(char16_t* out, size_t units, const char16_t* format, const int* args,
                        int argCount);
