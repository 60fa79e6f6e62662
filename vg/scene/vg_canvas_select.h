#pragma once
// Choice of the canvas back-end. The library draws with its Cairo back-end; the alternative
// back-end that a program could select rests on graphics interfaces that do not exist on this
// platform, so selecting it is reported as unavailable and changes nothing.

// Would make the alternative back-end's canvas and image filter the defaults. Gives false: the
// back-end is not available here, and DefaultCanvasClass and DefaultFilterClass stay as they are.
bool SelectD2DCanvas();
