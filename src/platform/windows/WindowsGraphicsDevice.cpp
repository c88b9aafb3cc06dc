#include "platform/GraphicsDevice.h"

bool MayHaveGraphicsDevice()
{
    // Windows draws through Direct3D, which finds its own adapter (WARP on a
    // PC without one); the renderer choice is left to Qt there.
    return true;
}
