#!/usr/bin/env python3
"""Writes the large venues the map's drawing is measured with.

Usage: map_big_venues.py OUT_DIR

Writes into OUT_DIR (never into the repository):
  obstacles-10k.obj  a 200 m square floor and 10,000 small obstacles
                     (0.4 m square tops, 2 m apart), each its own piece
  sides-20k.map      a boundary of 20,000 sides of about 5 m: a star that
                     alternates between radius 95 m and 100 m, so that every
                     side gets a length label
  points-300k.map    a boundary of 300,000 points: a circle of radius 100 m
                     with 3,001 wiggles of 0.3 m, finer than a pixel at fit
"""
import math
import os
import sys


def obstacles_obj(path, count=10000, floor=200.0, top=0.4, spacing=2.0):
    # No axis comment: the reader mirrors X, so a file x of -X is world X,
    # and the corner order of the face below faces up after that.
    lines = ["# generated venue: %d obstacles on a %g m floor" % (count, floor)]
    vertices = 0

    def rect(x0, z0, x1, z1, y):
        nonlocal vertices
        for x, z in ((x0, z0), (x0, z1), (x1, z1), (x1, z0)):
            lines.append("v %.3f %.3f %.3f" % (-x, y, z))
        lines.append("f %d %d %d %d" % (vertices + 1, vertices + 2, vertices + 3, vertices + 4))
        vertices += 4

    rect(0.0, 0.0, floor, floor, 0.0)
    per_row = int(math.ceil(math.sqrt(count)))
    margin = (floor - per_row * spacing) / 2 + (spacing - top) / 2
    for i in range(count):
        x = margin + (i % per_row) * spacing
        z = margin + (i // per_row) * spacing
        rect(x, z, x + top, z + top, 1.0)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def map_file(path, points):
    body = ",".join('{"x":%.4f,"y":%.4f}' % p for p in points)
    with open(path, "w", encoding="utf-8") as f:
        f.write('{"venue":"bench","room":"bench","ArcadePoly":[%s]}\n' % body)


def star(sides=20000):
    return [((95.0 if i % 2 else 100.0) * math.cos(2 * math.pi * i / sides),
             (95.0 if i % 2 else 100.0) * math.sin(2 * math.pi * i / sides)) for i in range(sides)]


def wiggly_circle(points=300000, wiggles=3001):
    result = []
    for i in range(points):
        t = 2 * math.pi * i / points
        r = 100.0 + 0.3 * math.sin(wiggles * t)
        result.append((r * math.cos(t), r * math.sin(t)))
    return result


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    obstacles_obj(os.path.join(out, "obstacles-10k.obj"))
    map_file(os.path.join(out, "sides-20k.map"), star())
    map_file(os.path.join(out, "points-300k.map"), wiggly_circle())


if __name__ == "__main__":
    main()
