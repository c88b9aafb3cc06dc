#pragma once

#include <cmath>

// A position in the content's world axes (Y up), in metres. The arithmetic
// stays in single precision, operation by operation, so that outlines come
// out bit for bit the same on every machine.
struct MapPoint3
{
    float X = 0;
    float Y = 0;
    float Z = 0;

    bool operator==(const MapPoint3&) const = default;

    friend MapPoint3 operator-(const MapPoint3& a, const MapPoint3& b)
    {
        return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
    }

    float SqrMagnitude() const { return X * X + Y * Y + Z * Z; }

    // Unit vector, or zero for vectors too short to have a direction.
    MapPoint3 Normalized() const
    {
        const float length = std::sqrt(SqrMagnitude());
        if (length <= kMinLength) {
            return {};
        }
        return {X / length, Y / length, Z / length};
    }

    static MapPoint3 Cross(const MapPoint3& a, const MapPoint3& b)
    {
        return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
    }

    static constexpr float kMinLength = 0.000001f;
};
