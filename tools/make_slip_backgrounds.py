#!/usr/bin/env python3
"""Draws the slip forms' backgrounds (resources/slipbackgrounds/<name>.svg), one per slip colour.

Each is the paper of its slip: the slip's colour, a band of the darker shade along the top, faint ruling
lines to write on, a fine guilloche across the paper and a perforated line where the receipt part is
torn off. Plain SVG 1.1 that Qt's SVG renderer draws; the view stretches it over the form.

Rerun: python3 tools/make_slip_backgrounds.py
"""
import math
import os

WIDTH, HEIGHT = 1200, 520
STUB = 0.3 * WIDTH  # where the receipt part ends

# background name -> (paper colour, shade of the band, lines and perforation)
SLIPS = {
    "FondsBulletinBP": ("#fbe3c4", "#e9a257"),      # orange slips with reference
    "FondsBulletinRose5": ("#f8dcdc", "#d67f7f"),   # red slips
    "FondsBulletinJaune5": ("#fbf3c8", "#d5bd4f"),  # money order and yellow forms
    "FondsBulletinBlanc5": ("#dde8f6", "#7f9fcf"),  # foreign and foreign-currency transfers
    "FondsBulletinBleu5": ("#dbe5fa", "#4f74c7"),   # SEPA transfers
}


def guilloche(shade):
    """Two interlaced sine ribbons across the paper, very light."""
    paths = []
    for phase, amplitude in ((0.0, 22.0), (math.pi / 2, 16.0), (math.pi, 22.0)):
        points = []
        for step in range(0, WIDTH + 1, 8):
            y = HEIGHT * 0.55 + amplitude * math.sin(step / 37.0 + phase) + 9 * math.sin(step / 11.0)
            points.append(f"{step},{y:.1f}")
        paths.append(
            f'<polyline points="{" ".join(points)}" fill="none" stroke="{shade}" '
            f'stroke-opacity="0.18" stroke-width="1.2"/>'
        )
    return "\n  ".join(paths)


def svg(paper, shade):
    rulings = "\n  ".join(
        f'<line x1="0" y1="{y}" x2="{WIDTH}" y2="{y}" stroke="{shade}" stroke-opacity="0.12" '
        f'stroke-width="1"/>'
        for y in range(70, HEIGHT, 42)
    )
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}" preserveAspectRatio="none">
  <rect x="0" y="0" width="{WIDTH}" height="{HEIGHT}" fill="{paper}"/>
  <rect x="0" y="0" width="{STUB:.0f}" height="{HEIGHT}" fill="#ffffff" fill-opacity="0.18"/>
  <rect x="0" y="0" width="{WIDTH}" height="10" fill="{shade}" fill-opacity="0.55"/>
  <rect x="0" y="{HEIGHT - 4}" width="{WIDTH}" height="4" fill="{shade}" fill-opacity="0.3"/>
  {rulings}
  {guilloche(shade)}
  <line x1="{STUB:.0f}" y1="16" x2="{STUB:.0f}" y2="{HEIGHT - 8}" stroke="{shade}" stroke-opacity="0.45" stroke-width="2" stroke-dasharray="2 7"/>
</svg>
"""


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "slipbackgrounds")
    os.makedirs(folder, exist_ok=True)
    for name, (paper, shade) in SLIPS.items():
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as out:
            out.write(svg(paper, shade))


if __name__ == "__main__":
    main()
