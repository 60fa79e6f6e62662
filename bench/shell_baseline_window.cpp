// The least a windowed program does: open one 890 x 640 window, draw one Cairo frame into its
// surface, present it, and end. The baseline of the program's start-up figure.
#include <SDL.h>
#include <cairo.h>

int main()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* w = SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 890, 640, 0);
    if (!w)
        return 1;
    SDL_Surface* s = SDL_GetWindowSurface(w);
    cairo_surface_t* cs = cairo_image_surface_create_for_data(static_cast<unsigned char*>(s->pixels),
                                                              CAIRO_FORMAT_RGB24, s->w, s->h, s->pitch);
    cairo_t* cr = cairo_create(cs);
    cairo_set_source_rgb(cr, 0.96, 0.965, 0.97);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 15);
    cairo_set_source_rgb(cr, 0.11, 0.15, 0.2);
    cairo_move_to(cr, 300, 170);
    cairo_show_text(cr, "System configuration");
    cairo_destroy(cr);
    cairo_surface_destroy(cs);
    SDL_UpdateWindowSurface(w);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
