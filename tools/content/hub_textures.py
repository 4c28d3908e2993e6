"""Textures of the storyline hub and the paid-edition advert: the drifting
backdrops, the title bar, the panel kit (pictures, title plates (the hub writes the
titles over them from the text table) and frames of each
storyline, text plate, badge and lock), the bobbing button, the sparkle and
the advert picture with its French variant."""

import random

import draw
from draw import Canvas

# The two backdrops scroll their tiles sideways.
REPEATING = ['/Textures/hub_backdrop_far', '/Textures/hub_backdrop_near']

INK = (30, 24, 20, 255)
WHITE = (255, 255, 255, 255)

# Per storyline: sky, ground, accent and frame colours.
STORYLINES = {
    'pobble': ((120, 190, 250), (112, 84, 44), (60, 140, 240), (250, 190, 60)),
    'tolvek': ((60, 90, 70), (70, 80, 60), (150, 90, 190), (120, 200, 90)),
    'lost': ((20, 70, 130), (30, 50, 80), (240, 200, 80), (90, 200, 230)),
    'mystery': ((40, 20, 70), (30, 20, 50), (250, 240, 150), (190, 120, 240)),
    'dovel': ((250, 170, 110), (90, 60, 40), (250, 110, 60), (250, 140, 70)),
}


def _backdrop_far():
    gray = draw.noise(256, 501, cells=4, octaves=4)
    return draw.colourise(gray, (22, 60, 96), (50, 110, 150)).convert('RGBA')


def _backdrop_near():
    # Soft translucent bubbles, drawn at every wrap offset so the tile is seamless.
    rng = random.Random(502)
    c = Canvas(256, 256)
    for _ in range(26):
        x, y, r = rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(5, 18)
        for dx in (-256, 0, 256):
            for dy in (-256, 0, 256):
                c.ellipse(x + dx - r, y + dy - r, x + dx + r, y + dy + r, fill=(200, 235, 255, 40),
                          outline=(220, 245, 255, 90), width=1.5)
    return c.result()


def _sparkle(size):
    c = Canvas(size, size)
    h = size / 2.0
    c.polygon(draw.star_points(h, h, h * 0.95, h * 0.18, count=4), fill=(255, 250, 210, 255))
    c.ellipse(h - size * 0.14, h - size * 0.14, h + size * 0.14, h + size * 0.14, fill=WHITE)
    return draw.blur(c.result(), size / 40.0)


def _title_bar():
    c = Canvas(256, 64)
    c.rect(0, 6, 256, 58, fill=(34, 80, 140, 255))
    c.rect(0, 10, 256, 22, fill=(70, 130, 200, 255))
    c.line([(0, 57), (256, 57)], INK, 2)
    for x in range(16, 256, 32):
        c.polygon(draw.star_points(x, 40, 5, 2), fill=(255, 220, 90, 200))
    return c.result()


def _title_bar_end(left):
    c = Canvas(32, 64)
    x0, x1 = (4, 48) if left else (-16, 28)
    c.rect(x0, 2, x1, 62, fill=(34, 80, 140, 255), outline=INK, width=3, radius=14)
    c.rect(x0 + 4, 8, x1 - 4, 22, fill=(70, 130, 200, 255), radius=6)
    return c.result()


def _main_picture(name):
    sky, ground, accent, _ = STORYLINES[name]
    image = draw.vertical_gradient(256, 128, sky + (255,), tuple(min(255, v + 60) for v in sky) + (255,))
    c = Canvas(256, 128)
    rng = random.Random(510 + len(name))
    if name == 'pobble':
        c.ellipse(190, 14, 230, 54, fill=(255, 230, 90, 255))
        c.polygon([(0, 70), (90, 62), (256, 76), (256, 128), (0, 128)], fill=ground + (255,))
        c.line([(30, 70), (60, 92), (120, 96), (170, 110), (220, 112)], accent + (255,), 10)
        c.ellipse(210, 100, 240, 124, fill=(250, 220, 60, 255), outline=INK, width=2)
    elif name == 'tolvek':
        for y in range(0, 128, 16):
            for x in range(-16 if (y // 16) % 2 else 0, 256, 32):
                c.rect(x + 1, y + 1, x + 31, y + 15, fill=tuple(v + rng.randrange(20) for v in sky) + (255,))
        c.rect(0, 88, 256, 128, fill=accent + (230,))
        for x in range(10, 256, 40):
            c.ellipse(x, 92 + rng.randrange(12), x + 14, 106 + rng.randrange(12), fill=(200, 150, 240, 200))
    elif name == 'lost':
        for x in range(12, 256, 36):
            c.line([(x, 128), (x + 8, 96), (x - 4, 70), (x + 6, 50)], (40, 160, 90, 255), 5)
        c.rect(150, 84, 214, 122, fill=(140, 90, 40, 255), outline=INK, width=2, radius=4)
        c.rect(150, 84, 214, 98, fill=accent + (255,), outline=INK, width=2, radius=4)
        for _ in range(14):
            x, y, r = rng.uniform(0, 256), rng.uniform(0, 90), rng.uniform(2, 6)
            c.ellipse(x - r, y - r, x + r, y + r, outline=(200, 240, 255, 200), width=1)
    elif name == 'dovel':
        # Dunes under an evening sky and the demo's little flag.
        c.polygon([(0, 84), (70, 70), (140, 88), (210, 72), (256, 80), (256, 128), (0, 128)], fill=ground + (255,))
        c.polygon([(0, 104), (100, 94), (180, 108), (256, 98), (256, 128), (0, 128)],
                  fill=tuple(v + 30 for v in ground) + (255,))
        c.ellipse(40, 16, 84, 60, fill=(255, 235, 150, 255))
        c.line([(196, 74), (196, 30)], INK, 3)
        c.polygon([(196, 30), (232, 40), (196, 50)], fill=accent + (255,), outline=INK)
    else:
        for _ in range(40):
            x, y = rng.uniform(0, 256), rng.uniform(0, 128)
            c.ellipse(x - 1, y - 1, x + 1, y + 1, fill=WHITE)
        c.ellipse(96, 20, 160, 84, fill=accent + (255,))
        c.ellipse(108, 14, 172, 78, fill=sky + (255,))
        c.text(200, 70, '?', 64, accent + (255,), stroke=3, stroke_fill=INK)
    image.alpha_composite(c.result())
    return image


def _title_picture(name):
    _, _, _, frame = STORYLINES[name]
    c = Canvas(256, 64)
    c.rect(4, 6, 252, 58, fill=frame + (255,), outline=INK, width=3, radius=18)
    return c.result()


def _frame(colour):
    c = Canvas(256, 128)
    c.rect(2, 2, 254, 126, outline=colour + (255,), width=9, radius=16)
    c.rect(2, 2, 254, 126, outline=INK, width=2, radius=16)
    c.rect(11, 11, 245, 117, outline=INK, width=1.5, radius=10)
    return c.result()


def _plate():
    c = Canvas(256, 64)
    c.rect(2, 2, 254, 62, fill=(10, 20, 40, 170), outline=(255, 255, 255, 90), width=2, radius=14)
    return c.result()


def _badge():
    c = Canvas(64, 64)
    c.ellipse(4, 4, 60, 60, fill=(230, 50, 50, 255), outline=WHITE, width=4)
    c.text(32, 33, '!', 40, WHITE, stroke=1, stroke_fill=INK)
    return c.result()


def _lock():
    c = Canvas(64, 64)
    c.ellipse(18, 6, 46, 38, outline=(90, 90, 100, 255), width=7)
    c.rect(10, 28, 54, 60, fill=(230, 190, 60, 255), outline=INK, width=3, radius=6)
    c.ellipse(28, 38, 36, 46, fill=INK)
    c.rect(30, 42, 34, 52, fill=INK)
    return c.result()


def _bobbing_button():
    c = Canvas(96, 96)
    c.ellipse(4, 4, 92, 92, fill=(250, 160, 40, 255), outline=INK, width=4)
    # A little submarine with a periscope.
    c.rect(22, 46, 74, 68, fill=(250, 230, 80, 255), outline=INK, width=3, radius=11)
    c.rect(42, 34, 56, 48, fill=(250, 230, 80, 255), outline=INK, width=3, radius=3)
    c.line([(50, 34), (50, 22), (60, 22)], INK, 3)
    for x in (34, 50, 64):
        c.ellipse(x - 4, 53, x + 4, 61, fill=(90, 180, 240, 255), outline=INK, width=1.5)
    return c.result()


def _upsell_picture(caption):
    image = draw.vertical_gradient(256, 256, (90, 170, 240, 255), (30, 80, 160, 255))
    c = Canvas(256, 256)
    c.polygon([(0, 170), (80, 150), (170, 175), (256, 160), (256, 256), (0, 256)], fill=(112, 84, 44, 255))
    c.line([(20, 175), (70, 200), (140, 205), (200, 230), (250, 232)], (60, 140, 240, 255), 12)
    for x, y in ((60, 110), (128, 90), (196, 110)):
        c.polygon(draw.star_points(x, y, 26, 11), fill=(255, 215, 40, 255), outline=INK)
    c.rect(10, 10, 246, 64, fill=(255, 255, 255, 220), outline=INK, width=3, radius=14)
    c.text(128, 38, caption, 24 if len(caption) < 14 else 19, (200, 60, 40, 255))
    image.alpha_composite(c.result())
    return image


def choosers(w):
    w.png('/Textures/hub_backdrop_far.png', _backdrop_far())
    w.png('/Textures/hub_backdrop_near.png', _backdrop_near())
    w.png('/Textures/QLH_UI_particle.png', _sparkle(32))
    w.png('/Textures/hub_title_bar.png', _title_bar())
    w.png('/Textures/hub_title_bar_left.png', _title_bar_end(True))
    w.png('/Textures/hub_title_bar_right.png', _title_bar_end(False))
    for name in STORYLINES:
        w.png('/Textures/hub_main_%s.png' % name, _main_picture(name))
        w.png('/Textures/hub_title_%s.png' % name, _title_picture(name))
        w.png('/Textures/hub_frame_%s.png' % name, _frame(STORYLINES[name][3]))
    w.png('/Textures/hub_frame.png', _frame((230, 230, 230)))
    w.png('/Textures/hub_text_plate.png', _plate())
    w.png('/Textures/hub_alert_badge.png', _badge())
    w.png('/Textures/hub_lock.png', _lock())
    w.png('/Textures/hub_bobbing_button.png', _bobbing_button())
    w.png('/Textures/upsell_picture.png', _upsell_picture('MORE LEVELS!'))
    w.png('/Textures/upsell_picture-fr.png', _upsell_picture('PLUS DE NIVEAUX !'))
