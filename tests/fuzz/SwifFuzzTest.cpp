// Runs the layout reader's fuzz entry over layouts made by the project's writer and mutated
// at random (a fixed seed, so a failure repeats). Under the asan preset every out-of-bounds
// read or undefined step fails the run.

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <random>
#include <vector>

#include "support/FlitmarkTestAllocator.h"
#include "support/SwifFuzzTarget.h"

#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Project.h"

namespace swif_fuzz_test {

namespace {

// Mutations of writer-made layouts: flipped bytes, fields set to edge values, pointers
// aimed elsewhere in the file, cut files.
void mutate(std::vector<uint8_t>& bytes, std::mt19937& random)
{
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % (n ? n : 1)); };
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < steps && !bytes.empty(); ++s) {
        switch (random() % 6) {
        case 0:
            bytes[pick(bytes.size())] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1:
            bytes[pick(bytes.size())] = static_cast<uint8_t>(random());
            break;
        case 2: {
            static const uint32_t kEdges[] = {0, 1, 2, 0x7f, 0xff, 0xffff, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffe};
            size_t at = pick(bytes.size() / 2) * 2;
            uint32_t v = kEdges[random() % (sizeof(kEdges) / sizeof(kEdges[0]))];
            for (size_t k = 0; k < 4 && at + k < bytes.size(); ++k)
                bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
            break;
        }
        case 3: { // an 8-aligned field now points somewhere else in the file
            size_t at = pick(bytes.size() / 8) * 8;
            uint64_t v = pick(bytes.size() + 16);
            for (size_t k = 0; k < 8 && at + k < bytes.size(); ++k)
                bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
            break;
        }
        case 4:
            bytes.resize(pick(bytes.size()));
            break;
        default: { // a small u16 count or index changed
            size_t at = pick(bytes.size() / 2) * 2;
            if (at + 1 < bytes.size())
                bytes[at] = static_cast<uint8_t>(bytes[at] + 1 + random() % 3);
            break;
        }
        }
    }
}

TEST(SwifFuzz, MutatedLayoutsAreRefusedOrReadCleanly)
{
    FlitmarkTestAllocator& allocator = FlitmarkTestAllocator::install();
    const std::vector<std::vector<uint8_t>> seeds = swifFuzzWriterSeeds();
    std::mt19937 random(20261212);
    const size_t acceptedBefore = swifFuzzAccepted();
    size_t runs = 0;
    for (const auto& seed : seeds)
        swifFuzzTestOneInput(seed.data(), seed.size());
    EXPECT_EQ(swifFuzzAccepted() - acceptedBefore, 2 * seeds.size()) << "the seeds themselves read";
    for (int i = 0; i < 40000; ++i) {
        std::vector<uint8_t> bytes = seeds[random() % seeds.size()];
        mutate(bytes, random);
        swifFuzzTestOneInput(bytes.data(), bytes.size());
        ++runs;
    }
    EXPECT_GT(swifFuzzAccepted() - acceptedBefore, 2 * seeds.size()) << "some mutations still read";
    EXPECT_LT(swifFuzzAccepted() - acceptedBefore, 2 * runs) << "some mutations are refused";
    EXPECT_EQ(allocator.live, 0);

    // Random bytes behind a valid magic.
    for (int i = 0; i < 500; ++i) {
        std::vector<uint8_t> bytes(24 + random() % 400);
        for (auto& b : bytes)
            b = static_cast<uint8_t>(random());
        std::memcpy(bytes.data(), "SWIF", 4);
        swifFuzzTestOneInput(bytes.data(), bytes.size());
    }
    EXPECT_EQ(allocator.live, 0);
}

// The inputs of past findings, each read from a buffer that ends where a page the process
// may not read begins: a read past the end faults here in every build, not only under the
// sanitizers.
TEST(SwifFuzz, PastFindingsReadNothingPastTheirEnd)
{
    FlitmarkTestAllocator& allocator = FlitmarkTestAllocator::install();
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (const std::vector<uint8_t>& finding : swifFuzzFindings()) {
        ASSERT_LE(finding.size(), page);
        void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        auto* guard = static_cast<uint8_t*>(map) + page;
        ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
        for (bool copy : {false, true}) {
            uint8_t* bytes = guard - finding.size();
            std::memcpy(bytes, finding.data(), finding.size());
            Flitmark::ProjectHandle project = Flitmark::createProject(bytes, finding.size(), copy);
        }
        munmap(map, 2 * page);
    }
    EXPECT_EQ(allocator.live, 0);
}

} // namespace

} // namespace swif_fuzz_test
