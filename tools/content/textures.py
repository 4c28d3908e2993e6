"""Procedural textures: terrain fills, backgrounds, fluids, effect sprites,
level furniture, HUD icons, the UI kit and the image glyphs of the fonts.

Every recipe is a function of fixed numbers and seeds. Repeating textures are
drawn at exact power-of-two sizes and listed in REPEATING so the texture
settings file gives them "repeat" wraps.
"""

import math
import os
import random

from PIL import Image, ImageChops, ImageDraw

import draw
import editor_textures
import extras_textures
import hub_textures
import results_textures
from draw import Canvas

# Content names (without extension) that are drawn with coordinates outside
# 0..1 and therefore need "repeat" wraps.
REPEATING = [
    '/Textures/dirt', '/Textures/rock', '/Textures/rock_hilight', '/Textures/rock_shadow',
    '/Textures/bg_tile', '/Textures/bg_tile_bright', '/Textures/MD_stars_level_tile',
    '/Textures/shower_curtain_01', '/Textures/shower_curtain_02',
    '/Textures/pack_tile_one', '/Textures/pack_tile_two', '/Textures/pack_tile_three', '/Textures/pack_tile_tolvek',
    '/Textures/pack_tile_lost', '/Textures/pack_tile_mystery', '/Textures/shower_curtain_03',
    '/Textures/shower_curtain_tolvek', '/Textures/shower_curtain_lost', '/Textures/shower_curtain_mystery',
    '/Textures/hexagon_tiles', '/Textures/tolvek_bricks_green',
    '/Textures/pack_tile_four', '/Textures/shower_curtain_04',
    '/Textures/pack_tile_draskel', '/Textures/shower_curtain_draskel',
    '/Textures/pack_tile_summer', '/Textures/shower_curtain_summer',
    '/Textures/pattern_wind_zone', '/Textures/lock_gray_water', '/Textures/world_star_strip',
] + results_textures.REPEATING + hub_textures.REPEATING + extras_textures.REPEATING
# Scrolled sideways only: the duck's fill moves its water up and down
# against the clamped edge rows, so the water line shows how full it is.
SCROLLING_ACROSS = ['/Textures/ducky_water_tile']
# Loaded once and kept: drawn every frame of a level.
ALWAYS_IN_MEMORY = [
    '/Textures/water_color', '/Textures/water_color_gpu1', '/Textures/water_alpha',
    '/Textures/water_color_ooze', '/Textures/steam_color', '/Textures/steam_murk',
    '/Textures/steam_alpha',
]

DIRT = (112, 91, 49)
ROCK = (71, 71, 71)


class Writer:
    def __init__(self, out):
        self.out = out
        self.written = []

    def _path(self, name):
        path = os.path.join(self.out, name.lstrip('/'))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.written.append(name)
        return path

    def png(self, name, image):
        draw.save_png(image, self._path(name))

    def jpg(self, name, image):
        draw.save_jpg(image, self._path(name))


# ---------------------------------------------------------------- terrain

def terrain(w):
    recipes = [
        ('dirt', 11, (78, 60, 30), (150, 122, 70), 8),
        ('rock', 12, (48, 48, 50), (104, 104, 108), 4),
        ('rock_hilight', 13, (130, 130, 134), (200, 200, 204), 4),
        ('rock_shadow', 14, (22, 22, 24), (60, 60, 64), 4),
    ]
    for name, seed, low, high, cells in recipes:
        gray = draw.noise(256, seed, cells=cells, octaves=5)
        w.jpg('/Textures/%s.jpg' % name, draw.colourise(gray, low, high))
    for name, seed, low, high in [('bg_tile', 21, (38, 30, 22), (70, 56, 40)),
                                  ('bg_tile_bright', 22, (92, 76, 56), (140, 118, 88))]:
        w.jpg('/Textures/%s.jpg' % name, draw.colourise(draw.noise(256, seed, cells=4, octaves=4), low, high))
    sky = draw.colourise(draw.noise(256, 23, cells=4, octaves=3), (10, 8, 40), (40, 30, 90)).convert('RGBA')
    rng = random.Random(24)
    d = ImageDraw.Draw(sky)
    for _ in range(60):
        x, y, r = rng.randrange(256), rng.randrange(256), rng.choice([0, 0, 1])
        d.ellipse([x - r, y - r, x + r, y + r], fill=(255, 255, 230, 255))
    w.jpg('/Textures/MD_stars_level_tile.jpg', sky)
    # End caps close the level above and below the terrain.
    # The cap is twice as wide as high and the edge strip four times: drawn
    # at the view's width they close half a view below the world together.
    cap = draw.colourise(draw.noise(256, 25, cells=4, octaves=4), (30, 30, 32), (80, 80, 84)).crop((0, 0, 256, 128))
    w.jpg('/Textures/Endcap-01.jpg', cap)
    edge = draw.colourise(draw.noise(128, 26, cells=4, octaves=3), (84, 80, 74), (132, 126, 116)).resize((128, 32))
    ImageDraw.Draw(edge).rectangle([0, 28, 127, 31], fill=(24, 22, 20))
    w.jpg('/Textures/level_end_cap.jpg', edge)
    w.png('/Textures/level_endcap_gradient.png', draw.vertical_gradient(8, 64, (0, 0, 0, 200), (0, 0, 0, 0)))


def algae_and_coal(w):
    for i, hue in enumerate([(25, 139, 38), (40, 160, 50), (20, 110, 30)], 1):
        c = Canvas(16, 16)
        c.ellipse(2, 2, 14, 14, fill=hue + (255,), outline=(10, 60, 15, 255), width=1)
        c.ellipse(5, 4, 9, 8, fill=(120, 220, 120, 160))
        w.png('/Textures/ALGAE_S4_%d.png' % i, c.result())
    for i in range(5):
        rng = random.Random(40 + i)
        c = Canvas(16, 16)
        points = [(8 + (5 + rng.random() * 2) * math.cos(a / 7.0 * 2 * math.pi),
                   8 + (5 + rng.random() * 2) * math.sin(a / 7.0 * 2 * math.pi)) for a in range(7)]
        c.polygon(points, fill=(60 + 20 * i, 20, 10, 255))
        c.ellipse(6, 5, 10, 9, fill=(255, 160, 40, 200))
        w.png('/Textures/coal_%d.png' % i, c.result())
    w.png('/Textures/coal_haze.png', draw.radial(32, (255, 140, 40, 160), (255, 60, 0, 0), 0.8))
    ribbon = draw.vertical_gradient(64, 16, (255, 255, 255, 0), (255, 255, 255, 0))
    band = draw.radial(16, (255, 255, 255, 180), (255, 255, 255, 0)).resize((64, 16))
    w.png('/Textures/particle_wind_ribbon_4.png', Image.alpha_composite(ribbon, band))


def rooms(w):
    for name, wall, floor in [('room', (236, 220, 180), (160, 110, 70)),
                              ('Tolvek_Room', (150, 190, 150), (90, 80, 60))]:
        c = Canvas(128, 128)
        c.rect(0, 0, 128, 128, fill=wall + (255,), radius=10)
        for x in range(8, 128, 16):
            c.rect(x, 8, x + 8, 96, fill=tuple(max(0, v - 18) for v in wall) + (255,))
        c.rect(0, 96, 128, 128, fill=floor + (255,))
        c.rect(0, 0, 128, 128, outline=(60, 50, 40, 255), width=4, radius=10)
        w.png('/Textures/%s.png' % name, c.result())
        # The overlay spans the whole room quad, but the levels' pockets show
        # only its middle third: anything near its edges would lie over the
        # terrain. Faint steam over the middle is all it draws.
        o = Canvas(128, 128)
        for x, y, r in ((56, 52, 7), (66, 47, 6), (72, 56, 5)):
            o.ellipse(x - r, y - r, x + r, y + r, fill=(255, 255, 255, 45))
        w.png('/Textures/%s.png' % ('room_overlay' if name == 'room' else 'Tolvek_Room_Overlay'), o.result())


# ---------------------------------------------------------------- fluids

def fluids(w):
    w.png('/Textures/water_color.png', draw.vertical_gradient(4, 64, (120, 200, 255, 255), (20, 80, 200, 255)))
    w.png('/Textures/water_color_gpu1.png', draw.vertical_gradient(4, 32, (120, 200, 255, 255), (20, 80, 200, 255)))
    w.png('/Textures/water_color_ooze.png', draw.vertical_gradient(4, 64, (170, 220, 90, 255), (60, 110, 20, 255)))
    w.png('/Textures/water_alpha.png', draw.radial(32, (255, 255, 255, 255), (255, 255, 255, 0), 1.6))
    w.png('/Textures/steam_color.png', draw.vertical_gradient(4, 64, (250, 250, 250, 255), (180, 184, 190, 255)))
    w.png('/Textures/steam_murk.png', draw.vertical_gradient(4, 64, (190, 180, 200, 255), (110, 90, 120, 255)))
    w.png('/Textures/steam_alpha.png', draw.radial(64, (255, 255, 255, 220), (255, 255, 255, 0), 1.2))
    tile = draw.colourise(draw.noise(64, 31, cells=4, octaves=3), (30, 90, 210), (110, 190, 255)).convert('RGBA')
    # Clear edge rows: the clamped offset shows them above the water line.
    for y in range(2):
        for x in range(64):
            tile.putpixel((x, y), (0, 0, 0, 0))
    w.png('/Textures/ducky_water_tile.png', tile)


# ---------------------------------------------------------------- effects

def _chip(seed, colour, size=16):
    rng = random.Random(seed)
    c = Canvas(size, size)
    n = rng.randrange(5, 8)
    h = size / 2.0
    points = [(h + h * (0.55 + 0.4 * rng.random()) * math.cos(2 * math.pi * k / n + rng.random() * 0.5),
               h + h * (0.55 + 0.4 * rng.random()) * math.sin(2 * math.pi * k / n + rng.random() * 0.5))
              for k in range(n)]
    shade = rng.randrange(-20, 21)
    c.polygon(points, fill=tuple(max(0, min(255, v + shade)) for v in colour) + (255,))
    return c.result()


def _sparkle(size, colour, points=4):
    c = Canvas(size, size)
    h = size / 2.0
    c.polygon(draw.star_points(h, h, h * 0.95, h * 0.2, points), fill=colour)
    c.ellipse(h - h * 0.25, h - h * 0.25, h + h * 0.25, h + h * 0.25, fill=(255, 255, 255, 255))
    return c.result()


def _bubble(size, colour):
    c = Canvas(size, size)
    c.ellipse(1, 1, size - 1, size - 1, fill=colour[:3] + (70,), outline=colour, width=max(1, size / 12))
    c.ellipse(size * 0.25, size * 0.2, size * 0.45, size * 0.4, fill=(255, 255, 255, 200))
    return c.result()


def _soft(size, colour):
    return draw.radial(size, colour, colour[:3] + (0,), 1.0)


def _ring(size, colour):
    c = Canvas(size, size)
    c.ellipse(2, 2, size - 2, size - 2, outline=colour, width=size / 10)
    return c.result()


def effects(w):
    for i in range(1, 18):
        colour = DIRT if i <= 12 else ROCK
        w.png('/Textures/DIG_%d.png' % i, _chip(100 + i, colour, 16 if i % 3 else 24))
    for i in range(1, 7):
        w.png('/Textures/EXPLODE_FRAG_%d.png' % i, _chip(200 + i, (90, 80, 70), 24))
    w.png('/Textures/Bubble_MURKY.png', _bubble(32, (150, 110, 160, 255)))
    w.png('/Textures/Bubble_SLUDGE.png', _bubble(32, (120, 170, 60, 255)))
    for i in range(1, 4):
        w.png('/Textures/STEAM_%d.png' % i, _soft(32 + 16 * i, (240, 240, 245, 200)))
    w.png('/Textures/STEAM_MURKY.png', _soft(48, (170, 140, 180, 200)))
    w.png('/Textures/SPRAY_MURKY.png', _soft(16, (150, 190, 240, 230)))
    w.png('/Textures/SPRAY_SLUDGE.png', _soft(16, (140, 190, 80, 230)))
    w.png('/Textures/EXIT.png', _ring(32, (255, 255, 255, 255)))
    w.png('/Textures/EXPLODE_BLAST.png', draw.radial(64, (255, 240, 180, 255), (255, 90, 0, 0), 0.9))
    w.png('/Textures/Pulse_Pulse.png', _ring(64, (255, 255, 255, 200)))
    for kind, colour in [('water', (80, 160, 255, 255)), ('poison', (170, 60, 170, 255)),
                         ('ooze', (120, 200, 60, 255)), ('steam', (230, 230, 240, 255)),
                         ('mud', (120, 90, 50, 255))]:
        w.png('/Textures/converter_%s_0.png' % kind, _sparkle(16, colour))
        w.png('/Textures/converter_%s_1.png' % kind, _bubble(16, colour))
    w.png('/Textures/ember_0.png', _soft(16, (255, 180, 60, 255)))
    w.png('/Textures/ember_1.png', _soft(8, (255, 110, 20, 255)))
    for i in range(3):
        w.png('/Textures/frost_%d.png' % i, _chip(300 + i, (200, 230, 255), 16))
    w.png('/Textures/frost_glow.png', _soft(64, (180, 220, 255, 180)))
    flake = Canvas(32, 32)
    for k in range(3):
        a = math.radians(k * 60)
        flake.line([(16 - 14 * math.cos(a), 16 - 14 * math.sin(a)), (16 + 14 * math.cos(a), 16 + 14 * math.sin(a))],
                   (230, 245, 255, 255), 2.5)
    w.png('/Textures/frost_snowflake.png', flake.result())
    w.png('/Textures/frost_sparkle.png', _sparkle(16, (220, 240, 255, 255)))
    w.png('/Textures/poison_duck_0.png', _bubble(16, (170, 60, 170, 255)))
    w.png('/Textures/poison_duck_1.png', _soft(16, (170, 60, 170, 220)))
    w.png('/Textures/gift_particle_red_01.png', _sparkle(16, (230, 40, 40, 255)))
    w.png('/Textures/gift_particle_red_02.png', _chip(401, (230, 40, 40), 16))
    w.png('/Textures/magic_puff.png', _soft(32, (255, 255, 255, 220)))
    w.png('/Textures/magic_star_green.png', _sparkle(32, (90, 230, 90, 255), 5))
    w.png('/Textures/magic_star_yellow.png', _sparkle(32, (255, 220, 40, 255), 5))
    w.png('/Textures/bubble_mud.png', _bubble(16, (120, 90, 50, 255)))
    # Results and chooser particles.
    for i in range(1, 4):
        w.png('/Textures/PARTICLE_BIG_STEAM_%d.png' % i, _soft(64, (255, 255, 255, 120 + 30 * i)))
    w.png('/Textures/MD_stage_glow.png', _soft(64, (255, 240, 200, 200)))
    w.png('/Textures/MD_stage_sparkle.png', _sparkle(32, (255, 255, 220, 255)))
    w.png('/Textures/Bubble_0.png', _bubble(32, (200, 230, 255, 255)))
    w.png('/Textures/Bubble_1.png', _bubble(16, (200, 230, 255, 255)))


# ---------------------------------------------------------------- ducks and HUD

def duck(size_w, size_h, body, outline=(40, 30, 10, 255), empty=False):
    c = Canvas(size_w, size_h)
    u = min(size_w / 40.0, size_h / 34.0)
    fill = (255, 255, 255, 60) if empty else body
    c.ellipse(4 * u, 14 * u, 34 * u, 32 * u, fill=fill, outline=outline, width=2 * u)
    c.ellipse(20 * u, 3 * u, 36 * u, 18 * u, fill=fill, outline=outline, width=2 * u)
    c.polygon([(35 * u, 9 * u), (40 * u, 11 * u), (35 * u, 13 * u)], fill=(240, 140, 20, 255))
    c.ellipse(28 * u, 7 * u, 31 * u, 10 * u, fill=outline)
    return c.result()


def _centred(picture, width, height):
    out = Image.new('RGBA', (width, height), (0, 0, 0, 0))
    out.paste(picture, ((width - picture.width) // 2, (height - picture.height) // 2))
    return out


def skull(size, colour=(240, 240, 240, 255)):
    c = Canvas(size, size)
    s = size / 32.0
    c.ellipse(5 * s, 3 * s, 27 * s, 23 * s, fill=colour, outline=(30, 30, 30, 255), width=1.5 * s)
    c.rect(10 * s, 20 * s, 22 * s, 29 * s, fill=colour, outline=(30, 30, 30, 255), width=1.5 * s, radius=2 * s)
    c.ellipse(9 * s, 10 * s, 15 * s, 16 * s, fill=(30, 30, 30, 255))
    c.ellipse(17 * s, 10 * s, 23 * s, 16 * s, fill=(30, 30, 30, 255))
    return c.result()


def hud(w):
    w.png('/Textures/ducky_duck_empty_hud.png', duck(40, 34, (250, 210, 40, 255), empty=True))
    w.png('/Textures/ducky_duck_filled.png', duck(40, 34, (250, 210, 40, 255)))
    w.png('/Textures/hud_skull.png', skull(32))
    hand = Canvas(64, 64)
    hand.rect(22, 6, 34, 40, fill=(255, 220, 190, 255), outline=(90, 60, 40, 255), width=2, radius=6)
    hand.rect(14, 30, 50, 60, fill=(255, 220, 190, 255), outline=(90, 60, 40, 255), width=2, radius=10)
    w.png('/Textures/pobble_hand.png', hand.result())
    # The character buttons beside the level's short label during the title.
    for name, face, rim in (('pobble', (250, 205, 60, 255), (70, 50, 20, 255)),
                            ('tolvek', (130, 200, 100, 255), (30, 70, 30, 255))):
        c = Canvas(64, 64)
        c.ellipse(6, 6, 58, 58, fill=face, outline=rim, width=3)
        for x in (24, 40):
            c.ellipse(x - 6, 20, x + 6, 32, fill=(255, 255, 255, 255), outline=rim, width=1)
            c.ellipse(x - 3, 24, x + 3, 30, fill=(40, 30, 20, 255))
        c.line([(22, 42), (32, 48), (42, 42)], fill=rim, width=3)
        w.png('/Textures/hud_character_%s.png' % name, c.result())
    # The level's challenge button when the offer is a mystery challenge.
    mystery = button(64, 64, (200, 160, 255, 255), (100, 60, 170, 255))
    w.png('/Textures/hud_challenge_mystery.png',
          Image.alpha_composite(mystery, _centred(duck(44, 38, (190, 140, 255, 255)), 64, 64)))
    w.png('/Textures/transparent_black.png', Image.new('RGBA', (8, 8), (0, 0, 0, 160)))
    # The level screen's duck slots of the other kinds (the file names differ
    # in the order of their words), and the teleport glow.
    for empty, filled, colour in (
            ('ducky_steam_empty_hud', 'ducky_steam_filled', (200, 200, 210, 255)),
            ('ducky_tolvek_empty_hud', 'ducky_tolvek_filled', (120, 200, 90, 255)),
            ('ducky_mega_hud_empty', 'ducky_mega_hud_filled', (240, 120, 40, 255)),
            ('ducky_baby_hud_empty', 'ducky_baby_hud_filled', (250, 230, 120, 255)),
            ('ducky_teleport_hud_empty', 'ducky_teleport_hud_filled', (150, 110, 240, 255))):
        w.png('/Textures/%s.png' % empty, duck(40, 34, colour, empty=True))
        w.png('/Textures/%s.png' % filled, duck(40, 34, colour))
    # The teleporting duck's own slot picture while its intro runs.
    w.png('/Textures/ducky_teleport_empty_hud.png', duck(40, 34, (150, 110, 240, 255), empty=True))
    w.png('/Textures/ducky_hud_skull.png', skull(32, (220, 200, 255, 255)))
    w.png('/Textures/ducky_teleport_glow.png', _soft(32, (170, 130, 255, 200)))
    w.png('/Textures/ducky_teleport_burst.png', _ring(32, (200, 170, 255, 255)))


# ---------------------------------------------------------------- UI kit

def button(width, height, top, bottom, label=None, icon=None):
    c = Canvas(width, height)
    grad = draw.vertical_gradient(width * draw.SUPER, height * draw.SUPER, top, bottom)
    mask = Image.new('L', grad.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, grad.size[0] - 1, grad.size[1] - 1], radius=height * 0.3 * draw.SUPER,
                                           fill=255)
    c._flush()
    c.image.paste(grad, (0, 0), mask)
    c.rect(1, 1, width - 1, height - 1, outline=(40, 30, 20, 255), width=2, radius=height * 0.3)
    c.rect(4, 3, width - 4, height * 0.45, fill=(255, 255, 255, 60), radius=height * 0.2)
    if label:
        c.text(width / 2, height / 2, label, height * 0.4, (255, 255, 255, 255), stroke=1.5,
               stroke_fill=(40, 30, 20, 255))
    if icon:
        icon(c, width, height)
    return c.result()


def _speaker(c, w, h, crossed=False):
    s = h / 64.0
    c.polygon([(18 * s, 26 * s), (26 * s, 26 * s), (36 * s, 16 * s), (36 * s, 48 * s), (26 * s, 38 * s), (18 * s, 38 * s)],
              fill=(255, 255, 255, 255))
    c.line([(42 * s, 24 * s), (46 * s, 32 * s), (42 * s, 40 * s)], (255, 255, 255, 255), 3 * s)
    if crossed:
        c.line([(14 * s, 14 * s), (50 * s, 50 * s)], (220, 40, 40, 255), 5 * s)


def _note(c, w, h, crossed=False):
    s = h / 64.0
    c.ellipse(18 * s, 38 * s, 30 * s, 48 * s, fill=(255, 255, 255, 255))
    c.rect(27 * s, 14 * s, 31 * s, 44 * s, fill=(255, 255, 255, 255))
    c.polygon([(31 * s, 14 * s), (44 * s, 20 * s), (44 * s, 26 * s), (31 * s, 20 * s)], fill=(255, 255, 255, 255))
    if crossed:
        c.line([(14 * s, 14 * s), (50 * s, 50 * s)], (220, 40, 40, 255), 5 * s)


def hexagon_tiles(size):
    """Hexagons in four columns, odd columns half a row down: the pattern
    repeats exactly across the edges."""
    c = Canvas(size, size, fill=(40, 60, 90, 255))
    step = size / 4.0
    r = step * 0.62
    for col in range(-1, 6):
        for row in range(-1, 6):
            cx = col * step
            cy = row * step + (step / 2 if col % 2 else 0)
            points = [(cx + r * math.cos(math.pi / 3 * k), cy + r * 0.8 * math.sin(math.pi / 3 * k)) for k in range(6)]
            c.polygon(points, fill=(70, 100, 140, 255), outline=(110, 150, 200, 255))
    return c.result().convert('RGB')


def bricks(size, mortar, face):
    """Running-bond bricks whose courses line up across the edges."""
    c = Canvas(size, size, fill=mortar + (255,))
    course = size // 8
    brick = size // 4
    for row in range(8):
        shift = brick // 2 if row % 2 else 0
        for col in range(-1, 5):
            x0 = col * brick + shift
            c.rect(x0 + 2, row * course + 2, x0 + brick - 2, row * course + course - 2, fill=face + (255,))
    return c.result().convert('RGB')


def ui(w):
    blue = ((120, 190, 250, 255), (30, 90, 180, 255))
    hit = ((250, 220, 120, 255), (200, 130, 20, 255))
    grey = ((190, 190, 190, 255), (110, 110, 110, 255))
    w.png('/Textures/button.png', button(128, 64, *blue))
    w.png('/Textures/button_highlight.png', button(128, 64, *hit))
    # Dialogue and alert panels: the button's look at a panel's size, so the
    # rim keeps its width when stretched over most of the screen.
    w.png('/Textures/dialogue_panel.png', button(256, 192, *blue))
    w.png('/Textures/button_disabled.png', button(128, 64, *grey))
    w.png('/Textures/button_disabled_highlight.png', button(128, 64, *grey))
    w.png('/Textures/owall_button_music.png', button(64, 64, *blue, icon=_note))
    w.png('/Textures/owall_button_music_hit.png', button(64, 64, *hit, icon=lambda c, x, y: _note(c, x, y, True)))
    w.png('/Textures/owall_button_sound.png', button(64, 64, *blue, icon=_speaker))
    w.png('/Textures/owall_button_sound_hit.png', button(64, 64, *hit, icon=lambda c, x, y: _speaker(c, x, y, True)))
    # Boot progress bar and logo.
    w.png('/Textures/ui_progress_bar_bg.png', button(128, 32, (60, 50, 40, 255), (30, 25, 20, 255)))
    w.png('/Textures/ui_progress_bar_fg.png', button(128, 32, (140, 220, 255, 255), (30, 120, 220, 255)))
    # Graphics restore screen: the Tolvek storyline's bar fill and both tiled backdrops.
    w.png('/Textures/Tolvek_Loading_Bar.png', button(128, 32, (170, 235, 120, 255), (60, 140, 40, 255)))
    w.jpg('/Textures/hexagon_tiles.jpg', hexagon_tiles(128))
    w.jpg('/Textures/tolvek_bricks_green.jpg', bricks(128, (70, 120, 60), (30, 50, 25)))
    logo = Canvas(256, 128)
    logo.rect(4, 4, 252, 124, fill=(250, 240, 210, 255), outline=(90, 60, 30, 255), width=4, radius=24)
    logo.text(128, 64, 'Rururuvo', 44, (40, 110, 200, 255), stroke=3, stroke_fill=(255, 255, 255, 255))
    w.png('/Textures/ombrel_mobile.png', logo.result())
    # Age spinner: six rows in a 200-point drum. Each row's digits hang from
    # its centre down to 0.8 of a row, so the ruled line between two rows
    # lies a tenth of a row above a cell's centre (y 12.8 of 32), and the
    # selection mark spans the middle row's digits (from 0.1 of a row above
    # the drum's centre to 0.9 below: y 62 to 82 of 128).
    frame = Canvas(64, 128)
    frame.rect(2, 2, 62, 126, outline=(60, 40, 20, 255), width=4, radius=10)
    frame.rect(2, 59, 62, 85, outline=(250, 200, 40, 255), width=3, radius=6)
    w.png('/Textures/spinner_frame.png', frame.result())
    cell = Canvas(64, 32)
    cell.rect(0, 0, 64, 32, fill=(250, 246, 235, 255))
    cell.line([(0, 12.8), (64, 12.8)], (200, 190, 170, 255), 1.5)
    w.png('/Textures/spinner_cell.png', cell.result())
    # Download busy indicator: turned as a whole, so its dots fade round the ring.
    busy = Canvas(64, 64)
    for i in range(8):
        angle = i * math.pi / 4.0
        x, y = 32 + 22 * math.cos(angle), 32 + 22 * math.sin(angle)
        busy.ellipse(x - 6, y - 6, x + 6, y + 6, fill=(255, 255, 255, 60 + i * 26), outline=(40, 60, 90, 60 + i * 26),
                     width=1)
    w.png('/Textures/BUSY_INDICATOR.png', busy.result())
    # Language name images, each in its own script: the CJK names come from
    # the Noto collection's face for that language (its index), the others
    # from DejaVu.
    noto = '/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc'
    for name, text, face in [('english', 'English', None), ('french', 'Fran\u00e7ais', None),
                             ('italian', 'Italiano', None), ('german', 'Deutsch', None),
                             ('dutch', 'Nederlands', None), ('spanish', 'Espa\u00f1ol', None),
                             ('japanese', '\u65e5\u672c\u8a9e', 0), ('korean', '\ud55c\uad6d\uc5b4', 1),
                             ('chinese_simp', '\u7b80\u4f53\u4e2d\u6587', 2),
                             ('chinese_trad', '\u7e41\u9ad4\u4e2d\u6587', 3),
                             ('russian', '\u0420\u0443\u0441\u0441\u043a\u0438\u0439', None)]:
        c = Canvas(128, 32)
        c.text(64, 16, text, 18 if len(text) <= 10 else 14, (255, 255, 255, 255), stroke=1.5,
               stroke_fill=(30, 50, 90, 255), **({} if face is None else {'face': (noto, face)}))
        w.png('/Textures/QLH_UI_lg_%s.png' % name, c.result())
    # Lighting multiplied over the languages and credits backgrounds.
    w.png('/Textures/credits_lighting.png', draw.radial(128, (255, 255, 245, 255), (110, 100, 90, 255), 1.4))
    # Level buttons by stars earned.
    for stars in range(4):
        c = Canvas(64, 64)
        c.rect(2, 2, 62, 62, fill=(90, 150, 220, 255), outline=(30, 50, 90, 255), width=3, radius=12)
        for k in range(3):
            colour = (255, 215, 40, 255) if k < stars else (40, 60, 100, 255)
            c.polygon(draw.star_points(17 + 15 * k, 53, 6, 2.6), fill=colour)
        w.png('/Textures/level_icon_%d.png' % stars, c.result())
    null_icon = Canvas(64, 64)
    null_icon.rect(2, 2, 62, 62, fill=(120, 120, 120, 255), outline=(60, 60, 60, 255), width=3, radius=12)
    # A locked level shows a padlock.
    null_icon.ellipse(22, 14, 42, 38, outline=(70, 70, 78, 255), width=5)
    null_icon.rect(17, 28, 47, 52, fill=(230, 180, 40, 255), outline=(90, 60, 10, 255), width=2, radius=5)
    null_icon.ellipse(29, 34, 35, 40, fill=(90, 60, 10, 255))
    null_icon.rect(31, 38, 33, 46, fill=(90, 60, 10, 255))
    w.png('/Textures/level_icon_null.png', null_icon.result())
    # Locks.
    body = Canvas(64, 64)
    body.rect(8, 24, 56, 60, fill=(230, 180, 40, 255), outline=(90, 60, 10, 255), width=3, radius=8)
    body.ellipse(28, 34, 36, 42, fill=(90, 60, 10, 255))
    body.rect(30, 40, 34, 50, fill=(90, 60, 10, 255))
    w.png('/Textures/Lock_button_body.png', body.result())
    top = Canvas(64, 64)
    top.ellipse(16, 6, 48, 44, outline=(150, 150, 160, 255), width=6)
    w.png('/Textures/Lock_button_top.png', top.result())
    w.png('/Textures/lock_gray_water.png', draw.vertical_gradient(64, 64, (150, 200, 255, 120), (40, 90, 200, 200)))
    # Curtains: vertical cloth stripes with folds, repeat-safe.
    for name, colour in [('shower_curtain_01', (60, 150, 220)), ('shower_curtain_02', (220, 120, 60)),
                         ('shower_curtain_bonus', (150, 90, 200)), ('shower_curtain_03', (90, 190, 110)),
                         ('shower_curtain_tolvek', (120, 170, 60)), ('shower_curtain_lost', (170, 150, 120)),
                         ('shower_curtain_mystery', (70, 60, 140)), ('shower_curtain_04', (200, 170, 60)),
                         ('shower_curtain_draskel', (150, 150, 160)), ('shower_curtain_summer', (250, 190, 70))]:
        image = Image.new('RGBA', (128, 128))
        pixels = []
        for y in range(128):
            for x in range(128):
                fold = 0.75 + 0.25 * math.cos(2 * math.pi * x / 32.0)
                stripe = 1.0 if (x // 16) % 2 == 0 else 0.85
                pixels.append(tuple(int(v * fold * stripe) for v in colour) + (255,))
        image.putdata(pixels)
        w.png('/Textures/%s.png' % name, image)
    # Pack art: chooser backdrop, lighting overlay and icon per pack.
    for name, seed, low, high in [('pack_tile_one', 51, (200, 170, 120), (250, 225, 180)),
                                  ('pack_tile_two', 52, (120, 150, 200), (180, 210, 250)),
                                  ('pack_tile_three', 53, (120, 190, 130), (190, 240, 190)),
                                  ('pack_tile_tolvek', 54, (90, 140, 60), (160, 210, 110)),
                                  ('pack_tile_lost', 55, (150, 130, 100), (215, 200, 170)),
                                  ('pack_tile_mystery', 56, (50, 40, 110), (120, 100, 190)),
                                  ('pack_tile_four', 57, (170, 150, 110), (235, 215, 160)),
                                  ('pack_tile_draskel', 58, (110, 110, 120), (190, 190, 200)),
                                  ('pack_tile_summer', 59, (220, 180, 90), (255, 235, 150))]:
        w.jpg('/Textures/%s.jpg' % name, draw.colourise(draw.noise(256, seed, cells=4, octaves=3), low, high))
        w.png('/Textures/%s_lighting.png' % name, draw.radial(128, (255, 255, 255, 255), (120, 110, 100, 255), 1.5))
    for name, colour, digit in [('pack_icon_one', (250, 210, 40, 255), '1'), ('pack_icon_two', (90, 200, 250, 255), '2'),
                                ('pack_icon_three', (110, 210, 120, 255), '3'),
                                ('pack_icon_tolvek', (140, 200, 70, 255), 'T'),
                                ('pack_icon_lost', (200, 170, 120, 255), 'L'),
                                ('pack_icon_mystery', (120, 90, 220, 255), '?'),
                                ('pack_icon_four', (230, 170, 60, 255), '4'),
                                ('pack_icon_draskel', (160, 160, 170, 255), '5'),
                                ('pack_icon_summer', (250, 150, 40, 255), '6')]:
        c = Canvas(128, 128)
        c.ellipse(4, 4, 124, 124, fill=colour, outline=(60, 40, 20, 255), width=5)
        c.text(64, 66, digit, 72, (255, 255, 255, 255), stroke=4, stroke_fill=(60, 40, 20, 255))
        w.png('/Textures/%s.png' % name, c.result())
    # Achievement picture shared by every achievement row for now.
    ach = Canvas(64, 64)
    ach.ellipse(2, 2, 62, 62, fill=(250, 200, 40, 255), outline=(120, 80, 10, 255), width=3)
    ach.polygon(draw.star_points(32, 33, 22, 9), fill=(255, 255, 255, 255))
    w.png('/Textures/ach_icon.png', ach.result())


# ---------------------------------------------------------------- image glyphs

def glyphs(w):
    """Image glyphs of the fonts, each at the exact pixel size the game
    registers its source rectangle with."""
    yellow, white = (250, 210, 40, 255), (255, 255, 255, 255)
    ink = (30, 30, 30, 255)
    w.png('/Fonts/duck-34.png', duck(39, 34, yellow))
    w.png('/Fonts/tolvek_duck-34.png', duck(39, 34, (120, 200, 90, 255)))
    w.png('/Fonts/mystery_duck-34.png', duck(28, 34, (170, 110, 230, 255)))

    def mark(width, height, colour, letter, outlined):
        c = Canvas(width, height)
        if outlined:
            c.rect(0, 0, width, height, fill=ink, radius=min(width, height) * 0.3)
            c.rect(2, 2, width - 2, height - 2, fill=colour, radius=min(width, height) * 0.25)
        else:
            c.rect(0, 0, width, height, fill=colour, radius=min(width, height) * 0.3)
        c.text(width / 2, height / 2, letter, height * 0.7, white)
        return c.result()

    w.png('/Fonts/twitter_char_white.png', mark(50, 36, (80, 170, 240, 255), 't', False))
    w.png('/Fonts/twitter_char_white_outlined.png', mark(50, 36, (80, 170, 240, 255), 't', True))
    w.png('/Fonts/facebook_char.png', mark(36, 36, (60, 90, 160, 255), 'f', False))
    for name, size, sign in [('dollar', (18, 26), '$'), ('euro', (22, 27), '\u20ac'),
                             ('yen', (22, 27), '\u00a5'), ('pound', (19, 27), '\u00a3')]:
        c = Canvas(*size)
        c.text(size[0] / 2, size[1] / 2, sign, size[1] * 0.9, (90, 200, 90, 255), stroke=1, stroke_fill=ink)
        w.png('/Fonts/currency_%s-34.png' % name, c.result())
    gear = Canvas(60, 60)
    gear.polygon(draw.gear_points(30, 30, 27, 20, 10), fill=white, outline=ink)
    gear.ellipse(21, 21, 39, 39, fill=ink)
    w.png('/Fonts/gear-34.png', gear.result())
    more = Canvas(60, 60)
    more.ellipse(3, 3, 57, 57, fill=(250, 150, 40, 255), outline=ink, width=3)
    more.text(30, 31, '+', 40, white)
    w.png('/Fonts/more_ombrel-34.png', more.result())
    globe = Canvas(42, 42)
    globe.ellipse(2, 2, 40, 40, fill=(70, 150, 230, 255), outline=white, width=2.5)
    globe.ellipse(13, 2, 29, 40, outline=white, width=2)
    globe.line([(2, 21), (40, 21)], white, 2)
    globe.line([(6, 11), (36, 11)], white, 1.5)
    globe.line([(6, 31), (36, 31)], white, 1.5)
    w.png('/Fonts/globe-34.png', globe.result())
    gem = Canvas(24, 34)
    gem.polygon([(12, 2), (22, 12), (12, 32), (2, 12)], fill=(90, 220, 230, 255), outline=ink)
    w.png('/Fonts/collectible-34.png', gem.result())
    food = Canvas(28, 34)
    food.ellipse(2, 4, 22, 24, fill=(200, 120, 60, 255), outline=ink, width=1.5)
    food.line([(18, 20), (26, 32)], (250, 245, 230, 255), 4)
    w.png('/Fonts/food-34.png', food.result())
    # The small set (Japanese and Chinese fonts run smaller): the same
    # pictures redrawn at the sizes the game registers for it.
    small = [('duck-22', duck(27, 22, yellow)), ('tolvek_duck-22', duck(27, 22, (120, 200, 90, 255))),
             ('mystery_duck-22', duck(18, 22, (170, 110, 230, 255))),
             ('twitter_char_white-22', mark(40, 29, (80, 170, 240, 255), 't', False)),
             ('twitter_char_white_outlined-22', mark(40, 29, (80, 170, 240, 255), 't', True)),
             ('facebook_char-22', mark(29, 29, (60, 90, 160, 255), 'f', False))]
    for name, size, sign in [('dollar', (14, 20), '$'), ('euro', (19, 22), '\u20ac'),
                             ('yen', (16, 20), '\u00a5'), ('pound', (14, 20), '\u00a3')]:
        c = Canvas(*size)
        c.text(size[0] / 2, size[1] / 2, sign, size[1] * 0.9, (90, 200, 90, 255), stroke=1, stroke_fill=ink)
        small.append(('currency_%s-22' % name, c.result()))
    gem = Canvas(15, 22)
    gem.polygon([(7.5, 1), (14, 8), (7.5, 21), (1, 8)], fill=(90, 220, 230, 255), outline=ink)
    small.append(('collectible-22', gem.result()))
    food = Canvas(18, 22)
    food.ellipse(1, 3, 14, 16, fill=(200, 120, 60, 255), outline=ink, width=1)
    food.line([(12, 13), (17, 21)], (250, 245, 230, 255), 3)
    small.append(('food-22', food.result()))
    for name, image in small:
        w.png('/Fonts/%s.png' % name, image)
    circle = Canvas(29, 28)
    circle.ellipse(1, 1, 28, 27, outline=white, width=2.5)
    circle.text(14.5, 14.5, 'C', 16, white)
    w.png('/Fonts/circle-c.png', circle.result())


# ---------------------------------------------------------------- plumbing

# The fluid converter's drum icons, by the converter's icon order.
CONVERTER_ICONS = [('Steam', (235, 235, 240)), ('Water', (70, 150, 235)), ('MudWet', (120, 84, 44)),
                   ('MudDry', (170, 140, 96)), ('Poison', (120, 190, 60)), ('Ooze', (240, 110, 30))]


def plumbing(w):
    # Wind streaks that scroll along a vacuum zone: repeats both ways.
    size = 64
    c = Canvas(size, size, fill=(255, 255, 255, 90))
    for k in range(6):
        y = 5 + k * 10.5
        for dx in (-size, 0, size):
            x = dx + (k * 23) % size
            c.line([(x, y), (x + 34, y + 1.5)], fill=(255, 255, 255, 150 + 15 * (k % 3)), width=2)
    w.png('/Textures/pattern_wind_zone.png', c.result())
    for name, colour in CONVERTER_ICONS:
        icon = Canvas(64, 64)
        icon.ellipse(6, 6, 58, 58, fill=colour + (255,), outline=(30, 30, 30, 255), width=3)
        icon.ellipse(18, 14, 30, 26, fill=(255, 255, 255, 110))
        if name == 'MudDry':
            icon.line([(18, 40), (32, 30), (46, 42)], fill=(90, 66, 36, 255), width=3)
        w.png('/Textures/Convert_Icon_Standalone_%s.png' % name, icon.result())


# ---------------------------------------------------------------- level chooser

def level_chooser(w):
    """Gift sparkles, poison bubbles, the collectible starburst, the three
    calendar pages and the invisible editor listing button."""
    for colour_name, colour in [('yellow', (255, 215, 40)), ('purple', (170, 90, 230))]:
        w.png('/Textures/gift_particle_%s_01.png' % colour_name, _sparkle(16, colour + (255,)))
        w.png('/Textures/gift_particle_%s_02.png' % colour_name, _chip(410 + len(colour_name), colour, 16))
    w.png('/Textures/particles_poison_bubble.png', _bubble(32, (150, 220, 70, 255)))
    w.png('/Textures/particles_poison_outline.png', _ring(32, (90, 160, 40, 255)))
    w.png('/Textures/Object_Starburst_White.png', _sparkle(64, (255, 255, 255, 200), 12))
    for k, colour in enumerate([(220, 70, 60), (60, 150, 220), (90, 180, 90)], 1):
        page = Canvas(64, 80)
        page.rect(3, 10, 61, 77, fill=(250, 250, 245, 255), outline=(60, 50, 40, 255), width=3, radius=6)
        page.rect(3, 10, 61, 30, fill=colour + (255,), outline=(60, 50, 40, 255), width=3, radius=6)
        for x in (18, 46):
            page.rect(x - 3, 2, x + 3, 18, fill=(90, 90, 100, 255), radius=2)
        page.text(32, 54, str(k), 30, colour + (255,))
        w.png('/Textures/calendar_0%d_0.png' % k, page.result())
    w.png('/Textures/clear.png', Canvas(4, 4).result())


# ---------------------------------------------------------------- pack chooser

def pack_chooser(w):
    """The chooser's page frame, star strip, the other storyline's teaser page
    with its "new" badge and slide mask, and the dark vignette of a pack that
    is still to come."""
    frame = Canvas(128, 128)
    frame.rect(4, 4, 124, 124, outline=(250, 240, 210, 255), width=6, radius=18)
    frame.rect(10, 10, 118, 118, outline=(60, 40, 20, 160), width=2, radius=14)
    w.png('/Textures/pack_frame.png', frame.result())
    strip = Canvas(64, 32)
    for x in (10, 42):
        strip.polygon(draw.star_points(x, 16, 10, 4), fill=(255, 235, 140, 170))
    w.png('/Textures/world_star_strip.png', strip.result())
    # The chooser writes the teaser's name in dark blue on the light plate
    # at the bottom, a little left of the middle; it knows where the plate
    # lies inside its rim, so the two move together.
    teaser = Canvas(128, 128)
    teaser.ellipse(20, 2, 108, 90, fill=(70, 170, 90, 255), outline=(20, 60, 30, 255), width=5)
    teaser.text(64, 46, '?', 56, (255, 255, 255, 255), stroke=4, stroke_fill=(20, 60, 30, 255))
    teaser.rect(2, 92, 100, 127, fill=(250, 242, 215, 255), outline=(20, 60, 30, 255), width=3, radius=10)
    w.png('/Textures/pack_icon_tolvek_teaser.png', teaser.result())
    pobble = Canvas(128, 128)
    pobble.ellipse(4, 4, 124, 124, fill=(250, 210, 40, 255), outline=(60, 40, 20, 255), width=5)
    pobble.polygon([(84, 30), (84, 98), (34, 64)], fill=(255, 255, 255, 255))
    w.png('/Textures/pack_icon_pobble_teaser.png', pobble.result())
    calendar = Canvas(128, 128)
    calendar.rect(12, 20, 116, 116, fill=(255, 250, 235, 255), outline=(120, 90, 30, 255), width=5, radius=10)
    calendar.rect(12, 20, 116, 46, fill=(240, 120, 40, 255), radius=10)
    for row in range(3):
        for col in range(4):
            calendar.rect(22 + col * 24, 54 + row * 20, 38 + col * 24, 68 + row * 20, fill=(250, 190, 70, 255))
    w.png('/Textures/pack_icon_calendar.png', calendar.result())
    gift = Canvas(128, 128)
    gift.rect(18, 50, 110, 118, fill=(220, 60, 80, 255), outline=(110, 20, 40, 255), width=4)
    gift.rect(10, 34, 118, 54, fill=(240, 80, 100, 255), outline=(110, 20, 40, 255), width=4)
    gift.rect(56, 34, 72, 118, fill=(255, 220, 90, 255))
    gift.ellipse(36, 12, 64, 38, outline=(255, 220, 90, 255), width=6)
    gift.ellipse(64, 12, 92, 38, outline=(255, 220, 90, 255), width=6)
    w.png('/Textures/pack_icon_gift.png', gift.result())
    merch = Canvas(128, 128)
    merch.ellipse(20, 44, 112, 116, fill=(250, 210, 40, 255), outline=(120, 80, 10, 255), width=4)
    merch.ellipse(56, 12, 104, 60, fill=(250, 210, 40, 255), outline=(120, 80, 10, 255), width=4)
    merch.polygon([(100, 34), (122, 40), (100, 46)], fill=(240, 130, 30, 255))
    merch.ellipse(82, 26, 90, 34, fill=(30, 30, 30, 255))
    w.png('/Textures/pack_icon_merch.png', merch.result())
    soon = Canvas(128, 128)
    soon.rect(6, 6, 122, 122, fill=(40, 90, 150, 255), outline=(250, 240, 210, 255), width=5, radius=16)
    soon.text(64, 66, '...', 64, (255, 255, 255, 255))
    w.png('/Textures/pack_icon_coming_soon.png', soon.result())
    more = Canvas(128, 128)
    more.rect(6, 6, 122, 122, fill=(90, 60, 150, 255), outline=(250, 240, 210, 255), width=5, radius=16)
    more.text(64, 66, '+', 80, (255, 255, 255, 255), stroke=4, stroke_fill=(40, 20, 80, 255))
    w.png('/Textures/pack_icon_more_games.png', more.result())
    badge = Canvas(64, 64)
    badge.polygon(draw.star_points(32, 32, 30, 20), fill=(230, 50, 50, 255))
    badge.text(32, 33, 'NEW', 16, (255, 255, 255, 255))
    w.png('/Textures/tolvek_new_badge.png', badge.result())
    w.jpg('/Textures/tolvek_transition.jpg', draw.vertical_gradient(64, 128, (255, 255, 255, 255), (0, 0, 0, 255)))
    w.png('/Textures/dialogue_vinette_dark.png', draw.radial(128, (40, 40, 50, 200), (0, 0, 0, 255), 1.2))


RECIPES = [terrain, algae_and_coal, rooms, fluids, effects, hud, ui, glyphs, plumbing, results_textures.results_popup,
           level_chooser, pack_chooser, hub_textures.choosers, extras_textures.extras, editor_textures.editor]


def build_textures(out):
    writer = Writer(out)
    for recipe in RECIPES:
        recipe(writer)
    return writer.written


def texture_settings_xml(extra_nearest=()):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Generated by tools/build-content.sh. Load settings per texture, keyed by the',
             '     name without its extension. Textures drawn with coordinates outside 0..1',
             '     repeat; fluid textures stay in memory. Pictures keep straight alpha and are',
             '     drawn premultiplied, so every texture is premultiplied as it loads. -->',
             '<TextureSettings>',
             '  <Default premultiplyAlpha="true"/>']
    for name in extra_nearest:
        lines.append('  <Texture name="%s" minFilter="nearest" magFilter="nearest"/>' % name)
    for name in REPEATING:
        lines.append('  <Texture name="%s" wrapU="repeat" wrapV="repeat"/>' % name)
    for name in SCROLLING_ACROSS:
        lines.append('  <Texture name="%s" wrapU="repeat" wrapV="clamp"/>' % name)
    for name in ALWAYS_IN_MEMORY:
        lines.append('  <Texture name="%s" alwaysInMemory="true"/>' % name)
    lines.append('</TextureSettings>')
    return '\n'.join(lines) + '\n'
