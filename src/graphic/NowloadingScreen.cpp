/*
 * Runs one loading screen that several loaders can ask for at the same time. The first
 * nowloadingAcquire makes the shared holder and opens a request on the screen; later ones raise
 * the holder's count, and the release that brings it to zero deletes the holder, whose destructor
 * closes the request. Meanwhile step moves the scene from "in" to "loop", and leave switches it to
 * "out". The screen has to be created before the first acquire, because a holder picks up the
 * instance only when it is made.
 */
#include "graphic/NowloadingScreen.h"

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Graphic.h"
#include "graphic/ResFlitmarkProject.h"
#include "runtime/FileArchive.h"

NowloadingHolder* nowloadingHolder = nullptr;

namespace {

NowloadingScreen* screenInstance = nullptr;

} // namespace

// The advance, not the width, spaces the letters: the first is 12 wide but moves the next one by
// only 11.
const NowloadingScreen::GlyphLayout NowloadingScreen::kGlyphLayout[kGlyphs] = {
    {0, 0, 12, 16, 6, 16, 11},  {12, 0, 11, 16, 6, 16, 10}, {24, 0, 13, 16, 6, 16, 12},
    {40, 0, 12, 16, 6, 16, 10}, {52, 0, 11, 16, 6, 16, 9},  {64, 0, 12, 16, 6, 16, 9},
    {76, 0, 12, 16, 6, 16, 8},  {88, 0, 8, 16, 4, 16, 8},   {96, 0, 12, 16, 6, 16, 10},
    {108, 0, 12, 16, 6, 14, 11},
};

// [SECTION] Screen

NowloadingScreen* NowloadingScreen::instance()
{
    return screenInstance;
}

NowloadingScreen* NowloadingScreen::create()
{
    if (!screenInstance) {
        screenInstance = new NowloadingScreen;
        // A failed load still leaves an instance, so later calls return that screen without a
        // scene and do not try the archive again.
        screenInstance->loadScene();
    }
    return screenInstance;
}

NowloadingScreen::~NowloadingScreen()
{
    // The player was built on the project, so it goes first. drawObject points at the same player
    // and needs no delete of its own.
    delete scenePlayer;
    delete project;
}

bool NowloadingScreen::loadScene()
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive == kArchiveHandleNone) return false;
    project = new ResFlitmarkProject(nullptr, archive, kLayoutEntry, kPackEntry);
    fileCloseArchive(archive);
    scenePlayer = new FlitmarkScenePlayer(nullptr, project, kScene);
    scenePlayer->layer = 0;
    // A player without the layer is dropped before drawObject is set; the project stays until the
    // destructor.
    if (!scenePlayer->findLayer(kLayer).get()) {
        delete scenePlayer;
        scenePlayer = nullptr;
        return false;
    }
    drawObject = scenePlayer;
    return true;
}

int32_t NowloadingScreen::currentAnimation() const
{
    if (!scenePlayer) return -1;
    const Flitmark::LayerHandle layer = scenePlayer->findLayer(kLayer);
    return layer.get() ? layer->getCurrentAnimationId() : -1;
}

int32_t NowloadingScreen::animationId(const char* name) const
{
    if (!scenePlayer) return -1;
    const Flitmark::LayerHandle layer = scenePlayer->findLayer(kLayer);
    return layer.get() ? layer->getAnimationId(name) : -1;
}

void NowloadingScreen::play(const char* animation)
{
    if (!scenePlayer) return;
    const Flitmark::LayerHandle layer = scenePlayer->findLayer(kLayer);
    if (layer.get()) layer->playAnimationByName(animation);
}

void NowloadingScreen::destroy()
{
    // The holder's destructor calls end on its screen, so the pointer must be cleared before the
    // screen is deleted.
    if (nowloadingHolder && nowloadingHolder->screen == screenInstance) nowloadingHolder->screen = nullptr;
    delete screenInstance;
    screenInstance = nullptr;
}

void NowloadingScreen::begin()
{
    // A nested request only adds to the count, so the running animation and the caption are not
    // restarted.
    if (requestCount.load() > 0) {
        requestCount.fetch_add(1, std::memory_order_release);
        return;
    }
    play("in");
    loopStarted = false;
    leaving = false;
    captionY = kCaptionY;
    // With the table above the letters start at x 1820, 1831, 1841 and so on, all at y 1076 - 64 =
    // 1012.
    float x = kCaptionX;
    for (int i = 0; i < kGlyphs; ++i) {
        Glyph& glyph = glyphs[i];
        glyph.x = x;
        glyph.y = captionY - kGlyphRise;
        glyph.scale = 1.0f;
        glyph.visible = false;
        glyph.flags[0] = glyph.flags[1] = 0;
        x += kGlyphLayout[i].advance;
    }
    state = 2;
    // Stored last with release order, so a thread that sees the request through the acquire load
    // in requested also sees the state written above.
    requestCount.store(1, std::memory_order_release);
}

void NowloadingScreen::end()
{
    // A close without an open request (a holder that outlived a reset screen) changes nothing.
    int32_t count = requestCount.load();
    // A failed exchange reloads count, so the test against zero is repeated on the current value
    // and the count cannot drop below it.
    while (count > 0 && !requestCount.compare_exchange_weak(count, count - 1)) {
    }
}

void NowloadingScreen::step()
{
    if (!scenePlayer) return;
    // Advanced here, never queued: while the screen is requested the overlay draws it.
    scenePlayer->updateScene();
    // The "loop" starts once per request, and not after leave, where it would replace the "out"
    // animation.
    if (loopStarted || leaving) return;
    const Flitmark::LayerHandle layer = scenePlayer->findLayer(kLayer);
    if (layer.get() && layer->ended()) {
        layer->playAnimationByName("loop");
        loopStarted = true;
    }
}

void NowloadingScreen::leave()
{
    leaving = true;
    // Cleared first, so a missing player, layer or "out" animation leaves it false and outFinished
    // answers true.
    outPlaying_ = false;
    if (scenePlayer) {
        const Flitmark::LayerHandle layer = scenePlayer->findLayer(kLayer);
        if (layer.get()) outPlaying_ = layer->playAnimationByName("out");
    }
    state = 2;
}

bool NowloadingScreen::outFinished() const
{
    if (!scenePlayer || !outPlaying_) return true;
    const Flitmark::LayerHandle layer = scenePlayer->findLayer(kLayer);
    return !layer.get() || layer->ended();
}

// [SECTION] Holder

NowloadingHolder::~NowloadingHolder()
{
    if (screen) screen->end();
}

void nowloadingAcquire(bool* held)
{
    // The caller's flag makes repeated calls harmless: one caller counts once, however often it
    // acquires.
    if (!held || *held) return;
    if (nowloadingHolder) {
        ++nowloadingHolder->references;
    } else {
        NowloadingScreen* screen = NowloadingScreen::instance();
        NowloadingHolder* holder = new NowloadingHolder(screen);
        if (screen) screen->begin();
        nowloadingHolder = holder;
    }
    *held = true;
}

void nowloadingRelease(bool* held)
{
    if (!held || !*held) return;
    if (NowloadingHolder* holder = nowloadingHolder) {
        if (holder->references > 0 && --holder->references == 0) {
            // The global is cleared before the delete, so it does not point at a holder under
            // destruction.
            nowloadingHolder = nullptr;
            delete holder;
        }
    }
    *held = false;
}

void nowloadingOverlayDraw()
{
    NowloadingHolder* holder = nowloadingHolder;
    if (!holder || !holder->screen || !graphic) return;
    NowloadingScreen* screen = holder->screen;
    graphic->pushMatrix();
    graphic->loadIdentity();
    if (DrawList::Obj* object = screen->drawObject) {
        // A white screen under the scene.
        graphic->setBlendMode(1);
        graphic->setTexture(nullptr);
        graphic->setAlpha(1.0f);
        graphic->setColor(1.0f, 1.0f, 1.0f);
        if (Display* display = graphic->getCurrentDisplay()) {
            const float* camera = display->getCameraXY();
            graphic->drawRect(-camera[0], camera[1], 0.0f, static_cast<float>(display->getWidth()),
                              static_cast<float>(display->getHeight()));
        }
        object->draw();
    }
    graphic->popMatrix(1);
}
