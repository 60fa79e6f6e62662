// Kept apart: the X11 headers SDL's system-window header brings define names (None, Window) that
// clash with the layer's own.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <vector>

namespace jek_native {
uint64_t X11WindowOf(void* sdlWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return 0;
    return uint64_t(info.info.x11.window);
}

// The socket of the X display the window's events come through; -1 where it is no X11 window.
int X11ConnectionOf(void* sdlWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return -1;
    return ConnectionNumber(info.info.x11.display);
}


// Cuts the window to the cells the mask keeps, one rectangle per run of a row, for what it covers
// (bounding) and what it draws (clip). False where the window is not an X11 one.
bool SetX11Shape(void* sdlWindow, const std::vector<bool>& mask, int width, int height)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    std::vector<XRectangle> runs;
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * width;
        for (int x = 0; x < width;) {
            while (x < width && !mask[row + x])
                ++x;
            const int start = x;
            while (x < width && mask[row + x])
                ++x;
            if (x > start)
                runs.push_back({short(start), short(y), static_cast<unsigned short>(x - start), 1});
        }
    }
    for (int kind : {ShapeBounding, ShapeClip})
        XShapeCombineRectangles(info.info.x11.display, info.info.x11.window, kind, 0, 0, runs.data(),
                                int(runs.size()), ShapeSet, YXBanded);
    XFlush(info.info.x11.display);
    return true;
}
}  // namespace jek_native
