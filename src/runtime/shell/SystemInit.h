#pragma once

#include "runtime/SystemTextTable.h"

#include <cstdint>

// System start-up and shut-down: the services every scene relies on, made in a fixed
// order before the frame loop runs and torn down in a fixed order after it ends.

namespace CriticalSection { class CriticalSectionObj; }

// The system error dialog: shown by whoever detects a fatal system error.
class SystemErrorDialog {
public:
    virtual ~SystemErrorDialog() = default;
    // One step, once a frame.
    virtual void update() = 0;
    virtual void open(int32_t kind) = 0;
    virtual void close() = 0;
    virtual void draw() = 0;
    virtual bool isOpen() = 0;
};

// The dialog installed at start-up: it shows nothing and is never open.
class SystemErrorDialogNull final : public SystemErrorDialog {
public:
    void update() override {}
    void open(int32_t) override {}
    void close() override {}
    void draw() override {}
    bool isOpen() override { return false; }
};

// The installed system error dialog; null outside SystemInit..SystemTerm.
extern SystemErrorDialog* systemErrorDialog;

// The lock of the frame counter, made once by SystemInit.
extern CriticalSection::CriticalSectionObj* frameCounterLock;

// Make the system services, in order.
void SystemInit();
// Tear them down, in order.
void SystemTerm();

// Build the system text table from the system text file for the current language.
void systemTextLoad();
// Store entry `index` of the table from a message: control codes stripped into at most
// 1024 units (terminator included), then converted to UTF-8 in at most 1024 bytes, whole
// characters only. A null message leaves the entry empty.
void systemTextStore(SystemTextTable* table, int index, const char16_t* message);
