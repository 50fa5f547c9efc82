#include "runtime/ExtSaveDataUtility.h"

#include "runtime/Memory.h"

namespace {

ExtSaveDataUtility* utilityInstance = nullptr;

} // namespace

ExtSaveDataUtility* ExtSaveDataUtility::create()
{
    if (utilityInstance) return utilityInstance;
    utilityInstance = new ExtSaveDataUtility;
    utilityInstance->workBuffer = static_cast<uint8_t*>(memAlloc(kWorkBufferBytes, kHeapThreadDefault, 16, 1));
    return utilityInstance;
}

ExtSaveDataUtility* ExtSaveDataUtility::instance()
{
    return utilityInstance;
}

void ExtSaveDataUtility::destroy()
{
    delete utilityInstance;
    utilityInstance = nullptr;
}

ExtSaveDataUtility::~ExtSaveDataUtility()
{
    memFree(workBuffer);
}
