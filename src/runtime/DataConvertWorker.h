#pragma once

#include "runtime/CriticalSection.h"
#include "runtime/Thread.h"

// The data-conversion worker: a thread that converts data for the save-data utility away
// from the main thread. Until the save-data subsystem hands it work, it is started at
// system start-up, waits, and is stopped at shut-down.
class DataConvertWorker {
public:
    // Make the record, its lock and its thread (stack 16 KiB, priority 0), started at once.
    static DataConvertWorker* create();
    static DataConvertWorker* instance();
    // Delete the lock, stop the thread, delete the thread object, free the record.
    static void destroy();

    class Worker : public Thread::ThreadObj {
    public:
        ~Worker() override { stop(); }

    protected:
        void run() override {}
    };

    CriticalSection::CriticalSectionObj* lock = nullptr;
    Worker* thread = nullptr;
};
