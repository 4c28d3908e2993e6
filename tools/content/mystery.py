"""The mystery show's props on the "mystery_atlas" atlas: a little stage
curtain that is carried in rolled up, opens and closes, and a magic box whose
lid lifts and flies off. Each prop is a sprite file of flip-books, drawn on
the design screen's scale (the show scales them with the screen)."""

import math
import os
import subprocess
import tempfile

from draw import Canvas, save_png

ATLAS = 'mystery_atlas'
FPS = 12

VELVET = (170, 30, 60, 255)
VELVET_DARK = (110, 15, 40, 255)
GOLD = (235, 190, 70, 255)
GOLD_DARK = (150, 110, 30, 255)
BOX = (60, 40, 110, 255)
BOX_DARK = (35, 20, 70, 255)
STAR = (255, 230, 120, 255)

CURTAIN_SIZE = (128, 136)
LID_SIZE = (160, 140)
BASE_SIZE = (96, 56)


def _rod(c, width):
    c.rect(2, 4, width - 2, 12, fill=GOLD, outline=GOLD_DARK, width=2, radius=4)
    c.ellipse(0, 2, 10, 14, fill=GOLD, outline=GOLD_DARK, width=2)
    c.ellipse(width - 10, 2, width, 14, fill=GOLD, outline=GOLD_DARK, width=2)


def _drape(c, x0, x1, top, bottom):
    """One half of the curtain between two x positions, with folds."""
    if x1 - x0 < 2:
        return
    c.rect(x0, top, x1, bottom, fill=VELVET, outline=VELVET_DARK, width=2)
    folds = max(1, int((x1 - x0) / 12))
    for k in range(1, folds):
        x = x0 + (x1 - x0) * k / folds
        c.line([(x, top + 2), (x, bottom - 2)], VELVET_DARK, 2)
    c.rect(x0, bottom - 8, x1, bottom, fill=GOLD, outline=GOLD_DARK, width=1)


def curtain_frame(opened):
    """The stage curtain, opened from 0 (closed) to 1 (drawn to the sides)."""
    w, h = CURTAIN_SIZE
    c = Canvas(w, h)
    _rod(c, w)
    half = w / 2 - 4
    gap = half * 0.8 * opened
    _drape(c, 4, 4 + half - gap, 12, h - 2)
    _drape(c, w / 2 + gap, w - 4, 12, h - 2)
    # The pelmet stays over the rod.
    c.rect(4, 10, w - 4, 26, fill=VELVET_DARK, outline=GOLD, width=2, radius=3)
    return c.result()


def rolled_frame(wobble):
    """The curtain rolled up on its rod while it is carried in."""
    w, h = CURTAIN_SIZE
    c = Canvas(w, h)
    top = 40 + wobble
    c.rect(4, top, w - 4, top + 26, fill=VELVET, outline=VELVET_DARK, width=2, radius=12)
    for x in range(16, w - 8, 16):
        c.line([(x, top + 4), (x + 4, top + 22)], VELVET_DARK, 2)
    c.rect(2, top - 6, w - 2, top + 2, fill=GOLD, outline=GOLD_DARK, width=2, radius=3)
    return c.result()


def lid_frame(lift, turn=0.0, stars=0, drift=0):
    """The box's lid, lifted by `lift` pixels, moved `drift` to the right and
    tipped by `turn` degrees. At rest it lies on the box's body."""
    w, h = LID_SIZE
    c = Canvas(w, h)
    cx, cy = w / 2 + drift, h / 2 + 5 - lift
    a = math.radians(turn)

    def at(x, y):
        return (cx + x * math.cos(a) - y * math.sin(a), cy + x * math.sin(a) + y * math.cos(a))

    c.polygon([at(-50, -12), at(50, -12), at(50, 12), at(-50, 12)], fill=BOX, outline=GOLD)
    c.polygon([at(-50, 6), at(50, 6), at(50, 12), at(-50, 12)], fill=GOLD)
    for k in range(stars):
        x, y = at(-30 + 30 * k, -2)
        c.ellipse(x - 4, y - 4, x + 4, y + 4, fill=STAR)
    return c.result()


def base_frame(inside, shake=0):
    """The box's body; `inside` shows its dark, open top."""
    w, h = BASE_SIZE
    c = Canvas(w, h)
    x0 = 4 + shake
    c.rect(x0, 6, x0 + 88, h - 2, fill=BOX, outline=GOLD, width=2, radius=3)
    if inside:
        c.rect(x0 + 4, 6, x0 + 84, 14, fill=BOX_DARK)
    for k in range(3):
        x = x0 + 20 + 24 * k
        c.polygon([(x, 22), (x + 5, 32), (x, 42), (x - 5, 32)], fill=STAR)
    return c.result()


def sprites():
    """Sprite file -> [(animation, playback mode, loop count, [(frame name, picture)])]."""
    return {
        'mystery_curtain': [
            ('roll_in', 'loop', -1, [('curtain_roll_%d' % k, rolled_frame(w)) for k, w in enumerate((0, 3, 0, -3))]),
            ('curtainopen', 'once', 0, [('curtain_open_%d' % k, curtain_frame(k / 7.0)) for k in range(8)]),
            ('curtainclose', 'once', 0, [('curtain_close_%d' % k, curtain_frame(1.0 - k / 7.0)) for k in range(8)]),
        ],
        'mystery_box_top': [
            ('CLOSED', 'once', 0, [('box_lid_closed', lid_frame(0, stars=3))]),
            ('open', 'once', 0, [('box_lid_open_%d' % k, lid_frame(4 * k, 3 * k, stars=3)) for k in range(6)]),
            ('opened', 'once', 0, [('box_lid_opened', lid_frame(20, 15, stars=3))]),
            ('move', 'once', 0, [('box_lid_move_%d' % k, lid_frame(20 + 2 * k, 15 + 5 * k, 3, 7 * k))
                                 for k in range(6)]),
        ],
        'mystery_box_bottom': [
            ('CLOSED', 'once', 0, [('box_base_closed', base_frame(False))]),
            ('open', 'once', 0, [('box_base_open_%d' % k, base_frame(k > 2, 2 if k % 2 else -2)) for k in range(6)]),
            ('opened', 'once', 0, [('box_base_opened', base_frame(True))]),
            ('move', 'once', 0, [('box_base_move_%d' % k, base_frame(True, (-3, 3, -2, 2, -1, 0)[k]))
                                 for k in range(6)]),
        ],
    }


def build_mystery(out, packer, write_text):
    textures = os.path.join(out, 'Textures')
    os.makedirs(textures, exist_ok=True)
    base = '/Textures/%s/' % ATLAS
    with tempfile.TemporaryDirectory() as tmp:
        for sprite, animations in sprites().items():
            lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Sprite>']
            for name, mode, loops, frames in animations:
                lines.append('  <Animation name="%s" playbackMode="%s" fps="%d" loopCount="%d" '
                             'textureBasePath="%s" atlas="/Textures/%s.imagelist">' % (name, mode, FPS, loops, base,
                                                                                      ATLAS))
                for frame, picture in frames:
                    save_png(picture, os.path.join(tmp, frame + '.png'))
                    lines.append('    <Frame name="%s.png"/>' % frame)
                lines.append('  </Animation>')
            lines.append('</Sprite>')
            write_text(os.path.join(out, 'Sprites', sprite + '.sprite'), '\n'.join(lines) + '\n')
        subprocess.run([packer, tmp, os.path.join(textures, ATLAS + '_page.png'),
                        os.path.join(textures, ATLAS + '.imagelist'), '/Textures/%s_page.png' % ATLAS, base],
                       check=True, stdout=subprocess.DEVNULL)
