#!/usr/bin/env python3
"""Draws the ten built-in joystick hands as SVG pictures.

Each picture is 120 x 180 (the size of a finished hand in the hand creator):
a hand reaching up from the bottom edge, its fingers over the stick, on a
transparent background. The application renders them with Qt's SVG renderer.

    python3 scripts/draw-hands.py            # writes src/Hands/hands/*.svg
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "Hands", "hands")


def svg(body, defs=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            'width="120" height="180" viewBox="0 0 120 180">\n'
            f'<defs>{defs}</defs>\n{body}\n</svg>\n')


def lin(gid, c1, c2, x2="1", y2="0"):
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{c1}"/><stop offset="1" stop-color="{c2}"/></linearGradient>')


def capsule(x, y, w, h, fill, stroke, angle=0, cx=None, cy=None, sw=1.5):
    """A finger: a rounded bar whose bottom centre is (x, y), pointing up by h."""
    cx = x if cx is None else cx
    cy = y if cy is None else cy
    return (f'<rect x="{x - w / 2:.1f}" y="{y - h:.1f}" width="{w:.1f}" height="{h:.1f}" rx="{w / 2:.1f}" '
            f'fill="{fill}" stroke="{stroke}" stroke-width="{sw}" transform="rotate({angle} {cx:.1f} {cy:.1f})"/>')


def hand(skin, shade, outline, *, finger_w=12.0, lengths=(40, 46, 44, 36), spread=(-10, -3, 3, 10),
         palm_rx=28.0, wrist_w=34.0, nail=None, thumb_len=34.0, extras_back="", extras_front="",
         finger_extras=None):
    """A human-like hand; `lengths` are the four fingers' lengths, index first."""
    defs = lin("skin", skin, shade, "1", "1") + lin("arm", skin, shade, "1", "0")
    parts = []
    parts.append(extras_back)
    # forearm and wrist
    parts.append(f'<rect x="{60 - wrist_w / 2:.1f}" y="112" width="{wrist_w:.1f}" height="72" rx="10" '
                 f'fill="url(#arm)" stroke="{outline}" stroke-width="1.5"/>')
    # thumb, from the palm's left side
    parts.append(capsule(34, 112, finger_w + 2, thumb_len, "url(#skin)", outline, angle=-48, cx=34, cy=112))
    # fingers, index (left) to little finger
    xs = [40, 53, 66, 79]
    for i, (x, ln, a) in enumerate(zip(xs, lengths, spread)):
        base = 84
        w = finger_w - (1.5 if i == 3 else 0)
        parts.append(capsule(x, base, w, ln, "url(#skin)", outline, angle=a, cx=x, cy=base))
        if nail:
            parts.append(f'<ellipse cx="{x:.1f}" cy="{base - ln + w * 0.55:.1f}" rx="{w * 0.3:.1f}" '
                         f'ry="{w * 0.4:.1f}" fill="{nail}" transform="rotate({a} {x:.1f} {base:.1f})"/>')
        # knuckle creases
        for k in (0.45, 0.7):
            yk = base - ln * k
            parts.append(f'<line x1="{x - w * 0.3:.1f}" y1="{yk:.1f}" x2="{x + w * 0.3:.1f}" y2="{yk:.1f}" '
                         f'stroke="{outline}" stroke-opacity="0.35" stroke-width="1" '
                         f'transform="rotate({a} {x:.1f} {base:.1f})"/>')
        if finger_extras:
            parts.append(finger_extras(i, x, base, ln, w, a))
    # palm over the finger roots
    parts.append(f'<ellipse cx="60" cy="100" rx="{palm_rx:.1f}" ry="30" fill="url(#skin)" '
                 f'stroke="{outline}" stroke-width="1.5"/>')
    parts.append(f'<path d="M 44 96 Q 58 104 74 92" fill="none" stroke="{outline}" stroke-opacity="0.3" '
                 f'stroke-width="1.2"/>')
    parts.append(extras_front)
    return "\n".join(parts), defs


def bling_kong():
    fur, dark = "#3b3430", "#1d1917"

    def ring(i, x, base, ln, w, a):
        if i in (0, 2):
            y = base - ln * 0.45
            return (f'<rect x="{x - w / 2 - 1:.1f}" y="{y - 3:.1f}" width="{w + 2:.1f}" height="6" rx="2" '
                    f'fill="#f2c230" stroke="#9c7410" stroke-width="1" transform="rotate({a} {x} {base})"/>'
                    f'<circle cx="{x:.1f}" cy="{y:.1f}" r="2.2" fill="#e8f7ff" stroke="#7fb6d9" stroke-width="0.6" '
                    f'transform="rotate({a} {x} {base})"/>')
        return ""

    chain = "".join(f'<ellipse cx="{44 + i * 6.5:.1f}" cy="140" rx="4" ry="3" fill="none" stroke="#f2c230" '
                    f'stroke-width="2"/>' for i in range(6))
    body, defs = hand(fur, dark, "#0c0a09", finger_w=15, lengths=(36, 40, 39, 32), palm_rx=32, wrist_w=42,
                      nail="#6b5d55", thumb_len=32, extras_front=chain, finger_extras=ring)
    return body, defs


def bubba():
    return hand("#d9a679", "#b5825a", "#6e4a30", finger_w=15, lengths=(36, 41, 40, 33), palm_rx=32,
                wrist_w=40, nail="#f1d3bd", thumb_len=33)


def pointing():
    defs = (lin("skin", "#f6cda8", "#c98e63", "1", "1") + lin("arm", "#f0c29c", "#b97f58", "1", "0")
            + '<radialGradient id="shine" cx="0.35" cy="0.3" r="0.7">'
              '<stop offset="0" stop-color="#ffffff" stop-opacity="0.55"/>'
              '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>')
    o = "#7a4b2e"
    p = [f'<rect x="43" y="112" width="34" height="72" rx="10" fill="url(#arm)" stroke="{o}" stroke-width="1.5"/>',
         capsule(34, 112, 14, 30, "url(#skin)", o, angle=-40, cx=34, cy=112),
         # the index finger points up; the others are curled into the palm
         capsule(44, 84, 13, 66, "url(#skin)", o, angle=-4, cx=44, cy=84),
         '<ellipse cx="41.5" cy="25" rx="4" ry="5" fill="#fbe3d0" transform="rotate(-4 44 84)"/>',
         f'<ellipse cx="60" cy="100" rx="29" ry="30" fill="url(#skin)" stroke="{o}" stroke-width="1.5"/>']
    for x in (57, 68, 78):
        p.append(f'<ellipse cx="{x}" cy="80" rx="7" ry="9" fill="url(#skin)" stroke="{o}" stroke-width="1.3"/>')
    p.append('<ellipse cx="52" cy="92" rx="20" ry="16" fill="url(#shine)"/>')
    return "\n".join(p), defs


def bracelet():
    colours = ["#ff5fa2", "#ffd23f", "#3bceac", "#7b6cff", "#ff8c42"]
    bands = []
    for i, c in enumerate(colours):
        y = 128 + i * 8
        bands.append(f'<rect x="40" y="{y}" width="40" height="6" rx="3" fill="{c}" stroke="#5a2d4a" '
                     f'stroke-width="0.8"/>')
        for j in range(5):
            bands.append(f'<line x1="{43 + j * 8}" y1="{y + 1}" x2="{47 + j * 8}" y2="{y + 5}" '
                         f'stroke="#ffffff" stroke-opacity="0.6" stroke-width="1"/>')
    return hand("#f1c7a3", "#d39b74", "#8a5a3c", nail="#b06cff", extras_front="".join(bands))


def woman():
    chain = ('<path d="M 44 132 Q 60 138 76 132" fill="none" stroke="#e0b84a" stroke-width="2"/>'
             '<circle cx="60" cy="137" r="2.5" fill="#e0b84a"/>')
    return hand("#f5d0b5", "#dcaa88", "#9b6b4e", finger_w=10.5, lengths=(42, 49, 46, 37), palm_rx=25,
                wrist_w=30, nail="#c8102e", thumb_len=32, extras_front=chain)


def man():
    hair = "".join(f'<path d="M {48 + i * 5} {150 + (i % 2) * 9} q 2 -4 4 -6" fill="none" stroke="#3a2415" '
                   f'stroke-width="1" stroke-opacity="0.7"/>' for i in range(5))
    sleeve = ('<rect x="36" y="160" width="48" height="24" rx="4" fill="#3f5f7a" stroke="#22364a" '
              'stroke-width="1.5"/><line x1="36" y1="166" x2="84" y2="166" stroke="#22364a" stroke-width="1"/>')
    return hand("#a86e48", "#7f4f30", "#472a18", finger_w=14, lengths=(38, 44, 42, 34), palm_rx=31,
                wrist_w=40, nail="#c79a7b", thumb_len=34, extras_front=hair + sleeve)


def paw(fur, shade, outline, pad, toe_r, claws=None, fluff=None):
    defs = lin("fur", fur, shade, "1", "1")
    p = [f'<rect x="38" y="108" width="44" height="76" rx="18" fill="url(#fur)" stroke="{outline}" '
         f'stroke-width="1.5"/>',
         f'<ellipse cx="60" cy="92" rx="34" ry="30" fill="url(#fur)" stroke="{outline}" stroke-width="1.5"/>']
    toes = [(34, 62), (50, 50), (70, 50), (86, 62)]
    for (x, y) in toes:
        p.append(f'<circle cx="{x}" cy="{y}" r="{toe_r}" fill="url(#fur)" stroke="{outline}" stroke-width="1.5"/>')
        if claws:
            p.append(f'<path d="M {x - 3} {y - toe_r + 2} L {x} {y - toe_r - 7} L {x + 3} {y - toe_r + 2} Z" '
                     f'fill="{claws}" stroke="{outline}" stroke-width="0.8"/>')
        p.append(f'<ellipse cx="{x}" cy="{y + 2}" rx="{toe_r * 0.5:.1f}" ry="{toe_r * 0.55:.1f}" fill="{pad}"/>')
    p.append(f'<path d="M 44 104 Q 48 84 60 86 Q 72 84 76 104 Q 60 114 44 104 Z" fill="{pad}"/>')
    if fluff:
        for i in range(7):
            x = 30 + i * 10
            p.append(f'<path d="M {x} {118 - abs(3 - i) * 3} l 3 -6 l 3 6" fill="none" stroke="{fluff}" '
                     f'stroke-width="1.2"/>')
    return "\n".join(p), defs


def cat():
    return paw("#f4a259", "#d9822b", "#7a4514", "#f7a1b5", 11, fluff="#fde2c4")


def dog():
    return paw("#8d6748", "#6b4a31", "#3a2616", "#3b2b2b", 13, claws="#eee3d0")


def skeleton():
    bone, o = "#f2eee3", "#8c8675"
    p = [
        # forearm bones
        f'<rect x="46" y="122" width="10" height="62" rx="5" fill="{bone}" stroke="{o}" stroke-width="1.3"/>',
        f'<rect x="63" y="122" width="10" height="62" rx="5" fill="{bone}" stroke="{o}" stroke-width="1.3"/>',
    ]
    # carpals
    for (x, y) in ((48, 110), (58, 108), (68, 110), (53, 118), (64, 118)):
        p.append(f'<circle cx="{x}" cy="{y}" r="5" fill="{bone}" stroke="{o}" stroke-width="1.2"/>')
    # metacarpals and phalanges
    fingers = [(40, -12, (22, 14, 10)), (52, -4, (26, 16, 11)), (65, 3, (24, 15, 10)), (77, 11, (20, 12, 9))]
    for x, a, segs in fingers:
        y = 104
        for s in segs:
            p.append(f'<rect x="{x - 3.5}" y="{y - s}" width="7" height="{s}" rx="3.5" fill="{bone}" stroke="{o}" '
                     f'stroke-width="1.1" transform="rotate({a} 60 110)"/>')
            y -= s + 2.5
    # thumb
    y = 112
    for s in (18, 13, 10):
        p.append(f'<rect x="{32 - 3.5}" y="{y - s}" width="7" height="{s}" rx="3.5" fill="{bone}" stroke="{o}" '
                 f'stroke-width="1.1" transform="rotate(-42 44 112)"/>')
        y -= s + 2.5
    return "\n".join(p), ""


def robot():
    defs = (lin("metal", "#d7dde4", "#7d8894", "1", "1") + lin("arm", "#c3cad2", "#69737e", "1", "0"))
    o, glow = "#3c444d", "#38d6ff"
    p = [f'<rect x="42" y="114" width="36" height="70" rx="6" fill="url(#arm)" stroke="{o}" stroke-width="1.5"/>',
         f'<rect x="42" y="130" width="36" height="3" fill="{o}" fill-opacity="0.6"/>',
         f'<rect x="42" y="150" width="36" height="3" fill="{o}" fill-opacity="0.6"/>',
         f'<circle cx="60" cy="168" r="4" fill="{glow}"/>']
    xs, spread, lengths = [40, 53, 66, 79], [-10, -3, 3, 10], [40, 46, 44, 36]
    p.append(f'<g transform="rotate(-48 34 112)">'
             f'<rect x="27" y="80" width="14" height="32" rx="3" fill="url(#metal)" stroke="{o}" stroke-width="1.3"/>'
             f'<circle cx="34" cy="96" r="2.5" fill="{glow}"/></g>')
    for x, a, ln in zip(xs, spread, lengths):
        g = [f'<g transform="rotate({a} {x} 84)">']
        seg = ln / 3
        for k in range(3):
            g.append(f'<rect x="{x - 6}" y="{84 - (k + 1) * seg:.1f}" width="12" height="{seg - 1.5:.1f}" rx="2.5" '
                     f'fill="url(#metal)" stroke="{o}" stroke-width="1.2"/>')
            g.append(f'<circle cx="{x}" cy="{84 - (k + 1) * seg + seg - 0.75:.1f}" r="1.8" fill="{glow}"/>')
        g.append('</g>')
        p.append("".join(g))
    p.append(f'<rect x="31" y="72" width="58" height="56" rx="12" fill="url(#metal)" stroke="{o}" stroke-width="1.5"/>')
    p.append(f'<rect x="42" y="86" width="36" height="24" rx="4" fill="#1f2a33" stroke="{o}" stroke-width="1"/>')
    p.append(f'<path d="M 46 98 L 54 98 L 57 92 L 62 104 L 65 98 L 74 98" fill="none" stroke="{glow}" '
             f'stroke-width="1.6"/>')
    return "\n".join(p), defs


HANDS = {
    "hand_bling_kong": bling_kong,
    "hand_bubba": bubba,
    "hand_pointing": pointing,
    "hand_bracelet": bracelet,
    "hand_woman": woman,
    "hand_man": man,
    "hand_cat": cat,
    "hand_dog": dog,
    "hand_skeleton": skeleton,
    "hand_ai": robot,
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out, exist_ok=True)
    for name, draw in HANDS.items():
        body, defs = draw()
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg(body, defs))
    print(f"wrote {len(HANDS)} hands to {os.path.normpath(out)}")


if __name__ == "__main__":
    main()
