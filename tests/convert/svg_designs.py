#!/usr/bin/env python3
# Writes the SVG designs the converter's SVG tests draw, into the folder
# given: shapes, gradients, strokes, text set as paths, transparency, and
# documents that are not square. Plain Python, no packages.
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def doc(body, width=64, height=64, view=None):
    view = view or f"0 0 {width} {height}"
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" '
            f'width="{width}" height="{height}" viewBox="{view}">{body}</svg>\n')


DESIGNS = {
    "shapes": doc("""
<rect x="6" y="6" width="30" height="30" rx="5" fill="#c0392b"/>
<circle cx="42" cy="40" r="16" fill="#2980b9"/>
<polygon points="32,4 60,58 4,58" fill="#27ae60" fill-opacity="0.5"/>"""),
    "gradients": doc("""
<defs><linearGradient id="l" x1="0" y1="0" x2="1" y2="1">
<stop offset="0" stop-color="#ff8c00"/><stop offset="0.5" stop-color="#ffd700" stop-opacity="0.7"/>
<stop offset="1" stop-color="#8b008b"/></linearGradient>
<radialGradient id="r" cx="0.4" cy="0.4" r="0.6"><stop offset="0" stop-color="#ffffff"/>
<stop offset="1" stop-color="#1e90ff" stop-opacity="0"/></radialGradient></defs>
<rect x="2" y="2" width="60" height="60" rx="12" fill="url(#l)"/><circle cx="32" cy="32" r="24" fill="url(#r)"/>"""),
    "strokes": doc("""
<g fill="none" stroke-linecap="round" stroke-linejoin="round">
<path d="M8 56 C8 20 56 44 56 8" stroke="#2c3e50" stroke-width="3"/>
<path d="M10 10 L54 10 L54 54" stroke="#e74c3c" stroke-width="0.8"/>
<circle cx="32" cy="32" r="20" stroke="#16a085" stroke-width="1.5" stroke-dasharray="4 2"/></g>"""),
    # The letters "Yz" as outlines, as a design tool leaves text it exports.
    "text": doc("""
<path fill="#111111" d="M6 12 L13 12 L19 26 L25 12 L32 12 L22.5 32 L22.5 52 L15.5 52 L15.5 32 Z"/>
<path fill="#111111" d="M34 26 L58 26 L58 31 L42 46 L58 46 L58 52 L33 52 L33 47 L49 32 L34 32 Z"/>
<rect x="6" y="56" width="52" height="2" fill="#c0392b"/>"""),
    "transparency": doc("""
<circle cx="24" cy="26" r="17" fill="#e74c3c" fill-opacity="0.6"/>
<circle cx="40" cy="26" r="17" fill="#27ae60" fill-opacity="0.6"/>
<circle cx="32" cy="40" r="17" fill="#2980b9" fill-opacity="0.6"/>
<rect x="0" y="0" width="64" height="64" fill="none" stroke="#000000" stroke-opacity="0.3" stroke-width="2"/>"""),
    "wide": doc("""
<rect x="4" y="4" width="92" height="42" rx="8" fill="#8e44ad"/>
<path d="M20 25 L45 10 L45 40 Z M55 10 L80 25 L55 40 Z" fill="#f1c40f"/>""", 100, 50),
}

for name, text in DESIGNS.items():
    with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(text)
