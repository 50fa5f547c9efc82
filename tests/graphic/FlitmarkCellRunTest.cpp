/*
 * Exercises a run of cells, that is, a start index and a count inside a larger counted array. A
 * run binds only if it fits completely; once bound, it can be looked up in another array, filled
 * from a source, or given a texture. The arrays come from the test allocator, which has to be
 * installed before they are created.
 */
#include "graphic/Flitmark/CellRun.h"

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Cell.h"

#include <gtest/gtest.h>

#include "support/FlitmarkTestAllocator.h"

namespace flitmark_cell_run_test {

namespace {

using Flitmark::CellRun;
using Flitmark::FMS_CELL2D;
using Flitmark::FMS_CELL3D;

// A counted cell array that goes back to the allocator at the end of the test.
template <typename Cell>
struct Cells {
    // The allocation can yield null, so the tests assert on the array before they use it.
    explicit Cells(size_t count) : array(Flitmark::newCountedArray<Cell>(count)) {}
    ~Cells() { Flitmark::deleteCountedArray(array); }
    Cell* array;
};

TEST(FlitmarkCellRun, BindsOnlyARunThatFits)
{
    FlitmarkTestAllocator::install();
    Cells<FMS_CELL2D> cells(6);
    ASSERT_NE(cells.array, nullptr);
    // The array has 6 cells. A run of 4 from index 2 ends exactly at 6 and fits, while one from
    // index 3 would end at 7. An empty run does not bind either, and 0xFFFFFFFF + 2 would come out
    // as 1 in 32 bits.
    const struct {
        uint32_t first, count;
        bool binds;
    } cases[] = {
        {0, 6, true}, {2, 4, true}, {5, 1, true}, {3, 4, false}, {6, 1, false}, {0, 0, false},
        {0xFFFFFFFFu, 2, false}, // would wrap in 32 bits
    };
    for (const auto& c : cases) {
        CellRun<FMS_CELL2D> run;
        run.bind(cells.array, c.first, c.count);
        EXPECT_EQ(run.first != nullptr, c.binds) << c.first << "+" << c.count;
        // An unbound run keeps -1 as its index, which no valid start can equal.
        EXPECT_EQ(run.index, c.binds ? static_cast<int32_t>(c.first) : -1);
        if (c.binds) {
            EXPECT_EQ(run.first, cells.array + c.first);
        }
    }
    CellRun<FMS_CELL2D> unbound;
    unbound.bind(nullptr, 0, 1);
    EXPECT_EQ(unbound.first, nullptr);
}

TEST(FlitmarkCellRun, LooksTheRunUpInAnotherArray)
{
    FlitmarkTestAllocator::install();
    Cells<FMS_CELL3D> layer(8);
    Cells<FMS_CELL3D> shorter(4);
    ASSERT_NE(layer.array, nullptr);
    ASSERT_NE(shorter.array, nullptr);
    CellRun<FMS_CELL3D> run;
    EXPECT_EQ(run.in(layer.array, 2), nullptr) << "never bound";
    run.bind(layer.array, 3, 2);
    EXPECT_EQ(run.in(nullptr, 2), layer.array + 3) << "null means the bound run";
    EXPECT_EQ(run.in(layer.array, 2), layer.array + 3);
    // The index is kept but the count is checked afresh against the given array: 3 + 1 fits in 4
    // cells, 3 + 2 does not.
    EXPECT_EQ(run.in(shorter.array, 1), shorter.array + 3);
    EXPECT_EQ(run.in(shorter.array, 2), nullptr) << "the run would end past the array";
}

TEST(FlitmarkCellRun, CopiesAndMarksOnlyTheBoundRun)
{
    FlitmarkTestAllocator::install();
    Cells<FMS_CELL2D> source(2);
    Cells<FMS_CELL2D> target(5);
    ASSERT_NE(source.array, nullptr);
    ASSERT_NE(target.array, nullptr);
    source.array[0].setVertexColor(0, 0xFF112233u);
    source.array[1].setVertexColor(3, 0x80445566u);

    CellRun<FMS_CELL2D> refused;
    // Cells 4 and 5 would be needed but the target ends at 4, so the copy is refused as a whole
    // and not even cell 4 is written.
    refused.copy(source.array, target.array, 4, 2);
    EXPECT_EQ(refused.first, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(target.array[i].visibleMask, 0u) << i;

    CellRun<FMS_CELL2D> run;
    run.copy(source.array, target.array, 1, 2);
    ASSERT_EQ(run.first, target.array + 1);
    EXPECT_EQ(target.array[1].vertexColors[0], 0xFF112233u);
    EXPECT_EQ(target.array[2].vertices[3].color, 0x80445566u);
    // Setting the colour of vertex 3 also set bit 3 of the mask, and the copy carries both over.
    EXPECT_EQ(target.array[2].visibleMask, 1u << 3);
    EXPECT_EQ(target.array[3].visibleMask, 0u);

    // The address of this integer merely stands for a texture object; the checks compare pointers.
    // Cells 0 and 3, on either side of the run, must stay null.
    int object = 0;
    run.setTexture(&object, 2);
    EXPECT_EQ(target.array[0].textureObject, nullptr);
    EXPECT_EQ(target.array[1].textureObject, &object);
    EXPECT_EQ(target.array[2].textureObject, &object);
    EXPECT_EQ(target.array[3].textureObject, nullptr);
    CellRun<FMS_CELL2D>().setTexture(&object, 2); // unbound: nothing to mark
}

} // namespace

} // namespace flitmark_cell_run_test
