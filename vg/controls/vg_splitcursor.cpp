// Apart from the splitter: the window layer's names of input flags clash with the scene's.
#include "Window.h"

int vgSplitCursor(bool Vertical) { return Vertical ? cr::VSplit : cr::HSplit; }
