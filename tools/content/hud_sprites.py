"""Flip-book sprites of the level screen's heads-up display that belong to no
object or character: the tilt prompt (a phone rocking from side to side)."""

import math
import os
import subprocess
import tempfile

from draw import Canvas, save_png

# (sprite file, animation, playback mode, fps, frames drawn by _tilt_frame(angle)).
TILT_ANGLES = [0, -8, -16, -20, -16, -8, 0, 8, 16, 20, 16, 8]


def _rotated(points, angle, cx, cy):
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca) for x, y in points]


def _tilt_frame(angle):
    """A phone seen from the front, turned by angle degrees, with an arrow
    under it pointing the way it leans."""
    c = Canvas(96, 96)
    cx, cy = 48, 42
    ink = (40, 40, 60, 255)
    body = _rotated([(30, 14), (66, 14), (66, 70), (30, 70)], angle, cx, cy)
    screen = _rotated([(34, 22), (62, 22), (62, 60), (34, 60)], angle, cx, cy)
    c.polygon(body, fill=(235, 235, 245, 255), outline=ink)
    c.polygon(screen, fill=(90, 170, 230, 255), outline=ink)
    bx, by = _rotated([(48, 65)], angle, cx, cy)[0]
    c.ellipse(bx - 2.5, by - 2.5, bx + 2.5, by + 2.5, fill=ink)
    if angle:
        side = 1 if angle > 0 else -1
        tip = 48 + side * 30
        c.line([(48 - side * 14, 86), (tip, 86)], (255, 220, 90, 255), 4)
        c.polygon([(tip + side * 6, 86), (tip - side * 2, 79), (tip - side * 2, 93)], fill=(255, 220, 90, 255))
    return c.result()


def build_hud_sprites(out, packer, write_text):
    textures_dir = os.path.join(out, 'Textures')
    os.makedirs(textures_dir, exist_ok=True)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Sprite>',
             '  <Animation name="IDLE" playbackMode="loop" fps="8" loopCount="-1" '
             'textureBasePath="/Textures/hud_sprites/" atlas="/Textures/hud_sprites.imagelist">']
    with tempfile.TemporaryDirectory() as tmp:
        for k, angle in enumerate(TILT_ANGLES):
            frame = 'tilt_prompt_%02d' % k
            save_png(_tilt_frame(angle), os.path.join(tmp, frame + '.png'))
            lines.append('    <Frame name="%s.png"/>' % frame)
        subprocess.run([packer, tmp, os.path.join(textures_dir, 'hud_sprites_page.png'),
                        os.path.join(textures_dir, 'hud_sprites.imagelist'), '/Textures/hud_sprites_page.png',
                        '/Textures/hud_sprites/'], check=True, stdout=subprocess.DEVNULL)
    lines += ['  </Animation>', '</Sprite>']
    write_text(os.path.join(out, 'Sprites', 'tilt_prompt.sprite'), '\n'.join(lines) + '\n')
