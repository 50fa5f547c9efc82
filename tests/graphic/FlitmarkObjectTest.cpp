/*
 * Checks the memory and ownership rules that the other Flitmark objects rest on: a replaceable
 * global allocator, arrays that store their own count, reference-counting handles and casts linked
 * into a tree. Tests that count allocations first install the test allocator and compare its live
 * count once the handles are gone. Allocator, aspect ratio and screen size are shared by the whole
 * process, so a test that depends on one sets it itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Handle.h"
#include "graphic/Flitmark/Project.h"
#include "support/FlitmarkTestAllocator.h"

namespace flitmark_object_test {

namespace {

using namespace Flitmark;

TEST(FlitmarkAllocator, SetAllocatorReturnsPreviousAndIgnoresNull)
{
    FlitmarkTestAllocator& test = FlitmarkTestAllocator::install();
    EXPECT_EQ(getAllocator(), &test);
    MemAllocator& game = gameMemAllocator();
    EXPECT_EQ(setAllocator(&game), &test);
    // Passing null still returns the current allocator but does not replace it, so there is always
    // one to allocate from.
    EXPECT_EQ(setAllocator(nullptr), &game);
    EXPECT_EQ(getAllocator(), &game);

    // The game allocator hands out blocks from the game heap, aligned for any object.
    void* block = allocateMemory(24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
    freeMemory(block);
    freeMemory(nullptr);
}

TEST(FlitmarkAllocator, AspectCorrectionAndScreenSize)
{
    struct Case {
        // The correction only shrinks, and only along the longer side: aspect 2 gives x = 1/2 and
        // aspect 0.5 gives y = 0.5. Neither factor goes above 1 in these cases.
        float aspect, x, y;
    } cases[] = {{2.0f, 0.5f, 1.0f}, {0.5f, 1.0f, 0.5f}, {1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        setAspectRatio(c.aspect);
        EXPECT_EQ(getAspectRatio(), c.aspect);
        AspectCorrection correction = getAspectCorrection();
        EXPECT_FLOAT_EQ(correction.x, c.x) << c.aspect;
        EXPECT_FLOAT_EQ(correction.y, c.y) << c.aspect;
    }
    setAspectRatio(1.0f);
    setScreenSize(packScreenSize(1920, 1080));
    // Width sits in the low 32 bits and height in the high 32.
    EXPECT_EQ(getScreenSize() & 0xffffffffu, 1920u);
    EXPECT_EQ(getScreenSize() >> 32, 1080u);
    // Screen size and aspect ratio are global, so both are put back to plain values before the
    // next test.
    setScreenSize(0);
}

struct Element {
    // Array memory starts out zeroed, so reading 7 proves that the constructor ran on the element.
    Element() : value(7) {}
    ~Element() { ++destroyed; }
    int value;
    static inline int destroyed = 0;
};

TEST(FlitmarkAllocator, CountedArraysStoreTheirCountAndRefuseOverflow)
{
    FlitmarkTestAllocator& test = FlitmarkTestAllocator::install();
    auto* array = static_cast<uint32_t*>(allocateCountedArray(5, sizeof(uint32_t)));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(countedArrayCount(array), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(array[i], 0u) << "new arrays are zero-filled";
    freeCountedArray(array);
    EXPECT_EQ(test.live, 0);

    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    // A quarter of the maximum times 8 overflows in the product. An eighth times 8 still fits, 7
    // below the maximum, and overflows only when the count's 8 bytes are added. Both give the
    // maximum, a size no request can meet. For 3 elements of 8 bytes the sum is 24 + 8 = 32.
    EXPECT_EQ(countedArrayBytes(kMax / 4, 8), kMax);
    EXPECT_EQ(countedArrayBytes(kMax / 8 - 0, 8), kMax) << "the sum with the count overflows";
    EXPECT_EQ(countedArrayBytes(3, 8), 32u);
    EXPECT_EQ(allocateCountedArray(kMax / 4, 8), nullptr) << "an overflowing request is empty, not short";
    EXPECT_EQ(countedArrayCount(nullptr), 0u);
    freeCountedArray(nullptr);

    Element* elements = newCountedArray<Element>(3);
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements[2].value, 7);
    deleteCountedArray(elements);
    EXPECT_EQ(Element::destroyed, 3);
    EXPECT_EQ(test.live, 0);
}

// A counted object that records its teardowns.
struct Counted {
    void addRef() { ++refs; }
    // Only counts the teardown and frees nothing, so the tests can keep objects on the stack and
    // read the counters afterwards.
    void release()
    {
        if (--refs == 0)
            ++teardowns;
    }
    int refs = 0;
    int teardowns = 0;
};

TEST(FlitmarkHandle, TeardownRunsOnceWhenTheLastHandleLetsGo)
{
    Counted object;
    Handle<Counted> a(&object);
    {
        Handle<Counted> b;
        b.assign(a);
        EXPECT_EQ(object.refs, 2);
        b.release();
        EXPECT_TRUE(b.empty());
        b.release(); // an empty handle stays empty
        EXPECT_EQ(object.teardowns, 0) << "a second holder keeps it alive";
    }
    Handle<Counted> c = a;
    // Two handles hold the object here. Dropping this one leaves one reference, so the teardown
    // waits for a.clear().
    EXPECT_EQ(c.reset(), 0);
    a.clear();
    EXPECT_EQ(object.teardowns, 1);
    EXPECT_EQ(object.refs, 0);
}

TEST(FlitmarkHandle, AssigningTheSameLastReferenceKeepsTheObject)
{
    Counted object;
    Handle<Counted> a(&object);
    // The count is 1, so releasing the old reference before taking the new one would drop it to 0
    // and tear down the object being assigned.
    a.assign(a);
    EXPECT_EQ(object.teardowns, 0);
    EXPECT_EQ(object.refs, 1);
    Counted other;
    Handle<Counted> b(&other);
    a.assign(b);
    EXPECT_EQ(object.teardowns, 1);
    EXPECT_EQ(a.get(), &other);
    EXPECT_EQ(other.refs, 2);
}

TEST(FlitmarkHandle, ProjectGoesBackToTheAllocatorWithItsLastHandle)
{
    FlitmarkTestAllocator& test = FlitmarkTestAllocator::install();
    {
        ProjectHandle first(newObject<Project>());
        ASSERT_TRUE(first);
        ProjectHandle second = first;
        EXPECT_EQ(first->refCount(), 2);
        first.release();
        // Two handles but one live block: copying a handle shares the object and allocates
        // nothing.
        EXPECT_EQ(test.live, 1);
        EXPECT_FALSE(second->getStartScene()) << "a project without record has no start scene";
        EXPECT_FALSE(second->findScene("any"));
    }
    EXPECT_EQ(test.live, 0);
}

TEST(FlitmarkHandle, FailedAllocationBuildsNothing)
{
    // With 0 both requests below fail, and neither call may construct anything on the null block.
    FlitmarkTestAllocator::install(0);
    EXPECT_EQ(newObject<Project>(), nullptr);
    EXPECT_EQ(allocateCountedArray(1, 8), nullptr);
    FlitmarkTestAllocator::install();
}

} // namespace

namespace {

// A cast kind for the tests that counts its destructions.
class TestCast : public Flitmark::Cast2D {
public:
    // The counter must outlive the cast, since the destructor writes to it. The test declares it
    // outside the block that holds the handles.
    explicit TestCast(int* destroyed) : destroyed_(destroyed) {}
    ~TestCast() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST(FlitmarkCastRecords, ChildrenIterateInOrderAndTeardownFreesOwnedRecords)
{
    using namespace Flitmark;
    FlitmarkTestAllocator& test = FlitmarkTestAllocator::install();
    int destroyed = 0;
    {
        CastHandle parent(newObject<TestCast>(&destroyed));
        CastHandle children[3];
        for (int i = 0; i < 3; ++i) {
            children[i] = CastHandle(newObject<TestCast>(&destroyed));
            children[i]->value = i;
            // Set from a raw pointer. A counted link back up would form a cycle with firstChild,
            // and neither cast would ever be freed.
            children[i]->parent = parent.get();
        }
        children[0]->nextSibling = children[1];
        children[1]->nextSibling = children[2];
        parent->firstChild = children[0];
        parent->lastChild = children[2];
        // A private record copy goes back with the cast.
        children[1]->record = static_cast<uint8_t*>(allocateMemory(40));
        // This flag is what makes the cast give the 40-byte block back. Otherwise it would still
        // be live in the final count.
        children[1]->ownsRecordCopy = true;

        std::vector<int> seen;
        for (CastIterator it = parent->childrenBegin(); it.notEqual(parent->childrenEnd()); it.next())
            seen.push_back((*it.currentRef())->value);
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));

        CastIterator single(children[2], children[2], children[2]);
        single.next();
        EXPECT_TRUE(single.currentRef()->empty()) << "the last cast of a run ends it";

        for (auto& child : children)
            child.release();
        EXPECT_EQ(destroyed, 0) << "the parent's links keep its children";
        // The first child holds the second through its sibling link, so letting go of it releases
        // both. The third is also held by lastChild, which is released next. With the parent that
        // makes four destructions by the end of the block.
        parent->firstChild.release();
        parent->lastChild.release();
    }
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(test.live, 0);
}

} // namespace

} // namespace flitmark_object_test
