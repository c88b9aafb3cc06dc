#pragma once

// The axis convention an OBJ file was exported with.
enum class ObjCoordinateSystem
{
    KeepAxes, // Y up, same handedness as the content: taken as is
    ZUp,      // Z up (Blender and alike): (x, y, z) becomes (x, z, -y), winding reversed
    MirrorX,  // Y up, other handedness: X is negated
};
