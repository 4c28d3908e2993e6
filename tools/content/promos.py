"""The seasonal and promotional dressings the menus show when a setting or a
pack's date calls for them: the winter theme's bulb strings and snowflakes on
the main menu, the calendar pack's promotion page on the pack chooser, and
the summer promotion's banner over its pack. Flat shapes, no words, so they
suit every language."""

import math
import os
import subprocess
import tempfile

from draw import Canvas, save_png, star_points

INK = (40, 40, 70, 255)
BULBS = [(235, 70, 60), (250, 200, 60), (70, 170, 90), (70, 130, 230)]


def _lights(frame):
    """A sagging wire with bulbs; the two frames swap which bulbs glow."""
    c = Canvas(256, 64)
    wire = [(x, 10 + 22 * math.sin(math.pi * x / 256)) for x in range(0, 257, 8)]
    c.line(wire, fill=(50, 70, 50, 255), width=3)
    for k, x in enumerate(range(16, 256, 32)):
        y = 12 + 22 * math.sin(math.pi * x / 256)
        colour = BULBS[k % len(BULBS)]
        lit = (k + frame) % 2 == 0
        if lit:
            c.ellipse(x - 12, y - 2, x + 12, y + 24, fill=colour + (90,))
        shade = colour if lit else tuple(v // 2 for v in colour)
        c.rect(x - 3, y, x + 3, y + 6, fill=(90, 90, 90, 255))
        c.ellipse(x - 6, y + 5, x + 6, y + 21, fill=shade + (255,), outline=INK, width=1)
    return c.result()


def _snowflake(k):
    """Six-armed flakes, each a little different."""
    c = Canvas(32, 32)
    reach = 13 - k % 2
    for arm in range(6):
        a = math.radians(60 * arm + 15 * k)
        tip = (16 + reach * math.cos(a), 16 + reach * math.sin(a))
        c.line([(16, 16), tip], fill=(235, 245, 255, 255), width=2)
        for t, side in ((0.55, 0.5), (0.8, 0.35)):
            mid = (16 + reach * t * math.cos(a), 16 + reach * t * math.sin(a))
            for turn in (-1, 1):
                b = a + turn * math.radians(45)
                c.line([mid, (mid[0] + reach * side * math.cos(b), mid[1] + reach * side * math.sin(b))],
                       fill=(210, 230, 255, 255), width=1)
    c.ellipse(13, 13, 19, 19, fill=(255, 255, 255, 255))
    return c.result()


def _calendar_page(day, torn=0.0):
    """A tear-off calendar (a canvas): the page of `day` (dots), peeled by `torn` (0..1)."""
    c = Canvas(128, 128)
    c.rect(8, 16, 120, 124, fill=(250, 248, 240, 255), outline=INK, width=3, radius=8)
    c.rect(8, 16, 120, 44, fill=(215, 60, 60, 255), outline=INK, width=3, radius=8)
    for x in (36, 92):
        c.rect(x - 4, 6, x + 4, 26, fill=(120, 120, 130, 255), outline=INK, width=2, radius=3)
    for n in range(day):
        x, y = 30 + (n % 4) * 22, 62 + (n // 4) * 22
        c.ellipse(x - 6, y - 6, x + 6, y + 6, fill=(215, 60, 60, 255))
    if torn > 0.0:
        lift = 100 * torn
        c.polygon([(8, 124 - lift), (120, 124), (120, 124 - lift * 0.4)], fill=(225, 220, 205, 255), outline=INK)
    return c


def _calendar_promo(opened):
    """The promotion page: the calendar closed, or opened with a star."""
    c = Canvas(256, 256)
    c.rect(4, 4, 252, 252, fill=(60, 110, 170, 255), outline=INK, width=4, radius=24)
    c.paste(_calendar_page(7 if opened else 1), 64, 40)
    if opened:
        c.polygon(star_points(200, 70, 34, 15), fill=(250, 210, 60, 255), outline=INK)
    return c.result()


def _banner(front):
    """A ribbon: the back is the folded ends, the front the band with suns."""
    c = Canvas(256, 64)
    if front:
        c.rect(24, 8, 232, 56, fill=(240, 120, 50, 255), outline=INK, width=3, radius=6)
        for x in (64, 128, 192):
            c.polygon(star_points(x, 32, 16, 9, count=8), fill=(255, 220, 80, 255), outline=INK)
    else:
        for x0, x1 in ((0, 40), (216, 256)):
            c.polygon([(x0, 14), (x1, 14), (x1, 62), (x0, 62), (x0 + 12 if x0 == 0 else x1 - 12, 38)],
                      fill=(190, 80, 30, 255), outline=INK)
    return c.result()


def _sprite(name, atlas, animations):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Sprite>']
    for animation, mode, fps, frames in animations:
        lines.append('  <Animation name="%s" playbackMode="%s" fps="%d" loopCount="0" '
                     'textureBasePath="/Textures/%s/" atlas="/Textures/%s.imagelist">' % (animation, mode, fps, atlas,
                                                                                        atlas))
        lines += ['    <Frame name="%s.png"/>' % frame for frame in frames]
        lines.append('  </Animation>')
    lines.append('</Sprite>')
    return '\n'.join(lines) + '\n'


def build_promos(out, packer, write_text):
    textures = os.path.join(out, 'Textures')
    os.makedirs(textures, exist_ok=True)
    for k in range(5):
        save_png(_snowflake(k), os.path.join(textures, 'theme_snowflake_%02d.png' % k))
    save_png(_calendar_promo(False), os.path.join(textures, 'world_calendar_promo_0.png'))
    save_png(_calendar_promo(True), os.path.join(textures, 'world_calendar_promo_3.png'))
    save_png(_banner(False), os.path.join(textures, 'vestra_world_banner_back.png'))
    save_png(_banner(True), os.path.join(textures, 'vestra_world_banner_front.png'))
    with tempfile.TemporaryDirectory() as tmp:
        lights = ['HolidayLights_%d' % k for k in range(2)]
        for k, frame in enumerate(lights):
            save_png(_lights(k), os.path.join(tmp, frame + '.png'))
        pages = ['world_calendar_promo_open_%d' % k for k in range(5)]
        for k, frame in enumerate(pages):
            save_png(_calendar_page(1, k / 4.0).result(), os.path.join(tmp, frame + '.png'))
        subprocess.run([packer, tmp, os.path.join(textures, 'promos_page.png'),
                        os.path.join(textures, 'promos.imagelist'), '/Textures/promos_page.png', '/Textures/promos/'],
                       check=True, stdout=subprocess.DEVNULL)
    write_text(os.path.join(out, 'Sprites', 'HolidayLights.sprite'),
               _sprite('HolidayLights', 'promos', [('IDLE', 'loop', 2, lights)]))
    write_text(os.path.join(out, 'Sprites', 'world_calendar_promo.sprite'),
               _sprite('world_calendar_promo', 'promos', [('Open', 'once', 8, pages)]))
