#include "menu/RoomRuleTable.h"

#include <benchmark/benchmark.h>

namespace {

// One room as the room screens handle it: the rule values of every rule of the family
// written into the room record, then the record packed into the rule options (target:
// under 5 us a room).
void BM_RoomRuleValueAndPack(benchmark::State& state)
{
    const int32_t family = static_cast<int32_t>(state.range(0));
    roomRuleSetupRows(family, true);
    RoomRuleItem items[kRoomRuleItems] = {};
    for (int i = 0; i < roomRuleRowCount; ++i) {
        const RoomRuleEntry& e = roomRuleTable[roomRuleRows[i].entry];
        items[i] = {e.minimum, e.defaultValue >= 0 ? e.defaultValue : e.minimum, e.maximum, e.step};
    }
    uint8_t* rules = joinedRoomRecord.bytes + RoomRecord::kRuleRecordOffset;
    rules[0] = static_cast<uint8_t>(family);
    for (auto _ : state) {
        for (int rule = 0; rule <= 10; ++rule) rules[0x12 + rule] = static_cast<uint8_t>(roomRuleValue(items, rule));
        roomRulePack();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RoomRuleValueAndPack)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
