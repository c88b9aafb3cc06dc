#pragma once

// Plain float vectors as the content exports them. Their numbers are not
// read from JSON files and nothing in the console uses their values.
struct LBEFVector2
{
    float x = 0, y = 0;
    bool operator==(const LBEFVector2&) const = default;
};
struct LBEFVector3
{
    float x = 0, y = 0, z = 0;
    bool operator==(const LBEFVector3&) const = default;
};
struct LBEFVector4
{
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const LBEFVector4&) const = default;
};
