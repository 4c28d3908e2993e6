"""Pictures of the galleries: the achievements wall's blank picture, its
frame and the two strings a frame hangs from (upright and askew)."""

import draw
from draw import Canvas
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


def build_galleries(out):
    w = Writer(out)
    w.jpg('/Textures/ach_null.jpg', _blank_picture())
    w.png('/Textures/ach_frame.png', _frame())
    w.png('/Textures/ach_string_0.png', _string(True))
    w.png('/Textures/ach_string_1.png', _string(False))
    return w.written
