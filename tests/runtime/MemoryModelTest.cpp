// The allocator against a deliberately plain model of the heap: a map of blocks by
// offset and a free list kept as a vector that is searched, spliced and walked one entry
// at a time. Random scripts run on both and every returned address, the whole free list
// (order included, which decides ties between equal sizes) and finally the physical chain
// must agree.

#include "runtime/Memory.h"

#include "MemoryTestArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace memory_model_test {

namespace {

// Offsets from the arena's base stand in for addresses. A block is a 48-byte header followed by
// its data, so the key of the next block is key + 48 + size, and the map's order is the physical
// order. The free list holds header offsets in ascending size. A block inserted by search goes
// ahead of others of its size, while one that shrinks or grows in place keeps its position, so
// equal sizes are not simply newest first.
class HeapModel {
public:
    struct Block {
        uint64_t size;
        bool free;
    };

    // Two headers come out of the arena, which leaves bytes - 96 for the first block. The one at
    // `end_` has size 0 and is not free, so it ends the chain, is not merged, and gives each real
    // block a successor that free() can look at.
    HeapModel(uint64_t base, uint64_t bytes) : base_(base), end_(bytes - 48)
    {
        blocks_[0] = {bytes - 96, true};
        blocks_[end_] = {0, false};
        freeList_.push_back(0);
    }

    // Returns the data offset, or -1 when nothing fits. `header` receives the block.
    int64_t alloc(uint64_t size, uint64_t alignment, bool fromTop, uint64_t& header)
    {
        const uint64_t align = alignment <= 4 ? 4 : (alignment + 3) / 4 * 4;
        // Headers lie at multiples of 4, so aligning the data can skip up to align - 4 bytes, and
        // that slack is reserved in advance. For 100 bytes at alignment 16, need is 100 + 12 =
        // 112.
        const uint64_t need = (size + 3) / 4 * 4 + (align != 4 ? align - 4 : 0);
        size_t index = freeList_.size();
        // Because the list ascends by size, the first entry that fits is also the smallest that
        // fits, and among equal sizes the one listed first wins.
        if (!fromTop) {
            for (size_t i = 0; i < freeList_.size(); ++i) {
                if (blocks_.at(freeList_[i]).size >= need) {
                    index = i;
                    break;
                }
            }
        } else {
            // From the top, the highest block that fits is taken, whatever its size. The list is
            // consulted afterwards just for that block's position.
            auto it = blocks_.find(end_);
            while (it != blocks_.begin()) {
                --it;
                if (it->second.free && it->second.size >= need) {
                    index = positionOf(it->first);
                    break;
                }
            }
        }
        if (index == freeList_.size())
            return -1;
        const uint64_t chosen = freeList_[index];
        Block& block = blocks_.at(chosen);
        const uint64_t old = block.size;
        header = chosen;
        // A split must leave a header and at least some data. With need 112, a block of 160 is
        // handed out whole because 160 > 160 fails, while one of 164 leaves a remainder of 4.
        if (old > need + 48) {
            const uint64_t rest = old - need - 48;
            // The remainder keeps the old block's place unless it became smaller than the entry
            // before it. On a tie it stays behind that entry, whereas a fresh insertion would put
            // it in front, so reinserting each time would change the order.
            const bool moves = index > 0 && rest < blocks_.at(freeList_[index - 1]).size;
            uint64_t remainder;
            if (!fromTop) {
                // The front is handed out and the remainder gets a new header behind it. `block`
                // stays valid while the map grows, since std::map does not move its elements.
                remainder = chosen + 48 + need;
                block = {need, false};
                blocks_[remainder] = {rest, true};
            } else {
                // The free part keeps its header and the request is cut from the end. With chosen
                // 0, old 1000 and need 112, the new header is at 888 and its data ends at 888 + 48
                // + 112 = 1048, just where the old block's data ended.
                remainder = chosen;
                header = chosen + old - need;
                block.size = rest;
                blocks_[header] = {need, false};
            }
            if (moves) {
                freeList_.erase(freeList_.begin() + static_cast<ptrdiff_t>(index));
                insertFrom(0, remainder);
            } else {
                freeList_[index] = remainder;
            }
        } else {
            block.free = false;
            freeList_.erase(freeList_.begin() + static_cast<ptrdiff_t>(index));
        }
        const uint64_t start = base_ + header + 48;
        // Rounding is done on the real address, since the arena's base need not be a multiple of
        // the alignment, and the result is turned back into an offset.
        return static_cast<int64_t>((start + align - 1) / align * align - base_);
    }

    // Takes the header offset alloc() reported, not the data offset, which may lie further on
    // because of alignment. The following block is absorbed first, so that a free block in front
    // then takes in both at once.
    void free(uint64_t header)
    {
        auto it = blocks_.find(header);
        it->second.free = true;
        auto next = std::next(it);
        if (next->second.free) {
            // The absorbed block has to leave the list while its entry is still there; its offset
            // is no longer a block once it is erased from the map.
            freeList_.erase(freeList_.begin() + static_cast<ptrdiff_t>(positionOf(next->first)));
            it->second.size += next->second.size + 48;
            blocks_.erase(next);
        }
        if (it != blocks_.begin()) {
            auto previous = std::prev(it);
            if (previous->second.free) {
                previous->second.size += it->second.size + 48;
                blocks_.erase(it);
                const size_t at = positionOf(previous->first);
                const uint64_t grown = previous->second.size;
                // The grown block moves only when it is now larger than its successor; at equal
                // size it stays in front. Entries before it are no larger than it was, so
                // searching from `at` finds the same place as searching from the start.
                if (at + 1 < freeList_.size() && grown > blocks_.at(freeList_[at + 1]).size) {
                    freeList_.erase(freeList_.begin() + static_cast<ptrdiff_t>(at));
                    insertFrom(at, previous->first);  // search forward from the old successor
                }
                return;
            }
        }
        insertFrom(0, header);
    }

    const std::vector<uint64_t>& freeList() const { return freeList_; }
    const std::map<uint64_t, Block>& blocks() const { return blocks_; }
    uint64_t sizeAt(uint64_t header) const { return blocks_.at(header).size; }

private:
    // Gives the list's size when the header is absent, but the callers ask only about free blocks,
    // and those are on the list.
    size_t positionOf(uint64_t header) const
    {
        return static_cast<size_t>(std::find(freeList_.begin(), freeList_.end(), header) - freeList_.begin());
    }

    // Insert before the first entry at or after `from` whose size is >= the block's own.
    void insertFrom(size_t from, uint64_t header)
    {
        const uint64_t size = blocks_.at(header).size;
        size_t i = from;
        while (i < freeList_.size() && blocks_.at(freeList_[i]).size < size)
            ++i;
        freeList_.insert(freeList_.begin() + static_cast<ptrdiff_t>(i), header);
    }

    uint64_t base_;
    uint64_t end_;
    std::map<uint64_t, Block> blocks_;
    std::vector<uint64_t> freeList_;
};

struct Script {
    const char* name;
    size_t arenaBytes;
    int steps;
    int liveTarget;        // the script frees more often once this many blocks live
    int fromTopPercent;    // share of steps run with allocate-from-top on
    std::vector<uint64_t> sizes;  // empty: use the ranges below
    // The three range fields count only while `sizes` is empty. Then `smallMax` must not be 0, and
    // neither may `largeMax` if `largePercent` is above 0, as both are used as divisors.
    uint64_t smallMax;
    uint64_t largeMax;
    int largePercent;
    bool aligned;          // alignments 4-128, else 4 only
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the object.
void PrintTo(const Script& script, std::ostream* out)
{
    *out << script.name;
}

// Returns an empty string when both lists agree, otherwise the first difference. Counts are
// compared first, which keeps the index valid for both lists in the loop.
std::string freeListMismatch(const TestArena& arena, const HeapModel& model)
{
    std::vector<MemBlockView> entries(memFreeList(TestArena::kHeap, nullptr, 0));
    entries.resize(memFreeList(TestArena::kHeap, entries.data(), entries.size()));
    const std::vector<uint64_t>& expected = model.freeList();
    if (entries.size() != expected.size())
        return "free list has " + std::to_string(entries.size()) + " entries, model " + std::to_string(expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint64_t offset = arena.offsetOf(entries[i].address);
        if (offset != expected[i] || entries[i].size() != model.sizeAt(expected[i]))
            return "entry " + std::to_string(i) + ": block " + std::to_string(offset) + " of " +
                   std::to_string(entries[i].size()) + ", model " + std::to_string(expected[i]) + " of " +
                   std::to_string(model.sizeAt(expected[i]));
    }
    return {};
}

class MemoryModel : public ::testing::TestWithParam<Script> {};

TEST_P(MemoryModel, AgreesStepByStep)
{
    const Script& script = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        TestArena arena(script.arenaBytes);
        HeapModel model(reinterpret_cast<uint64_t>(arena.base()), script.arenaBytes);
        // The seed is fixed by the run and the arena size, so a failing step can be reached again.
        // Scripts with equal arena sizes start from the same seeds.
        std::mt19937_64 random(seed * 7919 + script.arenaBytes);
        struct Live {
            void* data;
            uint64_t header;
        };
        std::vector<Live> live;
        bool fromTop = false;
        const int fromTopPercent = script.fromTopPercent;
        const int previousMode = memSetAllocFromTop(0);

        for (int step = 0; step < script.steps; ++step) {
            // The direction is drawn at step 0 and then kept for 97 steps, so blocks placed from
            // both ends come to share one arena.
            if (step % 97 == 0) {
                fromTop = static_cast<int>(random() % 100) < fromTopPercent;
                memSetAllocFromTop(fromTop ? 1 : 0);
            }
            // Allocations are 65 in 100 below the target and 35 in 100 from there on, which keeps
            // the live count near it. Exhaustion's target of 100000 is beyond its 6000 steps, so
            // it goes on at 65 and the arena fills.
            const bool allocate = live.empty() ||
                                  static_cast<int>(random() % 100) < (static_cast<int>(live.size()) < script.liveTarget ? 65 : 35);
            if (allocate) {
                uint64_t size;
                if (!script.sizes.empty())
                    size = script.sizes[random() % script.sizes.size()];
                else if (static_cast<int>(random() % 100) < script.largePercent)
                    size = 1 + random() % script.largeMax;
                else
                    size = 1 + random() % script.smallMax;
                const uint64_t alignment = script.aligned ? uint64_t(4) << (random() % 6) : 4;
                uint64_t header = 0;
                const int64_t expected = model.alloc(size, alignment, fromTop, header);
                void* data = arena.alloc(size, alignment);
                if (expected < 0) {
                    ASSERT_EQ(data, nullptr) << "step " << step << " size " << size;
                } else {
                    ASSERT_NE(data, nullptr) << "step " << step << " size " << size;
                    ASSERT_EQ(arena.offsetOf(data), static_cast<uint64_t>(expected))
                        << "step " << step << " size " << size << " align " << alignment << " top " << fromTop;
                    // The data address alone does not settle where the header is, since alignment
                    // slack may lie between them.
                    ASSERT_EQ(arena.offsetOf(memBlockView(data).address), header);
                    live.push_back({data, header});
                }
            } else {
                const size_t index = random() % live.size();
                const Live block = live[index];
                // The last entry fills the gap, so `block` has to be copied out first.
                live[index] = live.back();
                live.pop_back();
                model.free(block.header);
                memFree(block.data);
            }
            const std::string mismatch = freeListMismatch(arena, model);
            ASSERT_TRUE(mismatch.empty()) << "step " << step << ": " << mismatch;
            ASSERT_EQ(memCheckHeap(TestArena::kHeap), nullptr) << "step " << step;
        }
        memSetAllocFromTop(previousMode);

        // The physical chains agree too.
        std::vector<MemBlockView> chain(memHeapBlocks(TestArena::kHeap, nullptr, 0));
        chain.resize(memHeapBlocks(TestArena::kHeap, chain.data(), chain.size()));
        // The model's count includes the block of size 0 at the end, so the allocator's chain must
        // list its last header too.
        ASSERT_EQ(chain.size(), model.blocks().size());
        size_t i = 0;
        for (const auto& [offset, block] : model.blocks()) {
            EXPECT_EQ(arena.offsetOf(chain[i].address), offset);
            EXPECT_EQ(chain[i].size(), block.size);
            EXPECT_EQ(chain[i].isFree(), block.free);
            ++i;
        }
        ASSERT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, MemoryModel,
    ::testing::Values(
        // Few distinct sizes: long runs of equal sizes, where ties decide.
        Script{"EqualSizes", 1 << 20, 6000, 300, 0, {4, 8, 12, 16, 20, 24, 32, 48, 52, 64, 100}, 0, 0, 0, false},
        Script{"EqualSizesFromTop", 1 << 20, 6000, 300, 40, {4, 8, 12, 16, 20, 24, 32, 48, 52, 64, 100}, 0, 0, 0, false},
        // Sizes around the small/large boundary of the index and well above it.
        Script{"LargeSizes", 16 << 20, 6000, 200, 0, {}, 6000, 60000, 50, false},
        Script{"LargeEqualSizes", 16 << 20, 6000, 200, 20, {4000, 4048, 4096, 4100, 4144, 8192, 20000, 20048}, 0, 0, 0, false},
        // A game-like mix with alignments.
        Script{"Mixed", 8 << 20, 8000, 400, 0, {}, 600, 30000, 5, true},
        Script{"MixedFromTop", 8 << 20, 8000, 400, 30, {}, 600, 30000, 5, true},
        // A small arena that fills up: failures must agree too.
        Script{"Exhaustion", 256 << 10, 6000, 100000, 20, {}, 3000, 20000, 10, true}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

} // namespace

} // namespace memory_model_test
