"""Pictures of the galleries: the achievements wall's blank picture, its
frame, the two strings a frame hangs from (upright and askew) and a picture
per achievement; the frames of the galleries' atlases (title banners, rules
and footers); the food pyramid's tiers, decorations, foods and their
outlines."""

import math
import os

from PIL import Image, ImageChops, ImageFilter

import draw
from draw import Canvas, save_png
from textures import Writer

WOOD = (150, 98, 52, 255)
WOOD_DARK = (92, 56, 26, 255)
CORD = (226, 210, 170, 255)


def _blank_picture():
    # Opaque: it is a jpeg; a pale canvas with a question mark.
    c = Canvas(64, 64, fill=(214, 206, 190, 255))
    c.rect(6, 6, 58, 58, fill=(236, 230, 218, 255), outline=(180, 170, 150, 255), width=2)
    c.text(32, 33, '?', 30, (150, 140, 120, 255))
    return c.result().convert('RGB')


def _frame():
    c = Canvas(128, 128)
    c.rect(2, 2, 126, 126, fill=None, outline=WOOD_DARK, width=14, radius=6)
    c.rect(6, 6, 122, 122, fill=None, outline=WOOD, width=8, radius=4)
    c.ellipse(58, 0, 70, 12, fill=(200, 200, 210, 255), outline=WOOD_DARK, width=1)
    return c.result()


def _string(askew):
    # Two cords from one nail to the frame's corners; askew, the nail is off
    # to the right so the frame seems to lean.
    c = Canvas(64, 32)
    nail = (44, 3) if askew else (32, 3)
    c.line([(4, 30), nail, (60, 30)], fill=CORD, width=2)
    c.ellipse(nail[0] - 3, 0, nail[0] + 3, 6, fill=(120, 120, 130, 255))
    return c.result()


# Every achievement of the seed, by its ID: the emblem on its medal and the
# medal's colour (gold: packs, blue: skill, green: collecting, purple: hidden).
GOLD, BLUE, GREEN, PURPLE = (240, 190, 50), (80, 150, 230), (90, 180, 90), (150, 90, 200)
ACHIEVEMENT_PICTURES = [
    ('ACH_CONFIDENCE', '\u2714', BLUE), ('ACH_EFFICIENT_CUT', '\u2702', BLUE),
    ('ACH_UGLYDUCKLING', '\u263a', PURPLE), ('ACH_10_DAYS', '10', BLUE), ('ACH_SECRET_LEVEL', '?', PURPLE),
    ('ACH_OCD', '\u221e', BLUE), ('ACH_QUICKFINISH', '\u2708', BLUE), ('ACH_QUICKFINISH_2', '\u26a1', BLUE),
    ('ACH_LASTDROP', '\u2602', BLUE), ('ACH_TRIDUCK_DASH', '3', BLUE), ('ACH_NO_CONVERTER', '\u2205', BLUE),
    ('ACH_SHALLOWBATH', '~', BLUE), ('ACH_POISONWATER', '\u2620', PURPLE), ('ACH_EMBARRASS', '!', PURPLE),
    ('ACH_LP_ONE', '1', GOLD), ('ACH_THREESTAR_LP_ONE', '1\u2605', GOLD), ('ACH_LP_TWO', '2', GOLD),
    ('ACH_THREESTAR_LP_TWO', '2\u2605', GOLD), ('ACH_LP_SECRET', 'S', PURPLE),
    ('ACH_THREESTAR_LP_SECRET', 'S\u2605', PURPLE), ('ACH_LITE_ALL_DUCKS', '\u2605', GOLD),
    ('ACH_1_COLLECTIBLE', '1', GREEN), ('ACH_10_COLLECTIBLES', '10', GREEN), ('ACH_ALL_COLLECTIBLES', '\u25c6', GREEN),
    ('ACH_UNLOCK_A_BONUS_LEVEL', '\u271a', GREEN), ('ACH_PLANETARIUM', '\u2609', PURPLE),
    ('ACH_WHO', '\u2691', PURPLE), ('ACH_MINING_LASER', '\u2699', PURPLE),
]


def achievement_picture_name(identifier):
    """The picture of an achievement: ach_<its ID without ACH_, in lower case>.png."""
    return 'ach_%s.png' % identifier[len('ACH_'):].lower()


def _achievement_picture(emblem, colour):
    dark = tuple(v // 2 for v in colour) + (255,)
    light = tuple(min(255, v + 60) for v in colour) + (255,)
    c = Canvas(64, 64)
    c.ellipse(2, 2, 62, 62, fill=colour + (255,), outline=dark, width=3)
    c.ellipse(9, 9, 55, 55, fill=light)
    size = 30 if len(emblem) == 1 else 22
    c.text(32, 33, emblem, size, (255, 255, 255, 255), stroke=2, stroke_fill=dark)
    return c.result()


# ---------------------------------------------------------------- atlas frames

BANNER = (170, 60, 40, 255)
BANNER_DARK = (100, 30, 20, 255)
GILT = (240, 200, 90, 255)


def _banner(width, height, colour, dark):
    """A ribbon with folded ends and a gilt edge; the title is the label's text."""
    c = Canvas(width, height)
    fold = height * 0.35
    for x0, x1, tip in ((0, fold * 2.2, 0), (width - fold * 2.2, width, width)):
        c.polygon([(x0, height * 0.3), (x1, height * 0.3), (x1, height), (x0, height),
                   ((tip + (fold if tip == 0 else -fold)), height * 0.65)], fill=dark)
    c.rect(fold * 1.4, 2, width - fold * 1.4, height * 0.78, fill=colour, outline=GILT, width=2, radius=3)
    return c.result()


def _rule(width, height, colour):
    """A thin gilt rule with a diamond in its middle."""
    c = Canvas(width, height)
    c.rect(0, height * 0.35, width, height * 0.65, fill=colour, radius=height * 0.15)
    c.polygon([(width / 2 - height, height / 2), (width / 2, 0), (width / 2 + height, height / 2),
               (width / 2, height)], fill=colour)
    return c.result()


def _ledge(width, height, top, face):
    """The shelf the content stands on at the page's foot: a lip and a face with planks."""
    c = Canvas(width, height)
    c.rect(0, 0, width, height * 0.3, fill=top)
    c.rect(0, height * 0.3, width, height, fill=face)
    plank = width / 8
    for k in range(1, 8):
        c.line([(k * plank, height * 0.3), (k * plank, height)], fill=tuple(v // 2 for v in face[:3]) + (255,))
    return c.result()


def _sprig(width, height):
    """A sprig of leaves for the footer's end."""
    c = Canvas(width, height)
    c.line([(width * 0.1, height * 0.9), (width * 0.9, height * 0.2)], fill=(70, 110, 40, 255), width=2)
    for k in range(4):
        x = width * (0.25 + 0.18 * k)
        y = height * (0.78 - 0.16 * k)
        c.ellipse(x - 7, y - 9, x + 3, y - 1, fill=(100, 170, 60, 255))
        c.ellipse(x - 1, y - 1, x + 9, y + 7, fill=(120, 190, 70, 255))
    return c.result()


# Frames of the boot atlases the galleries draw from, by atlas.
ATLAS_FRAMES = {
    'collectible_wall': [('collectible_wall_banner.png', lambda: _banner(256, 64, BANNER, BANNER_DARK)),
                         ('collectible_wall_rule.png', lambda: _rule(256, 12, GILT))],
    'collectible_screen': [('collectible_screen_footer.png',
                            lambda: _ledge(256, 32, (170, 120, 70, 255), (120, 80, 45, 255))),
                           ('collectible_screen_sprig.png', lambda: _sprig(64, 32))],
    'achievements_atlas': [('achievements_banner.png', lambda: _banner(256, 64, (60, 90, 160, 255), (30, 45, 90, 255))),
                           ('achievements_rule.png', lambda: _rule(256, 12, GILT)),
                           ('achievements_footer.png', lambda: _ledge(256, 48, (200, 190, 170, 255),
                                                                      (150, 135, 115, 255)))],
}


def draw_atlas_frames(atlas, folder):
    for name, picture in ATLAS_FRAMES[atlas]:
        save_png(picture(), os.path.join(folder, name))


# ---------------------------------------------------------------- food pyramid

def _ham(c):
    c.ellipse(8, 14, 50, 54, fill=(220, 120, 120, 255), outline=(130, 60, 50, 255), width=2)
    c.ellipse(16, 22, 40, 44, fill=(245, 170, 165, 255))
    c.rect(44, 24, 60, 32, fill=(245, 240, 225, 255), radius=3)
    c.ellipse(54, 20, 62, 28, fill=(245, 240, 225, 255))
    c.ellipse(54, 28, 62, 36, fill=(245, 240, 225, 255))


def _drumstick(c):
    c.line([(36, 36), (54, 54)], fill=(245, 240, 225, 255), width=7)
    c.ellipse(50, 48, 60, 58, fill=(245, 240, 225, 255))
    c.ellipse(44, 52, 54, 62, fill=(245, 240, 225, 255))
    c.ellipse(6, 6, 44, 44, fill=(200, 120, 50, 255), outline=(120, 60, 20, 255), width=2)
    c.ellipse(12, 10, 30, 24, fill=(230, 160, 80, 255))


def _fish(c):
    c.polygon([(44, 32), (60, 18), (60, 46)], fill=(120, 150, 190, 255), outline=(50, 70, 110, 255))
    c.ellipse(4, 18, 50, 46, fill=(170, 195, 225, 255), outline=(50, 70, 110, 255), width=2)
    c.ellipse(12, 26, 18, 32, fill=(30, 30, 40, 255))
    c.line([(24, 22), (24, 42)], fill=(120, 150, 190, 255), width=2)


def _apple(c):
    c.line([(32, 16), (35, 4)], fill=(100, 60, 20, 255), width=3)
    c.ellipse(36, 4, 52, 14, fill=(80, 170, 60, 255))
    c.ellipse(6, 14, 36, 60, fill=(210, 40, 40, 255), outline=(120, 20, 20, 255), width=2)
    c.ellipse(28, 14, 58, 60, fill=(210, 40, 40, 255), outline=(120, 20, 20, 255), width=2)
    c.ellipse(14, 20, 24, 32, fill=(245, 130, 120, 255))


def _banana(c):
    c.polygon([(8, 20), (16, 40), (32, 52), (52, 50), (60, 40), (46, 44), (30, 40), (18, 28), (14, 12)],
              fill=(250, 220, 60, 255), outline=(150, 120, 20, 255))
    c.rect(10, 8, 16, 16, fill=(110, 80, 30, 255), radius=2)


def _cherries(c):
    c.line([(20, 42), (34, 8), (46, 40)], fill=(80, 130, 40, 255), width=3)
    c.ellipse(30, 4, 48, 14, fill=(90, 170, 60, 255))
    c.ellipse(6, 34, 30, 58, fill=(190, 20, 40, 255), outline=(100, 10, 20, 255), width=2)
    c.ellipse(34, 32, 58, 56, fill=(190, 20, 40, 255), outline=(100, 10, 20, 255), width=2)
    c.ellipse(12, 38, 18, 44, fill=(250, 140, 150, 255))
    c.ellipse(40, 36, 46, 42, fill=(250, 140, 150, 255))


def _carrot(c):
    c.polygon([(18, 18), (46, 18), (32, 62)], fill=(240, 130, 30, 255), outline=(150, 70, 10, 255))
    for x in (22, 32, 42):
        c.line([(32, 18), (x, 2)], fill=(70, 160, 50, 255), width=4)
    for y in (28, 38, 48):
        c.line([(24 + (y - 18) * 0.25, y), (30 + (y - 18) * 0.1, y)], fill=(170, 80, 10, 255), width=2)


def _corn(c):
    c.polygon([(10, 60), (26, 20), (30, 58)], fill=(110, 170, 60, 255))
    c.polygon([(54, 60), (38, 20), (34, 58)], fill=(110, 170, 60, 255))
    c.ellipse(20, 4, 44, 58, fill=(250, 210, 60, 255), outline=(170, 130, 20, 255), width=2)
    for y in range(12, 52, 8):
        for x in (26, 32, 38):
            c.ellipse(x - 2, y - 2, x + 2, y + 2, fill=(255, 235, 120, 255))


def _mushroom(c):
    c.rect(24, 30, 40, 58, fill=(240, 230, 210, 255), outline=(150, 130, 100, 255), width=2, radius=4)
    c.polygon([(4, 34), (10, 16), (32, 6), (54, 16), (60, 34)], fill=(190, 100, 60, 255),
              outline=(110, 50, 30, 255))
    for x, y in ((18, 20), (34, 14), (46, 24)):
        c.ellipse(x - 4, y - 3, x + 4, y + 3, fill=(245, 225, 200, 255))


def _cupcake(c):
    c.polygon([(14, 34), (50, 34), (44, 60), (20, 60)], fill=(120, 170, 220, 255), outline=(50, 80, 120, 255))
    c.ellipse(8, 16, 56, 42, fill=(250, 200, 220, 255), outline=(180, 110, 140, 255), width=2)
    c.ellipse(16, 8, 48, 28, fill=(250, 215, 230, 255))
    c.ellipse(27, 2, 37, 12, fill=(200, 20, 40, 255))


def _doughnut(c):
    c.ellipse(4, 10, 60, 58, fill=(210, 150, 80, 255), outline=(130, 80, 30, 255), width=2)
    c.ellipse(8, 12, 56, 50, fill=(245, 140, 190, 255))
    for k, colour in enumerate([(255, 255, 255, 255), (90, 200, 250, 255), (250, 230, 60, 255)] * 3):
        a = k * 0.7
        x, y = 32 + 17 * math.cos(a), 31 + 13 * math.sin(a)
        c.line([(x - 2, y - 1), (x + 2, y + 1)], fill=colour, width=2)


def _lollipop(c):
    c.line([(32, 36), (32, 62)], fill=(245, 240, 230, 255), width=4)
    c.ellipse(8, 2, 56, 46, fill=(250, 90, 150, 255), outline=(150, 30, 80, 255), width=2)
    for k in range(3):
        r = 18 - 6 * k
        c.ellipse(32 - r, 24 - r, 32 + r, 24 + r, outline=(255, 240, 250, 255), width=2)


# The foods in pyramid order (the seed's FoodInfo IDs 0 to 11): Basename and drawing.
FOODS = [('food_ham', _ham), ('food_drumstick', _drumstick), ('food_fish', _fish),
         ('food_apple', _apple), ('food_banana', _banana), ('food_cherries', _cherries),
         ('food_carrot', _carrot), ('food_corn', _corn), ('food_mushroom', _mushroom),
         ('food_cupcake', _cupcake), ('food_doughnut', _doughnut), ('food_lollipop', _lollipop)]


def _food(drawing):
    """The food's picture and its outline, both from one drawing at the
    canvas's fine resolution."""
    c = Canvas(64, 64)
    drawing(c)
    c.result()
    fine = c.image
    # The doughnut's hole is cut out of the picture.
    if drawing is _doughnut:
        hole = Canvas(64, 64)
        hole.ellipse(24, 24, 40, 38, fill=(255, 255, 255, 255))
        hole.result()
        fine.putalpha(ImageChops.subtract(fine.getchannel('A'), hole.image.getchannel('A')))
    picture = fine.resize((64, 64), Image.LANCZOS)
    return picture, _outline(fine).resize((64, 64), Image.LANCZOS)


def _outline(fine):
    """The food's shape as a dark contour over a faint fill: what the pyramid
    shows until the food is found."""
    alpha = fine.getchannel('A').point(lambda v: 255 if v > 96 else 0)
    ring = ImageChops.subtract(alpha.filter(ImageFilter.MaxFilter(19)), alpha.filter(ImageFilter.MinFilter(3)))
    inside = alpha.point(lambda v: 60 if v else 0)
    out = Image.new('RGBA', fine.size, (60, 40, 25, 0))
    out.putalpha(ImageChops.lighter(ring, inside))
    return out


def _tier(shade):
    """A step of the pyramid: a stone block with a lighter top face and joints."""
    stone = tuple(int(v * shade) for v in (214, 180, 120))
    c = Canvas(256, 128)
    c.rect(4, 10, 252, 124, fill=stone + (255,), outline=(110, 80, 40, 255), width=3, radius=6)
    c.rect(4, 10, 252, 26, fill=tuple(min(255, v + 30) for v in stone) + (255,), radius=6)
    joint = tuple(int(v * 0.8) for v in stone) + (255,)
    for k, x in enumerate((64, 128, 192)):
        c.line([(x + (k % 2) * 20 - 10, 28), (x + (k % 2) * 20 - 10, 122)], fill=joint, width=2)
    return c.result()


def _ornament():
    """A garland of little leaves along a tier's front edge."""
    c = Canvas(256, 16)
    c.line([(0, 4), (64, 12), (128, 4), (192, 12), (256, 4)], fill=(90, 130, 50, 255), width=2)
    for k in range(16):
        x = 8 + 16 * k
        y = 8 + 4 * math.sin(k * 0.8)
        c.ellipse(x - 4, y - 3, x + 4, y + 3, fill=(110, 170, 60, 255) if k % 2 else (140, 190, 70, 255))
    return c.result()


def _caption_backdrop():
    c = Canvas(128, 32)
    c.rect(2, 2, 126, 30, fill=(250, 240, 210, 255), outline=(150, 110, 60, 255), width=2, radius=12)
    return c.result()


def _decorations():
    """Things scattered over the tiers: a herb leaf, a chili and a few crumbs."""
    leaf = Canvas(32, 32)
    leaf.polygon([(4, 28), (10, 10), (28, 4), (22, 22)], fill=(90, 160, 60, 255), outline=(50, 100, 30, 255))
    leaf.line([(6, 26), (24, 8)], fill=(50, 100, 30, 255), width=1)
    chili = Canvas(32, 32)
    chili.polygon([(6, 8), (14, 6), (24, 18), (28, 28), (18, 22)], fill=(210, 40, 30, 255),
                  outline=(120, 20, 10, 255))
    chili.line([(6, 8), (2, 3)], fill=(60, 130, 40, 255), width=3)
    crumbs = Canvas(32, 32)
    for x, y, r in ((8, 10, 4), (20, 8, 3), (14, 20, 5), (25, 22, 3)):
        crumbs.ellipse(x - r, y - r, x + r, y + r, fill=(200, 150, 80, 255), outline=(130, 90, 40, 255), width=1)
    return [leaf.result(), chili.result(), crumbs.result()]


def _pyramid_foot():
    c = Canvas(256, 32)
    c.rect(0, 4, 256, 32, fill=(120, 90, 50, 255), radius=4)
    c.rect(0, 4, 256, 12, fill=(160, 125, 75, 255), radius=4)
    for x in range(16, 256, 32):
        c.ellipse(x - 4, 18, x + 4, 26, fill=(95, 70, 40, 255))
    return c.result()


def _title_banner():
    return _banner(256, 64, (70, 130, 60, 255), (40, 80, 30, 255))


def _special_level():
    """The button of the special level: a serving cloche."""
    c = Canvas(64, 64)
    c.ellipse(2, 2, 62, 62, fill=(250, 220, 120, 255), outline=(140, 100, 30, 255), width=3)
    c.polygon([(12, 44), (14, 32), (22, 22), (32, 19), (42, 22), (50, 32), (52, 44)], fill=(200, 205, 215, 255),
              outline=(90, 95, 110, 255))
    c.ellipse(28, 13, 36, 21, fill=(200, 205, 215, 255), outline=(90, 95, 110, 255), width=1)
    c.rect(8, 44, 56, 49, fill=(150, 155, 165, 255), radius=2)
    c.ellipse(20, 28, 26, 36, fill=(245, 245, 250, 255))
    return c.result()


def build_food_pyramid(w):
    for basename, drawing in FOODS:
        picture, outline = _food(drawing)
        w.png('/Textures/%s.png' % basename, picture)
        w.png('/Textures/%s_outline.png' % basename, outline)
    w.png('/Textures/food_tier_0.png', _tier(1.0))
    w.png('/Textures/food_tier_1.png', _tier(0.85))
    w.png('/Textures/food_tier_ornament.png', _ornament())
    w.png('/Textures/food_caption_backdrop.png', _caption_backdrop())
    for k, picture in enumerate(_decorations()):
        w.png('/Textures/food_decoration_%d.png' % k, picture)
    w.png('/Textures/food_pyramid_foot.png', _pyramid_foot())
    w.png('/Textures/food_title.png', _title_banner())
    w.png('/Textures/food_special_level.png', _special_level())


# ---------------------------------------------------------------- special levels

def _special_badge(colour, drawing):
    """A special level's button: a round badge with a picture of the level."""
    dark = tuple(v // 2 for v in colour) + (255,)
    c = Canvas(64, 64)
    c.ellipse(2, 2, 62, 62, fill=colour + (255,), outline=dark, width=3)
    drawing(c)
    return c.result()


def _castle(c):
    c.rect(16, 28, 48, 52, fill=(200, 190, 170, 255), outline=(90, 80, 70, 255), width=2)
    for x in (16, 28, 40):
        c.rect(x, 22, x + 8, 30, fill=(200, 190, 170, 255), outline=(90, 80, 70, 255), width=2)
    c.rect(28, 38, 36, 52, fill=(110, 70, 40, 255), radius=3)
    c.line([(32, 22), (32, 10)], fill=(90, 80, 70, 255), width=2)
    c.polygon([(32, 10), (44, 13), (32, 16)], fill=(220, 60, 50, 255))


def _sunrise(c):
    c.ellipse(16, 22, 48, 54, fill=(255, 220, 80, 255), outline=(200, 140, 30, 255), width=2)
    for k in range(7):
        a = math.pi + k * math.pi / 6
        c.line([(32 + 20 * math.cos(a), 38 + 20 * math.sin(a)), (32 + 27 * math.cos(a), 38 + 27 * math.sin(a))],
               fill=(255, 240, 160, 255), width=3)
    c.rect(6, 40, 58, 56, fill=(90, 160, 70, 255), radius=4)


def _slide(c):
    c.line([(12, 16), (20, 30), (34, 40), (52, 46)], fill=(240, 240, 250, 255), width=8)
    c.line([(12, 16), (20, 30), (34, 40), (52, 46)], fill=(90, 180, 240, 255), width=4)
    for x in (18, 30, 44):
        c.ellipse(x - 3, 48, x + 3, 54, fill=(200, 235, 255, 255))


def _planet(c):
    c.ellipse(18, 18, 46, 46, fill=(230, 150, 80, 255), outline=(130, 70, 30, 255), width=2)
    c.line([(8, 40), (32, 30), (56, 22)], fill=(250, 230, 170, 255), width=3)
    for x, y in ((14, 14), (50, 48), (48, 12)):
        c.polygon(draw.star_points(x, y, 4, 1.6), fill=(255, 255, 220, 255))


def _ups_and_downs(c):
    c.polygon([(12, 30), (22, 14), (32, 30)], fill=(90, 200, 90, 255), outline=(40, 100, 40, 255))
    c.rect(18, 30, 26, 50, fill=(90, 200, 90, 255))
    c.polygon([(32, 34), (42, 50), (52, 34)], fill=(230, 90, 80, 255), outline=(120, 40, 30, 255))
    c.rect(38, 14, 46, 34, fill=(230, 90, 80, 255))


# The special levels' buttons on the collectibles and achievements walls.
SPECIAL_LEVEL_BADGES = [('special_level_pembrack', (120, 150, 210), _castle),
                        ('special_level_good_morning', (250, 200, 120), _sunrise),
                        ('special_level_waterslide', (60, 120, 200), _slide),
                        ('special_level_planets', (40, 40, 90), _planet),
                        ('special_level_ups_and_downs', (200, 200, 200), _ups_and_downs)]


def build_galleries(out):
    w = Writer(out)
    w.jpg('/Textures/ach_null.jpg', _blank_picture())
    w.png('/Textures/ach_frame.png', _frame())
    w.png('/Textures/ach_string_0.png', _string(True))
    w.png('/Textures/ach_string_1.png', _string(False))
    for identifier, emblem, colour in ACHIEVEMENT_PICTURES:
        w.png('/Textures/' + achievement_picture_name(identifier), _achievement_picture(emblem, colour))
    for name, colour, drawing in SPECIAL_LEVEL_BADGES:
        w.png('/Textures/%s.png' % name, _special_badge(colour, drawing))
    build_food_pyramid(w)
    return w.written
