// Text benchmarks: a frame's text (8 writers of 256 glyphs: 12,288 vertices) walked from
// the code buffer into vertex records, with glyphs found through a font file's code hash;
// message measuring.

#include "graphic/FifParser.h"
#include "graphic/MessageText.h"
#include "graphic/ResFontBase.h"
#include "graphic/TextCodeBuffer.h"

#include "formats/FontWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A font answering from a parsed font file; pages are markers that are never dereferenced.
class BenchFont : public ResFontBase {
public:
    BenchFont() : ResFontBase(nullptr)
    {
        Formats::FontFile f;
        f.pageCount = 4;
        // 256 consecutive codes, 0x20 to 0x11F, each given the cell numbered code minus 0x20: code
        // 0x60 takes cell 64.
        for (uint16_t c = 0x20; c < 0x20 + 4 * 64; ++c) f.glyphs.push_back({1, 18, 3, c, uint16_t(c - 0x20)});
        // Kept in a member so that the memory handed to the parser lives as long as the font.
        bytes_ = Formats::buildFontFile(f);
        parser_.parse(bytes_.data(), bytes_.size());
    }
    bool load(const char*, int) override { return false; }
    int lineHeight() const override { return parser_.charHeight(); }
    int charWidth() const override { return parser_.charWidth(); }
    void getGlyph(FontGlyph& out, uint16_t code) override
    {
        // Cleared first, so a code the font lacks leaves an empty glyph with no texture rather
        // than the caller's previous one.
        out = FontGlyph{};
        const uint16_t i = parser_.find(code);
        if (i == FifParser::kNone) return;
        const FifGlyphRecord r = parser_.record(i);
        const FifCell cell = parser_.cellOf(r.cell);
        out.left = r.left;
        out.width = r.width;
        // The pen moves by both side bearings plus the width, 1 + 18 + 3 = 22 here; the sum must
        // stay below 256 to fit the byte.
        out.advance = uint8_t(r.left + r.width + r.right);
        out.height = parser_.charHeight() & 0xFF;
        // The source starts past the left bearing inside the cell, so the quad covers only the
        // glyph's own width.
        out.sourceX = r.left + cell.column * parser_.cellWidth();
        out.sourceY = cell.row * parser_.cellHeight();
        out.page = cell.page;
        // Each page gets its own address, so pages can be told apart by pointer without a device;
        // texture and block share the marker.
        out.texture = reinterpret_cast<ResTex*>(&markers_[cell.page]);
        out.block = reinterpret_cast<VramBlock*>(&markers_[cell.page]);
    }
    FontMetrics metrics(uint16_t code) const override
    {
        const uint16_t i = parser_.find(code);
        if (i == FifParser::kNone) return kUnknownMetrics;
        const FifGlyphRecord r = parser_.record(i);
        return {r.left, r.width, uint8_t(r.left + r.width + r.right)};
    }
    void detach() override {}
    ResTex* pageTexture(int, int) const override { return nullptr; }

private:
    std::vector<uint8_t> bytes_;
    FifParser parser_;
    alignas(16) char markers_[4][16] = {};
};

// Six vertices per quad into a frame-sized array, as the draw writes them.
struct VertexSink : TextGlyphSink {
    struct Vertex {
        float x, y, z, u, v;
        uint32_t color;
    };
    void page(ResTex*) override { ++pages; }
    void quad(const TextQuad& q) override
    {
        static const int order[6] = {0, 1, 2, 2, 1, 3};
        // Two triangles, 0-1-2 and 2-1-3, sharing the edge between corners 1 and 2.
        for (int k : order) {
            // The bound drops vertices beyond the array instead of growing it, so no allocation
            // enters the timing. Y changes sign on the way in.
            if (used < vertices.size()) vertices[used++] = {q.x[k], -q.y[k], q.z, q.u[k], q.v[k], q.color};
        }
    }
    std::vector<Vertex> vertices = std::vector<Vertex>(12288);
    size_t used = 0;
    int pages = 0;
};

void BM_FrameOfText(benchmark::State& state)
{
    BenchFont font;
    std::vector<TextCodeBuffer*> writers;
    std::u16string line;
    // Steps of 7 modulo 200 give 64 different codes, all within the font: i = 28 gives offset 196,
    // and i = 29 wraps to 3.
    for (int i = 0; i < 64; ++i) line.push_back(char16_t(0x20 + (i * 7) % 200));
    for (int w = 0; w < 8; ++w) {
        auto* writer = new TextCodeBuffer(256);
        writer->setFont(&font);
        writer->reset();
        // Four lines of 64 codes make the 256 the writer was created for.
        for (int l = 0; l < 4; ++l) {
            writer->setPosition(10.0f, 40.0f * float(l));
            writer->writeText(line.c_str());
        }
        writers.push_back(writer);
    }
    VertexSink sink;
    for (auto _ : state) {
        // Without this rewind the array would be full after one frame and later frames would store
        // nothing.
        sink.used = 0;
        for (TextCodeBuffer* writer : writers) writer->layout(sink);
        benchmark::DoNotOptimize(sink.vertices.data());
    }
    // The last frame's count: 8 writers x 256 glyphs x 6 = 12,288 when every glyph yields a quad;
    // a lower figure means some did not.
    state.counters["vertices"] = double(sink.used);
    // Deleted while the font they point to is still alive.
    for (TextCodeBuffer* writer : writers) delete writer;
}
BENCHMARK(BM_FrameOfText)->Unit(benchmark::kMicrosecond);

void BM_MeasureMessage(benchmark::State& state)
{
    BenchFont font;
    TextCodeBuffer writer(16);
    writer.setFont(&font);
    std::u16string message;
    // Places 31, 63 and so on to 255 hold 0xF8FD, giving eight runs of 31 letters; with the
    // closing 0xF8FF the message is 257 units long.
    for (int i = 0; i < 256; ++i) message.push_back(i % 32 == 31 ? char16_t(0xF8FD) : char16_t(0x41 + i % 26));
    message.push_back(0xF8FF);
    for (auto _ : state) {
        float w = MessageText::measureWidth(message.data(), message.data() + message.size(), writer, 0.0f);
        float h = MessageText::measureHeight(message.data(), message.data() + message.size(), writer, 0.0f, 3.0f);
        // Adding both results keeps either measurement from being optimised away.
        benchmark::DoNotOptimize(w + h);
    }
}
BENCHMARK(BM_MeasureMessage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
