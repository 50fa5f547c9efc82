#include "platform/MainWindow.h"

#include "platform/GlFunctions.h"
#include "platform/SysLibraries.h"
#include "platform/SysMemory.h"
#include "platform/SysThread.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

SDL_Window* mainWindow = nullptr;
void* d3dDevice = nullptr;
void* d3dContext = nullptr;
SDL_Window* swapChain = nullptr;
uint32_t d3dFeatureLevel = 0;
int d3dDriverType = kDriverTypeNone;

namespace {

// Mesa's switch to its software rasteriser: read when the driver loads, so the window is
// made again after it is set.
constexpr const char* kSoftwareVariable = "LIBGL_ALWAYS_SOFTWARE";

struct WindowState {
    bool videoStarted = false;
    bool controllersStarted = false;
    SDL_threadID mainThread = 0;
    bool failHardware = false;
    // The software switch was set by us (and is put back when the device goes).
    bool setSoftwareVariable = false;
    bool hadSoftwareVariable = false;
    std::string previousSoftwareValue;
    // The GL driver's own threads, started with the current window and its context.
    SysThreadSnapshot driverThreads;
    bool iconSet = false;
};

WindowState state;

void setFramebufferAttributes()
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
}

// The threads the GL driver starts while the window and the context are made are noted:
// graphicsDeviceRaiseDriverThreads raises them.
template <class Call>
auto noteDriverThreads(Call call)
{
    SysThreadSnapshot before;
    sysThreadSnapshot(&before);
    auto result = call();
    sysThreadsStartedSince(before, &state.driverThreads);
    return result;
}

// The desktop a test asked for (0, 0: none).
int testDesktopWidth = 0;
int testDesktopHeight = 0;

// The desktop the window is placed on; false when there is no screen to fit (SDL's offscreen
// driver draws into a surface of any size).
bool desktopSize(int* width, int* height)
{
    if (testDesktopWidth > 0 && testDesktopHeight > 0) {
        *width = testDesktopWidth;
        *height = testDesktopHeight;
        return true;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") == 0) return false;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    *width = desktop.w;
    *height = desktop.h;
    return true;
}

// Make the window at its place, hidden, and place it again once it exists so that its
// client area has exactly the planned size (a borderless window has no frame to add).
SDL_Window* openWindow()
{
    setFramebufferAttributes();

    int desktopWidth = 0, desktopHeight = 0;
    const bool haveDesktop = desktopSize(&desktopWidth, &desktopHeight);
    MainWindowPlacement place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kMainWindowWidth, kMainWindowHeight};
    if (haveDesktop) place = mainWindowPlacement(desktopWidth, desktopHeight);

    state.driverThreads.count = 0;
    SDL_Window* window = noteDriverThreads([place] {
        return SDL_CreateWindow("Tumbalo", place.x, place.y, place.width, place.height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    });
    if (!window) {
        std::fprintf(stderr, "window: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }

    int clientWidth = 0, clientHeight = 0;
    SDL_GetWindowSize(window, &clientWidth, &clientHeight);
    if (clientWidth != place.width || clientHeight != place.height) SDL_SetWindowSize(window, place.width, place.height);
    if (haveDesktop) SDL_SetWindowPosition(window, place.x, place.y);

    // The window class's icon: resource 30001 of the game.
    std::vector<uint32_t> icon = windowIconPixels(kWindowIconResource);
    state.iconSet = false;
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kWindowIconSize, kWindowIconSize, 32,
                                                                  kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
        state.iconSet = true;
    } else {
        std::fprintf(stderr, "window: no icon: %s\n", SDL_GetError());
    }
    return window;
}

void restoreSoftwareVariable()
{
    if (!state.setSoftwareVariable) return;
    if (state.hadSoftwareVariable)
        setenv(kSoftwareVariable, state.previousSoftwareValue.c_str(), 1);
    else
        unsetenv(kSoftwareVariable);
    state.setSoftwareVariable = false;
}

// One attempt at a GL 3.3 core context on the current window.
bool createContext(int driverType)
{
    if (!mainWindow) return false;
    if (driverType == kDriverTypeHardware && state.failHardware) return false;

    SDL_GLContext context = noteDriverThreads([] { return SDL_GL_CreateContext(mainWindow); });
    if (!context) {
        std::fprintf(stderr, "device: no %s OpenGL 3.3 core context: %s\n",
                     driverType == kDriverTypeHardware ? "hardware" : "reference", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(mainWindow, context) != 0) {
        std::fprintf(stderr, "device: cannot make the context current: %s\n", SDL_GetError());
        SDL_GL_DeleteContext(context);
        return false;
    }

    const char* missing = nullptr;
    GLint major = 0, minor = 0;
    bool usable = gl::loadFunctions(&missing);
    if (usable) {
        gl::glGetIntegerv(GL_MAJOR_VERSION, &major);
        gl::glGetIntegerv(GL_MINOR_VERSION, &minor);
        usable = major > 3 || (major == 3 && minor >= 3);
        if (!usable) std::fprintf(stderr, "device: OpenGL %d.%d is below 3.3\n", major, minor);
    } else {
        std::fprintf(stderr, "device: the driver lacks %s\n", missing);
    }
    if (!usable) {
        gl::unloadFunctions();
        SDL_GL_MakeCurrent(mainWindow, nullptr);
        SDL_GL_DeleteContext(context);
        return false;
    }

    // No vertical sync: the frame loop paces itself.
    SDL_GL_SetSwapInterval(0);
    // The driver is loaded now; it stays until exit, where the leak check reads its names.
    sysKeepLoadedLibraries();

    d3dDevice = context;
    d3dContext = context;
    swapChain = mainWindow;
    d3dDriverType = driverType;
    d3dFeatureLevel = major >= 4 ? kFeatureLevel11_0 : kFeatureLevel10_0;
    return true;
}

} // namespace

MainWindowPlacement mainWindowPlacement(int desktopWidth, int desktopHeight)
{
    MainWindowPlacement place{0, 0, kMainWindowWidth, kMainWindowHeight};
    if (desktopWidth < kMainWindowWidth || desktopHeight < kMainWindowHeight) {
        // The axis with less room sets the scale; the other is cut to the same shape
        // (rounded down, so the window never pokes past the desktop).
        if (int64_t(desktopWidth) * kMainWindowHeight <= int64_t(desktopHeight) * kMainWindowWidth) {
            place.width = desktopWidth;
            place.height = int(int64_t(desktopWidth) * kMainWindowHeight / kMainWindowWidth);
        } else {
            place.height = desktopHeight;
            place.width = int(int64_t(desktopHeight) * kMainWindowWidth / kMainWindowHeight);
        }
        if (place.width < 1) place.width = 1;
        if (place.height < 1) place.height = 1;
    }
    // Integer division truncates toward zero.
    place.x = (desktopWidth - place.width) / 2;
    place.y = (desktopHeight - place.height) / 2;
    return place;
}

void mainWindowDesktopForTest(int width, int height)
{
    testDesktopWidth = width;
    testDesktopHeight = height;
}

bool mainWindowCreate()
{
    if (mainWindow) return true;

    // Before the graphics driver loads: its per-frame memory stays with the process.
    sysKeepFreedMemory();
    // The X11 window class; a value the user set wins.
    setenv("SDL_VIDEO_X11_WMCLASS", "NubiE", 0);
    // SIGINT and SIGTERM end the frame loop through the game's own quit flag.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    state.mainThread = SDL_ThreadID();
    if (!state.videoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "window: no video: %s\n", SDL_GetError());
            return false;
        }
        state.videoStarted = true;
    }
    // Game controllers are the players' pads. Their buttons count whether or not the window
    // has the keyboard's focus: people at a cabinet never click its window first.
    if (!state.controllersStarted) {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) state.controllersStarted = true;
        else std::fprintf(stderr, "window: no game controllers: %s\n", SDL_GetError());
    }

    mainWindow = openWindow();
    if (!mainWindow) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        state.videoStarted = false;
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

std::vector<uint32_t> windowIconPixels(int resource)
{
    if (resource != kWindowIconResource) return {};
    // A round blob of the game's red, outlined darker, with a shine at its upper left; the
    // edges are smoothed over a pixel.
    constexpr float kCentre = kWindowIconSize / 2.0f;
    constexpr float kRadius = kWindowIconSize / 2.0f - 3.0f;
    constexpr float kOutline = 3.0f;
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    std::vector<uint32_t> pixels(size_t(kWindowIconSize) * kWindowIconSize, 0u);
    for (int y = 0; y < kWindowIconSize; ++y)
        for (int x = 0; x < kWindowIconSize; ++x) {
            const float dx = x + 0.5f - kCentre, dy = y + 0.5f - kCentre;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float coverage = clamp01(kRadius - d + 0.5f);
            if (coverage <= 0.0f) continue;
            // Body red to the outline's dark red near the edge.
            const float edge = clamp01((d - (kRadius - kOutline)) + 0.5f);
            float r = mix(224.0f, 120.0f, edge), g = mix(64.0f, 20.0f, edge), b = mix(64.0f, 28.0f, edge);
            // The shine: an ellipse up and to the left.
            const float sx = (dx + kRadius * 0.35f) / (kRadius * 0.28f), sy = (dy + kRadius * 0.4f) / (kRadius * 0.18f);
            const float shine = clamp01(1.5f - std::sqrt(sx * sx + sy * sy) * 1.5f);
            r = mix(r, 255.0f, shine);
            g = mix(g, 255.0f, shine);
            b = mix(b, 255.0f, shine);
            const uint32_t a = uint32_t(coverage * 255.0f + 0.5f);
            pixels[size_t(y) * kWindowIconSize + x] =
                (a << 24) | (uint32_t(b + 0.5f) << 16) | (uint32_t(g + 0.5f) << 8) | uint32_t(r + 0.5f);
        }
    return pixels;
}

bool mainWindowHasIcon() { return mainWindow && state.iconSet; }

void mainWindowShow()
{
    if (mainWindow) SDL_ShowWindow(mainWindow);
}

void mainWindowDestroy()
{
    graphicsDeviceRelease();
    if (mainWindow) {
        SDL_DestroyWindow(mainWindow);
        mainWindow = nullptr;
    }
    state.driverThreads.count = 0;
    if (state.controllersStarted) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        state.controllersStarted = false;
    }
    if (state.videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        state.videoStarted = false;
    }
    restoreSoftwareVariable();
}

bool graphicsDeviceCreate()
{
    if (d3dDevice) return true;
    if (!mainWindow) return false;

    if (createContext(kDriverTypeHardware)) return true;

    // The reference device: Mesa's software rasteriser. The driver is chosen when the GL
    // library loads with the window, so the window is made again with the switch set.
    if (const char* old = getenv(kSoftwareVariable)) {
        state.hadSoftwareVariable = true;
        state.previousSoftwareValue = old;
    } else {
        state.hadSoftwareVariable = false;
    }
    setenv(kSoftwareVariable, "1", 1);
    state.setSoftwareVariable = true;

    SDL_DestroyWindow(mainWindow);
    mainWindow = openWindow();
    if (mainWindow && createContext(kDriverTypeReference)) return true;

    restoreSoftwareVariable();
    return false;
}

void graphicsDeviceRelease()
{
    // Swap chain, then the immediate context, then the device.
    swapChain = nullptr;
    if (d3dContext) {
        SDL_GL_MakeCurrent(mainWindow, nullptr);
        d3dContext = nullptr;
    }
    if (d3dDevice) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(d3dDevice));
        d3dDevice = nullptr;
        gl::unloadFunctions();
    }
    d3dFeatureLevel = 0;
    d3dDriverType = kDriverTypeNone;
}

void graphicsDevicePresent()
{
    if (swapChain) SDL_GL_SwapWindow(swapChain);
}

void graphicsDeviceBackBufferSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (mainWindow) SDL_GL_GetDrawableSize(mainWindow, width, height);
}

bool graphicsDeviceAcquire()
{
    if (!mainWindow || !d3dDevice) return false;
    return SDL_GL_MakeCurrent(mainWindow, static_cast<SDL_GLContext>(d3dDevice)) == 0;
}

void graphicsDeviceReleaseCurrent()
{
    if (mainWindow) SDL_GL_MakeCurrent(mainWindow, nullptr);
    // SDL keeps the current context in per-thread data that it frees only for its own
    // threads; a thread of ours gives it back here (SDL makes it again when needed).
    if (SDL_ThreadID() != state.mainThread) SDL_TLSCleanup();
}

int32_t graphicsDeviceRaiseDriverThreads() { return sysRaiseThreads(state.driverThreads); }

void graphicsDeviceFailHardwareForTest(bool fail)
{
    state.failHardware = fail;
}
