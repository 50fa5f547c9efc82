/*
 * Takes each slot through one cycle: postJson frames the text and starts the transfer, update
 * moves the transfers on, and getResult opens the answer and frees the slot. `busy` marks a slot
 * from the started transfer until its result is collected or clearRequest drops it. During that
 * time answerTargets holds where the answer goes, and the string there must stay alive. Derived
 * classes supply the framing.
 */
#include "kesto/gs/RequestPool.h"

#include <new>

namespace ux::kesto {

RequestPool::RequestPool(const ReportNames& reportNames) : curl(new impl::Curl), names(reportNames) {}

RequestPool::~RequestPool()
{
    answerTargets.fill(nullptr);
    // The wrapper was given pointers into `responses`, so it goes now, while the arrays still
    // exist; members are destroyed after this body.
    delete curl;
}

int RequestPool::checkFreeSlot(uint8_t slot) const
{
    if (!configured)
        return -4;
    // Must come before `busy` is indexed with the slot.
    if (slot >= REQUEST_NUM_MAX)
        return -3;
    if (busy[slot])
        return -2;
    return 0;
}

int RequestPool::postJson(uint8_t slot, const std::string& url, const std::string& json, std::string* answer)
{
    if (const int refused = checkFreeSlot(slot))
        return refused;
    if (!answer)
        ownAnswers[slot].clear();
    try {
        answerTargets[slot] = answer ? answer : &ownAnswers[slot];
        frames[slot].clear();
        if (makeRequestData(slot, json, frames[slot]) != 0) {
            KESTO_REPORT(names.sendData, "ERROR: make request data\n");
            answerTargets[slot] = nullptr;
            return -1;
        }
    } catch (const std::bad_alloc&) {
        answerTargets[slot] = nullptr;
        return -1;
    }
    if (curl->request(slot, url, frames[slot].data(), static_cast<int32_t>(frames[slot].size()),
                      &responses[slot]) != 0) {
        KESTO_REPORT(names.sendData, "ERROR: post request data\n");
        answerTargets[slot] = nullptr;
        return -1;
    }
    // Set only now, so a failed start leaves the slot free for another try.
    busy[slot] = true;
    return 0;
}

int RequestPool::update()
{
    if (!configured)
        return -4;
    if (curl->update() != 0) {
        KESTO_REPORT(names.update, "ERROR: request update\n");
        return -1;
    }
    return 0;
}

int RequestPool::getResult(uint8_t slot, uint16_t status[2])
{
    if (!configured)
        return -4;
    if (slot >= REQUEST_NUM_MAX)
        return -3;
    if (!busy[slot])
        return 0;
    uint16_t httpStatus = 0;
    const int transfer = curl->getResult(slot, &httpStatus);
    // Still running: the slot stays as it is and `status` is not written.
    if (transfer == -2)
        return -2;

    int result;
    uint16_t resultCode = 0;
    switch (transfer) {
    case 0: {
        int opened = -1;
        try {
            const std::string received(responses[slot].begin(), responses[slot].end());
            opened = makeResponseData(slot, received, *answerTargets[slot], resultCode);
        } catch (const std::bad_alloc&) {
            opened = -1;
        }
        if (opened == 0) {
            result = 0;
        } else {
            if (opened == -1)
                KESTO_REPORT(names.getResult, "ERROR: uncompress response data\n");
            else
                KESTO_REPORT(names.getResult, "ERROR: response data (%d)\n", opened);
            result = -1;
        }
        break;
    }
    // The wrapper numbers its failures differently from this pool: its -8, for example, is the
    // pool's time-out, -5.
    case -7: result = -6; break;
    case -8: result = -5; break;
    case -9: result = -7; break;
    default: result = -1; break;
    }
    answerTargets[slot] = nullptr;
    ownAnswers[slot].clear();
    // The answer is opened; the wrapper empties these bytes again before the next transfer.
    responses[slot].clear();
    // Any outcome but running frees the slot, so a result can be collected once; asking again
    // gives 0 and leaves `status` alone.
    busy[slot] = false;
    status[0] = httpStatus;
    status[1] = resultCode;
    return result;
}

int RequestPool::clearRequest(uint8_t slot)
{
    if (!configured)
        return -4;
    if (slot >= REQUEST_NUM_MAX)
        return -3;
    // The slot is released only after the wrapper has let go of the transfer, which was given
    // responses[slot] to fill. If cancelling fails, the slot stays busy and keeps its target.
    if (busy[slot] && curl->cancel(slot) != 0)
        return -1;
    answerTargets[slot] = nullptr;
    busy[slot] = false;
    return 0;
}

} // namespace ux::kesto
