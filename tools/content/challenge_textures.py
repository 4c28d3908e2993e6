"""Pictures of Tolvek's challenge list: the two poster papers, the pin that
holds a poster's corner (white, tinted by the layout), the bonus-level icons
by ducks earned, the poster badge shut and open, and the pack chooser's
buttons that open the challenge list and the food pyramid."""

import random

import draw
from draw import Canvas
from PIL import Image, ImageDraw
from textures import Writer, button, duck

INK = (40, 30, 20, 255)
WHITE = (255, 255, 255, 255)
EARNED = (250, 215, 40, 255)
SHADOW = (35, 70, 30, 255)
BLUE = ((120, 190, 250, 255), (30, 90, 180, 255))
HIT = ((250, 220, 120, 255), (200, 130, 20, 255))


def _poster(paper, edge, seed):
    # Paper with a worn, slightly uneven edge and a few faint stains.
    c = Canvas(256, 256)
    rng = random.Random(seed)
    points = []
    for i in range(40):
        side, t = divmod(i, 10)
        f = 8 + t * 24
        jitter = rng.uniform(-2.5, 2.5)
        points.append([(f, 6 + jitter), (250 + jitter, f), (256 - f, 250 + jitter), (6 + jitter, 256 - f)][side])
    c.polygon(points, fill=edge)
    inner = [(x + (128 - x) * 0.035, y + (128 - y) * 0.035) for x, y in points]
    c.polygon(inner, fill=paper)
    for _ in range(5):
        x, y, r = rng.uniform(40, 216), rng.uniform(40, 216), rng.uniform(10, 26)
        c.ellipse(x - r, y - r, x + r, y + r, fill=edge[:3] + (14,))
    # Ruled lines under the three challenges.
    for y in (104, 168, 232):
        c.line([(24, y * 0.82 + 8), (232, y * 0.82 + 8)], fill=edge[:3] + (90,), width=1.5)
    return c.result()


def _pin():
    c = Canvas(32, 32)
    c.ellipse(3, 3, 29, 29, fill=(150, 150, 150, 255))
    c.ellipse(5, 4, 27, 26, fill=WHITE)
    c.ellipse(9, 7, 16, 14, fill=(255, 255, 255, 255), outline=(230, 230, 230, 255), width=1)
    return c.result()


def _level_icon(ducks):
    # The bonus level's tile: the ducks earned in colour, the others as shadows.
    c = Canvas(64, 64)
    grad = draw.vertical_gradient(64 * draw.SUPER, 64 * draw.SUPER, (150, 220, 110, 255), (60, 140, 50, 255))
    mask = Image.new('L', grad.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([8, 8, grad.size[0] - 9, grad.size[1] - 9], radius=12 * draw.SUPER,
                                           fill=255)
    c._flush()
    c.image.paste(grad, (0, 0), mask)
    c.rect(2, 2, 62, 62, fill=None, outline=(30, 70, 25, 255), width=2.5, radius=12)
    icon = c.result()
    for k in range(3):
        small = duck(18, 15, EARNED if k < ducks else SHADOW, outline=INK)
        icon.alpha_composite(small, (5 + 18 * k, 44))
    return icon


def _badge(open_):
    c = Canvas(64, 64)
    rim = (200, 150, 40, 255) if open_ else (110, 110, 110, 255)
    face = (250, 210, 70, 255) if open_ else (170, 170, 170, 255)
    c.polygon(draw.gear_points(32, 32, 30, 26, 14), fill=rim)
    c.ellipse(9, 9, 55, 55, fill=face, outline=INK, width=2)
    if open_:
        c.polygon(draw.star_points(32, 32, 17, 7.5), fill=WHITE, outline=INK)
    else:
        # A padlock, shut.
        c.rect(24, 14, 40, 34, fill=None, outline=INK, width=3.5, radius=8)
        c.rect(19, 28, 45, 48, fill=(90, 90, 90, 255), outline=INK, width=2, radius=3)
        c.ellipse(29.5, 33, 34.5, 38, fill=INK)
        c.rect(31, 36, 33, 43, fill=INK)
    return c.result()


def _scroll_icon(c, w, h):
    # A rolled poster with three ruled lines: the challenge list.
    c.rect(w * 0.25, h * 0.22, w * 0.75, h * 0.78, fill=(250, 240, 210, 255), outline=INK, width=1.5, radius=3)
    for k in range(3):
        y = h * (0.36 + 0.14 * k)
        c.line([(w * 0.33, y), (w * 0.67, y)], fill=(120, 90, 50, 255), width=2)
    c.ellipse(w * 0.2, h * 0.16, w * 0.8, h * 0.28, fill=(230, 210, 160, 255), outline=INK, width=1.5)


def _drumstick_icon(c, w, h):
    # A drumstick: Tolvek's food.
    c.line([(w * 0.3, h * 0.72), (w * 0.48, h * 0.54)], fill=(250, 245, 230, 255), width=6)
    c.ellipse(w * 0.2, h * 0.66, w * 0.32, h * 0.78, fill=(250, 245, 230, 255), outline=INK, width=1)
    c.ellipse(w * 0.4, h * 0.2, w * 0.8, h * 0.62, fill=(190, 110, 50, 255), outline=INK, width=1.5)


def build_challenges(out):
    w = Writer(out)
    w.png('/Textures/tolvek_challenge_poster_0.png', _poster((244, 232, 200, 255), (120, 90, 50, 255), 71))
    w.png('/Textures/tolvek_challenge_poster_1.png', _poster((226, 240, 206, 255), (70, 110, 50, 255), 72))
    w.png('/Textures/tolvek_poster_pin.png', _pin())
    for ducks, name in ((0, '0_Ducks'), (1, '1_Duck'), (2, '2_Ducks'), (3, '3_Ducks')):
        w.png('/Textures/Tolvek_Level_Icon_%s.png' % name, _level_icon(ducks))
    w.png('/Textures/tolvek_badge_challenge_locked.png', _badge(False))
    w.png('/Textures/tolvek_badge_challenge_open.png', _badge(True))
    w.png('/Textures/worldselect_challenges.png', button(64, 64, *BLUE, icon=_scroll_icon))
    w.png('/Textures/worldselect_challenges_hit.png', button(64, 64, *HIT, icon=_scroll_icon))
    w.png('/Textures/worldselect_food.png', button(64, 64, *BLUE, icon=_drumstick_icon))
    w.png('/Textures/worldselect_food_hit.png', button(64, 64, *HIT, icon=_drumstick_icon))
    return w.written
