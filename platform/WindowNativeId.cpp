// Kept apart: the X11 headers SDL's system-window header brings define names (None, Window) that
// clash with the layer's own.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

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

}  // namespace jek_native
