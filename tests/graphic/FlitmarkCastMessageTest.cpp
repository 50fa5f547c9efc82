// Cast text holders: messages placed, aligned and filled in where a layout's text cast sits.
#include "graphic/FlitmarkCastMessage.h"

#include "formats/MtxWriter.h"
#include "formats/SwifWriter.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Layer.h"
#include "runtime/TaskBase.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "runtime/Memory.h"
#include "support/FlitmarkLayoutFixture.h"
#include "support/TextTestFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace flitmark_cast_message_test {

namespace {

// Drives a text holder from a layout cast or a message table to what its writer would show. The
// fixture makes a holder with a two-glyph font; label() supplies a cast to attach and
// useMessages() a table to pick a row and column from. Tests set arguments, scale or literal text
// first and then call refresh(), which applies them. Substituted arguments stay in the table's
// message, so a later refresh() starts from the already changed text.
constexpr char16_t HOLD = 0xF882;

class CastMessage : public FlitmarkLayoutTest {
protected:
    void SetUp() override
    {
        FlitmarkLayoutTest::SetUp();
        taskSystemInit();
        // The 10 is how far a glyph moves the cursor; LiteralTextIsTypedAtOnce relies on it.
        font.glyphs[u'A'] = {0, 8, 10, 0};
        font.glyphs[u'7'] = {0, 8, 10, 0};
        font.height = 16;
        holder = new FlitmarkCastMessage(nullptr, 42);
        // The writer gets a pointer to the fixture's own font, which outlives the holder because
        // TearDown() deletes the holder first.
        holder->manager()->writer()->setFont(&font);
    }
    void TearDown() override
    {
        // Undoes SetUp() in reverse: the holder goes while the task system and the layout fixture
        // are still up.
        textHolderDelete(holder);
        taskSystemTerm();
        FlitmarkLayoutTest::TearDown();
    }
    // A layer with the text cast "label" at (x, y) carrying user data.
    Flitmark::CastHandle label(float x, float y, std::vector<swif::UserEntry> user)
    {
        swif::Layer l;
        l.name = "text";
        swif::Cast c = cast("label", 1);
        c.data.position[0] = x;
        c.data.position[1] = y;
        c.data.color = 0x80FFFFFF;
        c.hasUserData = true;
        c.userData = std::move(user);
        swif::addCast(l, c);
        loadLayer(l);
        // The handle is empty when the layer did not load, so a caller can test it before
        // attaching.
        return layer ? layer->findCast("label") : Flitmark::CastHandle();
    }
    void useMessages(const std::vector<std::u16string>& messages)
    {
        const std::vector<uint8_t> bytes = Formats::buildMtx({messages});
        // The vector dies when this method returns; the copy stays allocated for the table
        // attached to it.
        void* image = memAlloc(bytes.size(), kHeapThreadDefault, 16, 0);
        std::memcpy(image, bytes.data(), bytes.size());
        ASSERT_TRUE(holder->manager()->table()->attach(image, bytes.size()));
    }
    std::u16string shown() const
    {
        char16_t out[64];
        // Reads the table's message, not the writer's output, with the tag and its parameter
        // dropped: "A", HOLD, 0, "____AAAA" reads as "A____AAAA".
        holder->manager()->textCopyStripped(out, 64, holder->manager()->table()->message(0, 0));
        return out;
    }

    TextTestFont font;
    FlitmarkCastMessage* holder = nullptr;
};

TEST_F(CastMessage, TheCastPlacesAndAlignsTheText)
{
    Flitmark::CastHandle c = label(0, 0, {{"font_type", 2}, {"font_align_h", 1}, {"font_align_v", 3}});
    ASSERT_TRUE(c);
    // Set before attaching, so that the refused value 3 has a known earlier alignment to leave in
    // place.
    holder->alignV = 2;
    holder->attachCast(c, true);
    EXPECT_FALSE(c) << "the holder takes the cast over";
    EXPECT_EQ(holder->screenX(), 960.0f);
    EXPECT_EQ(holder->screenY(), 540.0f);
    EXPECT_EQ(holder->getFontType(), 2);
    EXPECT_EQ(holder->alignH, 1);
    EXPECT_EQ(holder->alignV, 2) << "3 is no alignment: the previous one stays";
    EXPECT_EQ(castTextHolders(), holder);

    // Attaching emptied c, so the cast is looked up again to move it.
    Flitmark::CastHandle moved = layer->findCast("label");
    static_cast<Flitmark::Cast2D*>(moved.get())->setPosition(100, 200);
    holder->updateCastPosition();
    // The layout's origin is the screen's middle: 960 + 100 is 1060 and 540 - 200 is 340.
    EXPECT_EQ(holder->screenX(), 1060.0f);
    EXPECT_EQ(holder->screenY(), 340.0f) << "the layout's y grows upward";
}

TEST_F(CastMessage, ArgumentsAreWrittenIntoTheSharedTable)
{
    useMessages({std::u16string(u"A") + HOLD + char16_t(0) + u"____AAAA"});
    Flitmark::CastHandle c = label(0, 0, {});
    holder->attachCast(c, true);
    holder->row = 0;
    holder->column = 0;
    holder->setTagArgF(HOLD, "%d", 777);
    // Counted in raw codes, HOLD is 1, its parameter 2 and the underscores 3 to 6, so 9 is the
    // third A of the last four.
    holder->setIndexArgF(9, "%s", "77");
    for (int i = 0; i < 3; ++i)
        holder->setTagArgF(HOLD, "%s", ""); // empty arguments change nothing
    // The three empty arguments above took up slots 3 to 5, so the list is already full here.
    holder->setIndexArgF(0, "%s", "");
    holder->setTagArgF(HOLD, "%s", "sixth");
    EXPECT_EQ(holder->argCount(), 5) << "a sixth argument is ignored";
    holder->refresh();
    EXPECT_EQ(shown(), u"A777_AA77") << "the position argument counts the tag codes too";
    // The cast holds its alpha 0x80 in the top byte, the manager in the lowest.
    EXPECT_EQ(holder->manager()->color, 0xFFFFFF80u) << "the cast's alpha";

    holder->clearArgs();
    holder->setTagArgF(HOLD, "%d", 5);
    holder->refresh();
    // Only the first 7 of 777 is overwritten, and the 77 at the end remains although its argument
    // was cleared.
    EXPECT_EQ(shown(), u"A577_AA77") << "shorter arguments leave the first substitution's characters";
}

TEST_F(CastMessage, WithoutARowOnlyScaleAndRotationChange)
{
    useMessages({u"AA"});
    holder->scale[0] = 2.0f;
    holder->scale[1] = 3.0f;
    holder->scaleSet = true;
    holder->rotation = 0x4000;
    holder->row = FlitmarkCastMessage::kNone;
    holder->column = 0;
    // A marker value: placing the text would move the cursor away from it.
    holder->manager()->cursorX = 5.0f;
    holder->refresh();
    EXPECT_EQ(holder->manager()->message(), nullptr);
    EXPECT_EQ(holder->manager()->writer()->scaleX, 2.0f);
    EXPECT_EQ(holder->manager()->writer()->angle, 0x4000);
    EXPECT_EQ(holder->manager()->cursorX, 5.0f) << "nothing placed";
}

TEST_F(CastMessage, LiteralTextIsTypedAtOnce)
{
    // This position maps to the screen's top left corner, 960 - 960 and 540 - 540, so the cursor
    // starts at x 0.
    Flitmark::CastHandle c = label(-960, 540, {});
    holder->attachCast(c, true);
    holder->setTextF("%s%d", "A", 7);
    holder->refresh();
    EXPECT_EQ(holder->manager()->message(), nullptr) << "typed to its end";
    EXPECT_GT(holder->manager()->writer()->codeCount(), 0u);
    EXPECT_EQ(holder->manager()->cursorX, 20.0f) << "two glyphs of 10 from x 0";
    holder->setTextF("%s", "a text far longer than the thirty-one characters a literal holds");
    holder->refresh();
}

} // namespace

} // namespace flitmark_cast_message_test
