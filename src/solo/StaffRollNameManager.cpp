#include "solo/StaffRollNameManager.h"

#include <cmath>

#include "graphic/Flitmark/Cast.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"

namespace {

constexpr char kFont[] = "vost/text/adventure/staff_roll_characterJapanese.narc";
constexpr int kBoxLength = 512;
constexpr uint8_t kDrawLayer = 20;
constexpr float kPictureX = 20.0f;

const char16_t* textEnd(const char16_t* text)
{
    while (*text) ++text;
    return text;
}

} // namespace

StaffRollNameManager::StaffRollNameManager(TaskBase* owner, const char16_t* const* source, int32_t count,
                                           const Picture pictureCasts[2], int32_t duration)
{
    if (pictureCasts) {
        pictures[0] = pictureCasts[0];
        pictures[1] = pictureCasts[1];
    }
    lineCount = count < 0 ? 0 : (count > kMaxLines ? kMaxLines : count);
    for (int32_t i = 0; i < lineCount; ++i) {
        lines[i].form = StaffRollLine::parse(source[i]);
        lines[i].end = textEnd(lines[i].form.text);
    }
    if (owner) {
        for (Slot& slot : slots) {
            slot.box = new MessageManager(owner, 1, kBoxLength);
            if (!slot.box) continue;
            slot.box->layer = kDrawLayer;
            slot.box->setFont(kFont);
            slot.box->visible = false;
        }
        if (slots[0].box) {
            const float measured = slots[0].box->measureHeight(u"A");
            if (measured > 0.0f) lineHeight = measured + 2.0f;
        }
    }
    layoutLines(duration);
}

void StaffRollNameManager::layoutLines(int32_t duration)
{
    float at = 0.0f;
    for (int32_t i = 0; i < lineCount; ++i) {
        Line& line = lines[i];
        line.start = at;
        const int32_t picture = line.form.picture;
        line.height = (picture == 1 || picture == 2) ? pictures[picture - 1].height : lineHeight;
        line.endPosition = line.start + line.height + kScreenHeight;
        if (picture == 2) line.centre = line.start + line.height / 2.0f + kScreenHeight / 2.0f;
        at += line.height;
    }
    totalHeight = lineCount > 0 ? lines[lineCount - 1].endPosition : 0.0f;
    speed = totalHeight / static_cast<float>(duration > 0 ? duration : 1);
}

void StaffRollNameManager::take(int32_t index)
{
    Slot& slot = slots[nextSlot];
    nextSlot = (nextSlot + 1) % kSlots;
    slot.active = true;
    slot.line = index;
    slot.last = index == lineCount - 1;
    const Line& line = lines[index];
    if (line.form.picture == 1 || line.form.picture == 2) {
        // The roll starts with every layer hidden: the picture's layer shows with its cast.
        Picture& picture = pictures[line.form.picture - 1];
        if (picture.layer) picture.layer->setHidden(false);
        if (Flitmark::Cast* cast = picture.cast.get()) cast->setHidden(0);
        return;
    }
    slot.typed = 0;
    if (!slot.box) return;
    slot.box->visible = !line.form.empty;
    slot.box->color = slot.box->defaultColor = line.form.heading ? StaffRollLine::kHeadingColour : StaffRollLine::kPlainColour;
    slot.box->outlineColor = line.form.heading ? StaffRollLine::kHeadingOutline : 0;
}

void StaffRollNameManager::place(Slot& slot)
{
    const Line& line = lines[slot.line];
    // A line enters at the bottom of the screen and leaves at the top; a thank-you picture
    // stops at its centre.
    const float at = line.centre >= 0.0f && position > line.centre ? line.centre : position;
    slot.y = 540.0f - (kScreenHeight - (at - line.start));
    if (line.form.picture == 1 || line.form.picture == 2) {
        const Flitmark::CastHandle& cast = pictures[line.form.picture - 1].cast;
        if (cast) {
            // The slot's height is the top of its line, as for a text line; the cast stands
            // on its centre.
            const float where[3] = {kPictureX, slot.y - line.height / 2.0f, 0.0f};
            const float scale[3] = {1.0f, 1.0f, 1.0f};
            flitSetCastTransform(cast, where, scale);
        }
        return;
    }
    if (!slot.box || line.form.empty) return;
    // The writer keeps what was typed where it was typed, so the line is typed again at its
    // new height every frame: emptied, placed by its whole text, and typed as far as it has
    // come (one character more each frame).
    const float x = line.form.heading ? StaffRollLine::kHeadingX : StaffRollLine::kPlainX;
    const int32_t length = static_cast<int32_t>(line.end - line.form.text);
    if (slot.typed < length) ++slot.typed;
    slot.box->setMessageText(nullptr, nullptr);
    slot.box->setMessageText(line.form.text, line.end);
    slot.box->setAlignH(x, line.form.align);
    slot.box->setAlignV(540.0f - slot.y, 0);
    slot.box->setMessageText(line.form.text, line.form.text + slot.typed);
    slot.box->typeText();
}

void StaffRollNameManager::scroll()
{
    if (!running || finished) return;
    const float before = std::floor(position);
    position += speed;
    if (std::floor(position) != before) {
        while (nextLine < lineCount && position >= lines[nextLine].start) take(nextLine++);
    }
    for (Slot& slot : slots) {
        if (!slot.active) continue;
        const Line& line = lines[slot.line];
        if (line.centre < 0.0f && position >= line.endPosition) {
            slot.active = false;
            if (slot.box) {
                slot.box->visible = false;
                slot.box->setMessageText(nullptr, nullptr);  // what was typed goes too
            }
            if (slot.last) {
                finished = true;
                running = false;
            }
            continue;
        }
        place(slot);
    }
}
