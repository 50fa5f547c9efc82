/*
 * Turns chain-seed patterns from readable text into a ChainSeedSet, plays them in the game's
 * simulator to see that they fire, and packs the set into bytes. The parser takes the width from
 * the first row and the height from the first finished pattern, and holds all later patterns to
 * them. The three public functions share nothing but the set. Writing repeats the range checks but
 * does not run the simulator, so a caller that wants patterns proven to fire has to call
 * checkChainSeedSet as well.
 */
#include "ChainSeedWriter.h"

#include "ByteWriter.h"
#include "rules/ChainSimulate.h"
#include "rules/GameMode.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"

#include <sstream>
#include <stdexcept>

namespace Formats {

std::vector<uint8_t> buildChainSeed(const ChainSeedSet& set)
{
    if (set.byLength.empty()) throw std::invalid_argument("a chain-seed file needs a length");
    if (set.width <= 0 || set.height <= 0 || (set.width & 1) || set.width > 255 || set.height > 255)
        throw std::invalid_argument("the pattern width must be even and both sizes 1 to 255");
    // Two cells share a byte, and the even width keeps a byte from spanning two rows. A 6 x 12
    // pattern takes 36 bytes, and 38 with the key's column and row in front.
    const size_t cellBytes = static_cast<size_t>(set.width) * static_cast<size_t>(set.height) / 2;
    const size_t recordSize = 2 + cellBytes;
    if (recordSize > 255) throw std::invalid_argument("a pattern record exceeds 255 bytes");
    const int first = set.byLength.begin()->first;
    const int last = set.byLength.rbegin()->first;
    if (first < 0 || last > 255) throw std::invalid_argument("lengths run from 0 to 255");
    // Map keys are sorted and unique, so the count equals the span only without gaps: lengths 3,
    // 4, 6 give 3 entries against a span of 4.
    if (static_cast<int>(set.byLength.size()) != last - first + 1) throw std::invalid_argument("a length is missing");

    // Offsets first: the header, the offset table, then the groups in length order.
    ByteWriter w;
    w.u8(static_cast<uint8_t>(first));
    w.u8(static_cast<uint8_t>(last));
    w.u8(static_cast<uint8_t>(set.width));
    w.u8(static_cast<uint8_t>(set.height));
    // Offsets count from the start of the file. With three lengths the first group starts at 4 +
    // 12 = 16; if it holds two 38-byte records it takes 4 + 76 bytes, and the next starts at 96.
    size_t offset = 4 + 4 * set.byLength.size();
    for (const auto& entry : set.byLength) {
        const size_t n = entry.second.size();
        if (n == 0 || n > 255) throw std::invalid_argument("a length needs 1 to 255 patterns");
        w.u32(static_cast<uint32_t>(offset));
        offset += 4 + n * recordSize;
    }
    for (const auto& entry : set.byLength) {
        const std::vector<ChainSeedPattern>& patterns = entry.second;
        w.u8(static_cast<uint8_t>(patterns.size()));
        w.u8(static_cast<uint8_t>(recordSize));
        w.u16(0);
        for (const ChainSeedPattern& p : patterns) {
            // The offsets above already assume records of equal size, so one odd record would
            // shift every group after it.
            if (p.cells.size() != cellBytes * 2) throw std::invalid_argument("a pattern has the wrong number of cells");
            w.u8(p.keyColumn);
            w.u8(p.keyRow);
            for (size_t i = 0; i < p.cells.size(); i += 2) {
                // The left cell goes into the high four bits: cells 3 and 4 become 0x34. A larger
                // value would spill into its neighbour or be cut off.
                if (p.cells[i] > 15 || p.cells[i + 1] > 15) throw std::invalid_argument("a cell is above 15");
                w.u8(static_cast<uint8_t>(p.cells[i] << 4 | p.cells[i + 1]));
            }
        }
    }
    return w.take();
}

// On failure `set` keeps whatever was read up to the error, so it is usable only after a true
// result.
bool parseChainSeedSource(const std::string& source, ChainSeedSet& set, std::string* error)
{
    set = ChainSeedSet{};
    std::istringstream in(source);
    std::string line;
    int number = 0;
    int length = -1;
    // Points into a vector inside the map. finishPattern clears it before another pattern is
    // pushed, because that push may move the elements.
    ChainSeedPattern* open = nullptr;
    int rowsRead = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    // The key can be checked only here, since the size is unknown while the first pattern is being
    // read. A first pattern without rows leaves the height at 0 and fails on its key row.
    auto finishPattern = [&]() {
        if (!open) return true;
        if (set.height == 0) set.height = rowsRead;
        if (rowsRead != set.height) return fail("a pattern has " + std::to_string(rowsRead) + " rows, not " + std::to_string(set.height));
        if (open->keyColumn >= set.width || open->keyRow >= set.height) return fail("the key lies outside its pattern");
        open = nullptr;
        return true;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "colours") {
            if (!finishPattern()) return false;
            if (!(words >> set.colours) || set.colours < 3 || set.colours > 5) return fail("colours must be 3 to 5");
        } else if (word == "length") {
            if (!finishPattern()) return false;
            if (!(words >> length) || length < 1 || length > 255) return fail("a length is 1 to 255");
            if (set.byLength.count(length)) return fail("length " + std::to_string(length) + " comes twice");
            // Creates the entry even if no pattern follows, so that a repeated length and an empty
            // one are both noticed.
            set.byLength[length];
        } else if (word == "pattern") {
            if (!finishPattern()) return false;
            if (length < 0) return fail("a pattern before its length");
            std::string key;
            int column = -1, row = -1;
            // Column and row are read as int so that the range test comes before the narrowing:
            // 300 would otherwise turn into 44.
            if (!(words >> key >> column >> row) || key != "key" || column < 0 || row < 0 || column > 255 || row > 255)
                return fail("expected: pattern key COLUMN ROW");
            set.byLength[length].push_back({});
            open = &set.byLength[length].back();
            open->keyColumn = static_cast<uint8_t>(column);
            open->keyRow = static_cast<uint8_t>(row);
            rowsRead = 0;
        } else {
            if (!open) return fail("a row outside a pattern");
            if (set.width == 0) set.width = static_cast<int>(line.size());
            if (static_cast<int>(line.size()) != set.width) return fail("every row has " + std::to_string(set.width) + " cells");
            if (set.height != 0 && rowsRead >= set.height) return fail("a pattern has more rows than the first");
            for (char ch : line) {
                if (ch == '.') open->cells.push_back(0);
                else if (ch >= '1' && ch <= '9') open->cells.push_back(static_cast<uint8_t>(ch - '0'));
                else return fail(std::string("unknown cell '") + ch + "'");
            }
            ++rowsRead;
        }
    }
    ++number;
    // No keyword follows the last pattern to close it, so it is closed here; an error found from
    // here on names the line after the last.
    if (!finishPattern()) return false;
    if (set.colours == 0) return fail("no colour count");
    if (set.byLength.empty()) return fail("no patterns");
    for (const auto& [l, patterns] : set.byLength)
        if (patterns.empty()) return fail("length " + std::to_string(l) + " has no pattern");
    if (set.width & 1) return fail("the pattern width must be even");
    return true;
}

namespace {

using Nubi::ChainSimulate::NubiChainSimulateBase;
using Nubi::ChainSimulate::SimCell;

// The cells of the key's group (4-neighbours of its colour), as cell indices.
std::vector<int> keyGroup(NubiChainSimulateBase& sim, int key)
{
    // The vector is both result and work queue. The loop goes by index because push_back may
    // reallocate while it runs. Steps of 8 are rows and steps of 1 are columns; from columns 1 to
    // 6 a sideways step stays in the same row.
    std::vector<int> group{key};
    std::vector<bool> seen(128, false);
    seen[key] = true;
    const uint8_t colour = sim.cells[key].kind;
    for (size_t i = 0; i < group.size(); ++i)
        for (int n : {group[i] - 8, group[i] + 8, group[i] - 1, group[i] + 1})
            if (n >= 0 && n < 128 && !seen[n] && sim.cells[n].kind == colour) {
                seen[n] = true;
                group.push_back(n);
            }
    return group;
}

// Returns an empty string for a good pattern, else the reason. Each test reloads `start`, so
// nothing one simulation leaves behind reaches the next.
std::string checkPattern(const ChainSeedSet& set, int length, const ChainSeedPattern& p)
{
    Nubi::Player::RulesPlayer player(0, 0, 0, Nubi::GameMode::classicDefaultRuleRecord());
    player.setChainPower(Nubi::GameMode::classicChainPower(), 32);
    NubiChainSimulateBase sim(nullptr, &player);
    if (!sim.setupGrid(8, 16, 2, 4)) return "the simulator refused its grid";
    SimCell start[128];
    // Copying the prepared grid first keeps what setupGrid put in the cells around the pattern;
    // only the kinds inside it are replaced.
    for (int i = 0; i < 128; ++i) start[i] = sim.cells[i];
    for (int r = 0; r < set.height; ++r)
        for (int c = 0; c < set.width; ++c) {
            const uint8_t n = p.cells[static_cast<size_t>(r * set.width + c)];
            if (n > set.colours) return "a cell is not one of the file's colours";
            // Pattern columns 0 to 5 land in grid columns 1 to 6, and rows 0 to 11 in grid rows 3
            // to 14.
            start[sim.cellIndex(c + 1, r + 3)].kind = n;
        }
    const int key = sim.cellIndex(p.keyColumn + 1, p.keyRow + 3);
    const uint8_t colour = start[key].kind;
    if (colour == 0) return "the key cell is empty";

    sim.loadCells(start);
    if (sim.fallPass(sim.getCells())) return "blobs hang in the air";
    sim.loadCells(start);
    sim.relinkAll(sim.getCells());
    sim.collectColours();
    if (sim.simulate(0, nullptr, nullptr) != 0) return "a group is complete before the key blob";

    sim.loadCells(start);
    sim.relinkAll(sim.getCells());
    const std::vector<int> group = keyGroup(sim, key);
    if (static_cast<int>(group.size()) >= sim.getEraseCount()) return "the key group is already complete";
    bool fired = false;
    for (int column = 1; column <= 6; ++column) {
        sim.loadCells(start);
        sim.relinkAll(sim.getCells());
        const int row = sim.dropInto(column, 2, colour);
        // A row below 3 lies above the pattern's top row, so this column has no room for the blob.
        if (row < 3) continue;
        const int at = sim.cellIndex(column, row);
        // Without this test, a blob landing elsewhere could complete another group of the same
        // colour and pass for a chain started at the key.
        bool touches = false;
        for (int g : group) touches = touches || g == at - 8 || g == at + 8 || g == at - 1 || g == at + 1;
        if (!touches) continue;
        const int chain = sim.simulate(0, nullptr, nullptr);
        // A longer or shorter chain does not fail the pattern; the next column is tried, and one
        // exact match is enough.
        if (chain == length) {
            fired = true;
            break;
        }
    }
    if (!fired) return "no blob added to the key group fires exactly " + std::to_string(length) + " links";
    return {};
}

} // namespace

bool checkChainSeedSet(const ChainSeedSet& set, std::string* error)
{
    // checkPattern's shift into the grid and its drop columns 1 to 6 hold for this size alone.
    if (set.width != 6 || set.height != 12) {
        if (error) *error = "patterns are checked at 6 x 12 cells";
        return false;
    }
    for (const auto& [length, patterns] : set.byLength)
        for (size_t i = 0; i < patterns.size(); ++i) {
            const std::string why = checkPattern(set, length, patterns[i]);
            if (!why.empty()) {
                if (error) *error = "length " + std::to_string(length) + ", pattern " + std::to_string(i + 1) + ": " + why;
                return false;
            }
        }
    return true;
}

} // namespace Formats
