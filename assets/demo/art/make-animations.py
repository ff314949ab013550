#!/usr/bin/env python3
"""Makes the demo's splash and About animations: the title bitmaps (ImageMagick `convert`) and the
"animations" of demo.json. Four jigsaw pieces slide together over a dark card, then the title shows.
Frames are drawn over each other, so an opaque card at the lowest depths clears every frame.

Run from anywhere: python3 assets/demo/art/make-animations.py"""

import json
import math
import pathlib
import subprocess

ART = pathlib.Path(__file__).resolve().parent
DEMO = ART.parent
BORDER, CARD = "#E0A83A", "#3B5B6E"
PIECE_COLOURS = ["#E0A83A", "#C8553D", "#5D9B6A", "#F4F1EA"]


def title_bitmap(name, width, height, lines):
    """A band of the card's colour with the text centred; the animation tiles it from the window's corner."""
    args = ["convert", "-size", f"{width}x{height}", f"xc:{CARD}", "-fill", "#FDFAF3", "-gravity", "center"]
    for font, size, offset, text in lines:
        args += ["-font", font, "-pointsize", str(size), "-annotate", f"+0{offset:+d}", text]
    args += ["-strip", "-quality", "92", "-sampling-factor", "1x1", str(ART / name)]
    subprocess.run(args, check=True)


def rounded_rect(left, top, right, bottom, radius, steps=4):
    points = []
    corners = [(right - radius, top + radius, -90), (right - radius, bottom - radius, 0),
               (left + radius, bottom - radius, 90), (left + radius, top + radius, 180)]
    for cx, cy, start in corners:
        for i in range(steps + 1):
            a = math.radians(start + 90 * i / steps)
            points.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    return points


def edge(p0, p1, kind):
    """Points after p0 up to p1 along a piece's edge, clockwise; kind 1 a tab outwards, -1 a blank inwards."""
    (x0, y0), (x1, y1) = p0, p1
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length
    nx, ny = uy, -ux  # outwards for a clockwise outline on screen
    if kind == 0:
        return [p1]
    r = length * 0.17
    mx, my = (x0 + x1) / 2, (y0 + y1) / 2
    s = kind

    def at(u, v):
        return (mx + u * ux + s * v * nx, my + u * uy + s * v * ny)

    points = [at(-0.66 * r, 0)]
    # Round the far side of a circle whose centre lies 0.75 r beyond the edge, from neck to neck.
    start, sweep = math.atan2(-0.75, -0.66), -(2 * math.pi - 2 * math.atan2(0.66, 0.75))
    for i in range(1, 8):
        a = start + sweep * i / 8
        points.append(at(r * math.cos(a), 0.75 * r + r * math.sin(a)))
    points.append(at(0.66 * r, 0))
    points.append(p1)
    return points


def piece(left, top, size, kinds):
    """A square piece with the edge kinds top, right, bottom, left."""
    corners = [(left, top), (left + size, top), (left + size, top + size), (left, top + size)]
    points = [corners[0]]
    for i in range(4):
        points += edge(corners[i], corners[(i + 1) % 4], kinds[i])
    return points[:-1]


def number(value):
    value = round(value, 1)
    return int(value) if value == int(value) else value


def shape(shape_id, points, colour=None, alpha=255, fill=None):
    item = {"type": "shape", "id": shape_id}
    if fill is None:
        item["color"] = colour
    else:
        item["fillBitmap"] = fill
    if alpha != 255:
        item["alpha"] = alpha
    item["points"] = [[number(x), number(y)] for x, y in points]
    return item


def animation(width, height, rate, size, block_top, starts, steps, title_file, title_top, title_height,
              hold):
    items = [{"type": "bitmap", "id": 1, "file": f"art/{title_file}"}]
    items.append(shape(2, rounded_rect(0, 0, width, height, 14), BORDER))
    items.append(shape(3, rounded_rect(3, 3, width - 3, height - 3, 11), CARD))
    items += [{"type": "placeObject", "depth": 0, "id": 2}, {"type": "placeObject", "depth": 1, "id": 3}]
    left = (width - 2 * size) / 2
    homes = [(left, block_top), (left + size, block_top), (left, block_top + size),
             (left + size, block_top + size)]
    # top, right, bottom, left: each tab meets its neighbour's blank.
    kinds = [(0, 1, -1, 0), (0, 0, 1, -1), (1, -1, 0, 0), (-1, 0, 0, 1)]
    next_id = 10
    for step in range(steps + 1):
        t = step / steps
        ease = 1 - (1 - t) ** 3
        for depth, ((hx, hy), (sx, sy), colour) in enumerate(zip(homes, starts, PIECE_COLOURS), start=2):
            x, y = sx + (hx - sx) * ease, sy + (hy - sy) * ease
            items.append(shape(next_id, piece(x, y, size, kinds[depth - 2]), colour, 235))
            items.append({"type": "placeObject", "depth": depth, "id": next_id})
            next_id += 1
        items.append({"type": "showFrame"})
    band = [(6, title_top), (width - 6, title_top), (width - 6, title_top + title_height - 6),
            (6, title_top + title_height - 6)]
    items.append(shape(next_id, band, fill=1))
    items.append({"type": "placeObject", "depth": 10, "id": next_id})
    next_id += 1
    # The title comes up through a veil of the card's colour that thins out.
    for alpha in (200, 130, 60, 0):
        items.append(shape(next_id, band, CARD, alpha))
        items.append({"type": "placeObject", "depth": 11, "id": next_id})
        items.append({"type": "showFrame"})
        next_id += 1
    items += [{"type": "showFrame"}] * hold
    return {"width": width, "height": height, "frameRate": rate, "items": items}


def main():
    # The bands lie at a multiple of their height, so that the tiled bitmap starts at the band's top.
    title_bitmap("about-title.jpg", 320, 50,
                 [("DejaVu-Sans-Bold", 19, -9, "Tessarix Demo Jigsaw"),
                  ("DejaVu-Sans", 11, 11, "six pictures to put together")])
    title_bitmap("splash-title.jpg", 240, 40, [("DejaVu-Sans", 13, 0, "Getting the pieces ready...")])
    about = animation(320, 200, 15, 44, 22, [(-60, -50), (320, -40), (-50, 200), (300, 190)], 10,
                      "about-title.jpg", 150, 50, 2)
    splash = animation(240, 120, 15, 30, 12, [(40, -40), (160, -40), (40, 120), (160, 120)], 6,
                       "splash-title.jpg", 80, 40, 0)
    write_animations(DEMO / "demo.json", {"splash": splash, "about": about})


def write_animations(manifest_file, animations):
    """Replaces the manifest's last key "animations" (or adds it), one item a line; the rest stays as it is."""
    text = manifest_file.read_text(encoding="utf-8")
    cut = text.find(',\n  "animations":')
    text = text[:cut] if cut >= 0 else text.rstrip()[:-1].rstrip()
    parts = []
    for name, value in animations.items():
        items = ",\n".join("        " + json.dumps(item) for item in value["items"])
        head = json.dumps({k: v for k, v in value.items() if k != "items"})[:-1]
        parts.append(f'    "{name}": {head}, "items": [\n{items}\n    ]}}')
    text += ',\n  "animations": {\n' + ",\n".join(parts) + "\n  }\n}\n"
    manifest_file.write_text(text, encoding="utf-8")

if __name__ == "__main__":
    main()
