"""The level editor's own pictures: the room marker, the white link line the
editor tints, the faces of its snap, platinum view, platinum type and
rotation lock buttons, and the white cave tiles the object palette tints
behind the mystery caves, which draw nothing of their own there."""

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


def rotation_lock(w):
    for name, colour in [('on', (90, 220, 110, 255)), ('off', (120, 120, 130, 255))]:
        c = _face()
        # A turning arrow, and a padlock across it when turning is locked.
        c.ellipse(14, 14, 50, 50, outline=colour, width=4)
        c.polygon([(44, 8), (56, 20), (40, 22)], fill=colour)
        if name == 'on':
            c.rect(22, 30, 42, 48, fill=colour, outline=EDGE, width=2, radius=3)
            c.ellipse(25, 19, 39, 37, outline=colour, width=4)
        w.png('/Textures/editor_rotationlock_%s.png' % name, c.result())


# The cave pockets in object units (a 3.2-unit square, centred), as the cave
# objects' shapes give them; a 1:2 slope is a low and a high piece side by side.
CAVE_TILES = {
    'square': [(-1.6, -1.6), (1.6, -1.6), (1.6, 1.6), (-1.6, 1.6)],
    'slant_mid': [(-1.6, -1.6), (1.6, -1.6), (1.6, 1.6)],
    'slant_low': [(-1.6, -1.6), (1.6, -1.6), (1.6, 0.0)],
    'slant_high': [(-1.6, -1.6), (1.6, -1.6), (1.6, 1.6), (-1.6, 0.0)],
}


def _tile_points(points):
    """Object units onto a 64-pixel tile that spans 4 units, y downwards."""
    return [(32 + 16 * u, 32 - 16 * v) for u, v in points]


def cave_tiles(w):
    for name, points in sorted(CAVE_TILES.items()):
        c = Canvas(64, 64)
        c.polygon(_tile_points(points), fill=(255, 255, 255, 150), outline=(255, 255, 255, 255))
        c.line(_tile_points(points + points[:1]), fill=(255, 255, 255, 255), width=2)
        w.png('/Textures/editor_cave_%s.png' % name, c.result())
    c = Canvas(64, 64)
    # Sparkles leaving along the spawner's angle (to the right).
    c.ellipse(14, 22, 34, 42, fill=(255, 255, 255, 255))
    for k, (x, y) in enumerate([(42, 26), (50, 36), (57, 28)]):
        r = 4 - k
        c.ellipse(x - r, y - r, x + r, y + r, fill=(255, 255, 255, 220))
    w.png('/Textures/editor_cave_particle_spawner.png', c.result())


def editor(w):
    target(w)
    line(w)
    snap(w)
    platinum_view(w)
    platinum_type(w)
    rotation_lock(w)
    cave_tiles(w)
