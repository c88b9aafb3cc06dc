#pragma once

// Whether this machine may have a graphics processor to draw with. Where
// there is none, OpenGL could only be drawn by the CPU, and the window is
// better served by Qt Quick's own software renderer; finding that out costs
// no OpenGL context (creating one takes a large part of start-up).
bool MayHaveGraphicsDevice();
