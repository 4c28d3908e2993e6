"""Textures of the results pop-up: its panel and stars, the Tolvek and
mystery spotlights, the extra curtains and the dust particles."""

import math
import random

from PIL import Image

import draw
from draw import Canvas

# Curtains drawn with texture repeat (the mystery cloth repeats five times).
REPEATING = ['/Textures/pattern_magic_curtain']


def _curtain(colour, pattern=None):
    image = Image.new('RGBA', (128, 128))
    pixels = []
    for y in range(128):
        for x in range(128):
            fold = 0.75 + 0.25 * math.cos(2 * math.pi * x / 32.0)
            stripe = 1.0 if (x // 16) % 2 == 0 else 0.85
            if pattern == 'dots' and (x % 32 - 16) ** 2 + (y % 32 - 16) ** 2 < 20:
                stripe = 1.35
            if pattern == 'snow' and (x * 7 + y * 13) % 97 < 3:
                stripe = 2.0
            pixels.append(tuple(min(255, int(v * fold * stripe)) for v in colour) + (255,))
    image.putdata(pixels)
    return image


def _star(size, fill, outline):
    c = Canvas(size, size)
    h = size / 2.0
    c.polygon(draw.star_points(h, h + 1, h * 0.95, h * 0.42), fill=fill, outline=outline)
    return c.result()


def _dust(seed, size):
    rng = random.Random(seed)
    c = Canvas(size, size)
    for _ in range(6):
        r = size * (0.15 + 0.15 * rng.random())
        x = size / 2 + (rng.random() - 0.5) * size * 0.4
        y = size / 2 + (rng.random() - 0.5) * size * 0.4
        c.ellipse(x - r, y - r, x + r, y + r, fill=(170, 150, 120, 90))
    return draw.blur(c.result(), size / 16.0)


def _pebble(seed, size, colour):
    rng = random.Random(seed)
    c = Canvas(size, size)
    n = 6
    h = size / 2.0
    points = [(h + h * (0.6 + 0.35 * rng.random()) * math.cos(2 * math.pi * k / n),
               h + h * (0.6 + 0.35 * rng.random()) * math.sin(2 * math.pi * k / n)) for k in range(n)]
    c.polygon(points, fill=colour + (255,))
    return c.result()


def _spotlight(size, tint):
    return draw.radial(size, tint + (255,), (0, 0, 0, 255), 1.6).convert('RGB')


def results_popup(w):
    panel = Canvas(256, 256)
    panel.rect(4, 4, 252, 252, fill=(36, 62, 110, 235), outline=(240, 220, 160, 255), width=6, radius=28)
    panel.rect(20, 20, 236, 70, fill=(70, 120, 190, 255), radius=14)
    w.png('/Textures/results_panel.png', panel.result())
    w.png('/Textures/results_star_slot.png', _star(64, (80, 80, 90, 160), (40, 40, 50, 255)))
    w.png('/Textures/results_star.png', _star(64, (255, 215, 40, 255), (150, 100, 10, 255)))
    w.png('/Textures/results_star_mystery_slot.png', _star(64, (70, 50, 100, 160), (30, 20, 50, 255)))
    w.png('/Textures/results_star_mystery.png', _star(64, (200, 140, 255, 255), (90, 40, 140, 255)))
    w.png('/Textures/LRS_DUCK_SUCCESS.png', _star(64, (255, 255, 255, 255), (150, 150, 170, 255)))
    # The mystery stage spans the bottom of the screen under the curtains:
    # its front (widget 200) and the floor over it (201) share one box, so
    # the floor's middle row is where the front's top edge starts.
    front = Canvas(256, 256)
    front.rect(0, 117, 256, 256, fill=(88, 40, 58, 255))
    for x in range(16, 256, 32):
        front.line([(x, 126), (x, 256)], fill=(62, 26, 42, 255), width=2)
    front.rect(0, 117, 256, 126, fill=(230, 200, 120, 255))
    front.rect(0, 200, 256, 205, fill=(190, 150, 80, 255))
    w.png('/Textures/results_mystery_stage_front.png', front.result())
    stage = Canvas(256, 256)
    stage.ellipse(6, 53, 250, 181, fill=(110, 70, 150, 255), outline=(230, 200, 120, 255), width=4)
    stage.ellipse(40, 70, 216, 150, fill=(128, 88, 170, 255))
    w.png('/Textures/results_mystery_stage.png', stage.result())
    door = Canvas(64, 256)
    door.rect(0, 0, 64, 256, fill=(110, 80, 50, 255), outline=(60, 40, 20, 255), width=4)
    door.rect(10, 12, 54, 120, outline=(70, 50, 30, 255), width=3)
    door.rect(10, 136, 54, 244, outline=(70, 50, 30, 255), width=3)
    w.png('/Textures/results_tolvek_door.png', door.result())
    w.jpg('/Textures/tolvek_spotlight.jpg', _spotlight(128, (255, 250, 200)))
    w.jpg('/Textures/MD_result_spotlight.jpg', _spotlight(128, (220, 180, 255)))
    w.png('/Textures/pattern_magic_curtain.png', _curtain((110, 60, 170), 'dots'))
    for number, colour in [('01', (60, 150, 220)), ('02', (220, 120, 60)), ('03', (60, 170, 110)),
                           ('04', (200, 60, 80))]:
        w.png('/Textures/shower_curtain_%s_WINTER_2011.png' % number, _curtain(colour, 'snow'))
    w.png('/Textures/shower_curtain_bonus_WINTER_2011.png', _curtain((150, 90, 200), 'snow'))
    for i in range(1, 8):
        w.png('/Textures/particles_dust_cloud_%d.png' % i, _dust(500 + i, 64))
    for i in range(1, 4):
        w.png('/Textures/particles_dust_pebble_A%d.png' % i, _pebble(600 + i, 16, (120, 100, 80)))
        w.png('/Textures/particles_dust_pebble_B%d.png' % i, _pebble(700 + i, 16, (90, 80, 70)))
