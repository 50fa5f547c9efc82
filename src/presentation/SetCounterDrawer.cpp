#include "presentation/SetCounterDrawer.h"

#include "graphic/MessageManager.h"
#include "graphic/ResTex.h"
#include "graphic/ResText.h"
#include "graphic/Sprite.h"
#include "graphic/TextWriter.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "presentation/Bg2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/cNubi8P.h"

namespace Nubi::P2P {

namespace {

constexpr uint8_t kLayer = 55;
constexpr uint8_t kTextLayer = 54;
constexpr uint32_t kTextColor = 0x808080FFu;
constexpr float kCentres[2][2] = {{867.0f, 942.0f}, {1053.0f, 942.0f}};
// The field origins of the 8-player layout plus (57, -180).
constexpr float kCentres8P[4][2] = {{199.0f, 60.0f}, {617.0f, 60.0f}, {1037.0f, 60.0f}, {1455.0f, 60.0f}};

// The 8-player frame sheet, while the 8-player stage stands.
ResTex* eightPlayerSheet()
{
    auto* scene = dynamic_cast<P8P::cNubi8P*>(nubi2PScene);
    return scene && stageBackgroundShown() ? scene->getFrameTexture() : nullptr;
}

} // namespace

void SetCounterDrawer::centre(int player, bool moreThanTwo, float* x, float* y)
{
    const float* c = moreThanTwo ? kCentres8P[player & 3] : kCentres[player & 1];
    *x = c[0];
    *y = c[1];
}

SetCounterDrawer::SetCounterDrawer(TaskBase* parent, const Main::SetCounter* counter, uint32_t archive, int playerCount)
    : TaskBase(1, parent), counter_(counter), players_(playerCount < 0 ? 0 : (playerCount > kPlayers ? kPlayers : playerCount)),
      moreThanTwo_(playerCount > 2 ? 1 : 0)
{
    // With more than two players the plates are cells of the 8-player stage frame's sheet,
    // taken when that stage stands (without it they stay hidden).
    if (!moreThanTwo_) plateTexture_ = ResTex::uploadedFromArchive(this, archive, kPlateEntry, 3);
    const float w = moreThanTwo_ ? kPlateWidth8P : kPlateWidth, h = moreThanTwo_ ? kPlateHeight8P : kPlateHeight;
    for (int i = 0; i < kPlayers; ++i) {
        Sprite* plate = new Sprite(this, plateTexture_);
        if (plate) {
            plate->u = moreThanTwo_ ? kPlateU8P : 0.0f;
            plate->v = moreThanTwo_ ? kPlateV8P : 0.0f;
            plate->width = w;
            plate->height = h;
            plate->pivot = SprPair{w / 2.0f, h / 2.0f};
            plate->layer = kLayer;
            plate->updateQuad();
            plate->setVisible(false);
        }
        plates_[i] = plate;
        MessageManager* box = new MessageManager(this, 1, 0);
        if (box) {
            box->setFont(kFont);
            if (box->table()) box->table()->load(kTable);
            box->mode = 0;
            box->typingOff = true;
            box->lineSpacing = 0.0f;
            box->layer = kTextLayer;
            box->color = box->defaultColor = kTextColor;
            box->visible = false;
            if (TextWriter* writer = box->writer()) {
                writer->layer = kTextLayer;
                writer->setScale(textScale(), textScale());
                writer->setVisible(false);
            }
        }
        boxes_[i] = box;
    }
    for (int i = 0; i < players_; ++i) {
        if (plates_[i]) {
            float x = 0.0f, y = 0.0f;
            centre(i, moreThanTwo_ != 0, &x, &y);
            plates_[i]->position = SprPair{x, y};
        }
        updateText(i);
    }
}

SetCounterDrawer::~SetCounterDrawer() = default;

void SetCounterDrawer::updateText(int i)
{
    if (i < 0 || i >= kPlayers) return;
    const int value = counter_ ? counter_->shown[i] : 0;
    if (lastShown_[i] != -1 && lastShown_[i] == value) return;
    lastShown_[i] = value;
    MessageManager* box = boxes_[i];
    if (!box || !box->writer()) return;
    // The table's first message is the plate's format; its number is put in as a checked
    // value, the text is never handed to a printf.
    // The box lets go of the last number first: while that is its message, a copy from the
    // table would be bounded by the old number's end and come out empty.
    box->setMessageText(nullptr, nullptr);
    char16_t format[kTextUnits] = {};
    const char16_t* message = box->table() ? box->table()->message(0, 0) : nullptr;
    if (message) box->textCopyStripped(format, kTextUnits, message);
    box->writer()->reset();
    box->writer()->setScale(textScale(), textScale());
    matchFormatNumberedName(texts_[i], kTextUnits, message ? format : u"%d", value);
    const char16_t* end = texts_[i];
    while (*end) ++end;
    float x = 0.0f, y = 0.0f;
    centre(i, moreThanTwo_ != 0, &x, &y);
    box->setMessageText(texts_[i], end);
    box->setAlignH(x, 1);
    box->lineStartY = box->cursorY = y - box->measureHeight(texts_[i]) / 2.0f;
    box->wait = 0.0f;
    box->typeText();
    ++prints_;
}

void SetCounterDrawer::update()
{
    ResTex* sheet = moreThanTwo_ ? eightPlayerSheet() : nullptr;
    if (!stageBackgroundShown() || (moreThanTwo_ && !sheet)) {
        for (int i = 0; i < players_; ++i)
            if (plates_[i]) plates_[i]->setVisible(false);
        if (moreThanTwo_) plateTexture_ = nullptr;
        return;
    }
    if (moreThanTwo_ && !plateTexture_) {
        plateTexture_ = sheet;
        for (int i = 0; i < players_; ++i)
            if (plates_[i]) plates_[i]->texture = sheet;
    }
    for (int i = 0; i < players_; ++i) {
        updateText(i);
        if (plates_[i] && plates_[i]->isHidden()) plates_[i]->setVisible(true);
        if (!boxShown_[i] && boxes_[i]) {
            boxShown_[i] = 1;
            boxes_[i]->visible = true;
            if (TextWriter* writer = boxes_[i]->writer()) writer->setVisible(true);
        }
    }
}

} // namespace Nubi::P2P
