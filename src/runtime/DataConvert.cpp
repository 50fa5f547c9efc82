/*
 * Runs replay conversions on a single worker thread, one per kick. The record's public fields
 * carry the job in and the outcome back, and the body reads and writes them under the record's
 * lock, while the converter is a file-wide pointer.
 */
#include "runtime/DataConvert.h"

namespace {

DataConvert* convertInstance = nullptr;
DataConvert::Converter installedConverter = nullptr;

} // namespace

void DataConvert::setConverter(Converter converter)
{
    installedConverter = converter;
}

DataConvert* DataConvert::create()
{
    if (convertInstance) return convertInstance;
    DataConvert* convert = new DataConvert;
    convert->lock = new CriticalSection::CriticalSectionObj;
    convert->thread = new Thread::ThreadFuncObj(&DataConvert::body, convert);
    convert->thread->setName("DataConvert");
    convert->thread->setStackSize(kStackBytes);
    convert->thread->start();
    convertInstance = convert;
    return convert;
}

DataConvert* DataConvert::instance()
{
    return convertInstance;
}

void DataConvert::destroy()
{
    DataConvert* convert = convertInstance;
    if (!convert) return;
    // From here on instance() returns null, while the local pointer still reaches the record to
    // tear down.
    convertInstance = nullptr;
    // The thread ends before the lock it uses goes.
    convert->thread->stop();
    delete convert->thread;
    delete convert->lock;
    delete convert;
}

void DataConvert::body(Thread::ThreadFuncObj* thread, void* self)
{
    DataConvert* convert = static_cast<DataConvert*>(self);
    CriticalSection::CriticalSectionObj::ScopedLock guard(convert->lock);
    if (convert->command == kCommandConvert) {
        if (installedConverter && convert->replay) installedConverter(convert->replay, convert->byteOrder);
        convert->done = 1;
        // With the command cleared, another kick without a new command takes the else branch and
        // ends the thread.
        convert->command = kCommandNone;
    } else {
        thread->requestStopFromBody();
    }
}
