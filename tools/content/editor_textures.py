"""The level editor's own pictures: the room marker, the white link line the
editor tints, and the faces of its snap, platinum view and platinum type
buttons."""

from draw import Canvas

BUTTON = (60, 70, 90, 255)
EDGE = (230, 230, 240, 255)
GOLD = (250, 205, 40, 255)
PLATINUM = (205, 215, 230, 255)


def _face(size=64):
    c = Canvas(size, size)
    c.rect(2, 2, size - 2, size - 2, fill=BUTTON, outline=EDGE, width=3, radius=10)
    return c


def _duck(c, x, y, s, body):
    c.ellipse(x - 11 * s, y - 2 * s, x + 11 * s, y + 12 * s, fill=body, outline=(30, 30, 30, 255), width=2)
    c.ellipse(x, y - 13 * s, x + 12 * s, y, fill=body, outline=(30, 30, 30, 255), width=2)
    c.polygon([(x + 11 * s, y - 8 * s), (x + 17 * s, y - 6 * s), (x + 11 * s, y - 4 * s)], fill=(240, 140, 20, 255))


def target(w):
    c = Canvas(64, 64)
    c.ellipse(6, 6, 58, 58, outline=(255, 255, 255, 255), width=5)
    c.ellipse(20, 20, 44, 44, outline=(255, 60, 60, 255), width=4)
    c.line([(32, 0), (32, 64)], fill=(255, 255, 255, 255), width=3)
    c.line([(0, 32), (64, 32)], fill=(255, 255, 255, 255), width=3)
    w.png('/Textures/editor_target.png', c.result())


def line(w):
    w.png('/Textures/editor_line.png', Canvas(16, 4, fill=(255, 255, 255, 255)).result())


def snap(w):
    for name, colour in [('on', (90, 220, 110, 255)), ('off', (120, 120, 130, 255))]:
        c = _face()
        for k in (20, 32, 44):
            c.line([(k, 12), (k, 52)], fill=colour, width=2)
            c.line([(12, k), (52, k)], fill=colour, width=2)
        c.ellipse(26, 26, 38, 38, fill=colour)
        w.png('/Textures/editor_snap_%s.png' % name, c.result())


def platinum_view(w):
    for name, bodies in [('both', [GOLD, PLATINUM]), ('normal', [GOLD]), ('platinum', [PLATINUM])]:
        c = _face()
        xs = [22, 42] if len(bodies) == 2 else [30]
        scale = 0.8 if len(bodies) == 2 else 1.2
        for x, body in zip(xs, bodies):
            _duck(c, x, 34, scale, body)
        w.png('/Textures/editor_ducks%s.png' % name, c.result())


def platinum_type(w):
    for name, text, colour in [('both', 'N+P', (150, 230, 150, 255)), ('normal', 'N', GOLD),
                               ('platinum', 'P', PLATINUM)]:
        c = _face()
        c.text(32, 33, text, 24 if len(text) > 1 else 34, colour, stroke=2, stroke_fill=(20, 20, 30, 255))
        w.png('/Textures/editor_ptype%s.png' % name, c.result())


def editor(w):
    target(w)
    line(w)
    snap(w)
    platinum_view(w)
    platinum_type(w)
