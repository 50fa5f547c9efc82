/*
 * Simulates a bad link by giving each packet a due frame when it is sent and handing it out once
 * the frame counter gets there. Both directions share one generator, so the order of send calls
 * decides every outcome.
 */
#include "LossyPipe.h"

#include <algorithm>

namespace support {

// xorshift never leaves state 0, so a zero seed becomes 1.
LossyPipe::LossyPipe(const Setup& s) : setup(s), state(s.seed ? s.seed : 1)
{
    if (setup.maxDelay < setup.minDelay) setup.maxDelay = setup.minDelay;
    if (setup.minDelay < 1) setup.minDelay = 1;
    // Raising the minimum can overtake the maximum: 0 and 0 become 1 and 0 above, then 1 and 1
    // here.
    if (setup.maxDelay < setup.minDelay) setup.maxDelay = setup.minDelay;
}

uint32_t LossyPipe::draw()
{
    // xorshift32: cheap, and independent of any generator the game uses.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void LossyPipe::enqueue(int side, const uint8_t* data, size_t length)
{
    // Delays 2 to 4 give a spread of 3, so the remainder 0 to 2 yields 2, 3 or 4.
    const uint32_t spread = static_cast<uint32_t>(setup.maxDelay - setup.minDelay + 1);
    const uint32_t delay = static_cast<uint32_t>(setup.minDelay) + draw() % spread;
    flight[1 - side].push_back(InFlight{frame + delay, order++, std::vector<uint8_t>(data, data + length)});
}

void LossyPipe::send(int side, const uint8_t* data, size_t length)
{
    ++sent;
    if (static_cast<int>(draw() % 100) < setup.lossPercent) {
        ++lost;
        return;
    }
    enqueue(side, data, length);
    // The copy draws its own delay and may arrive before the first.
    if (static_cast<int>(draw() % 100) < setup.duplicatePercent) {
        ++duplicated;
        enqueue(side, data, length);
    }
}

const std::vector<std::vector<uint8_t>>& LossyPipe::receive(int side)
{
    due.clear();
    std::vector<InFlight>& queue = flight[side];
    std::stable_sort(queue.begin(), queue.end(), [](const InFlight& a, const InFlight& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    size_t n = 0;
    // Frames without a receive call lose nothing; overdue packets come out too.
    while (n < queue.size() && queue[n].due <= frame) {
        due.push_back(std::move(queue[n].bytes));
        ++n;
    }
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
    return due;
}

} // namespace support
