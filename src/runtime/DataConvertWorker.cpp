/*
 * Keeps a single worker record with its lock and named thread. The thread's run() is empty, so no
 * data is converted here; create() and destroy() only manage its life.
 */
#include "runtime/DataConvertWorker.h"

namespace {

DataConvertWorker* workerInstance = nullptr;

} // namespace

DataConvertWorker* DataConvertWorker::create()
{
    // A repeated call returns the existing record, so no second thread is started.
    if (workerInstance) return workerInstance;
    workerInstance = new DataConvertWorker;
    workerInstance->lock = new CriticalSection::CriticalSectionObj;
    workerInstance->thread = new Worker;
    workerInstance->thread->setName("DataConvert");
    workerInstance->thread->setStackSize(16 * 1024);
    workerInstance->thread->setPriority(0);
    workerInstance->thread->start();
    return workerInstance;
}

DataConvertWorker* DataConvertWorker::instance()
{
    return workerInstance;
}

void DataConvertWorker::destroy()
{
    if (!workerInstance) return;
    delete workerInstance->lock;
    workerInstance->lock = nullptr;
    workerInstance->thread->stop();
    delete workerInstance->thread;
    delete workerInstance;
    workerInstance = nullptr;
}
