"""Textures of the extra screens: the logos of the Korrin game advert in
each language that has its own, the other titles' pictures, the demo
download's logo and gear."""

from draw import Canvas

INK = (30, 24, 20, 255)

# Tiled by their labels, so they need "repeat" wraps.
REPEATING = ['/Textures/upsell_tillowmere2_tile']

# Language code -> the logo's caption. Spanish, Japanese and Portuguese
# players see the English logo; the others fall back to it when theirs is
# missing.
KORRIN_LOGOS = {
    'en': 'KORRIN',
    'fr': 'KORRIN',
    'de': 'KORRIN',
    'it': 'KORRIN',
}
KORRIN_SUBTITLES = {
    'en': 'a new adventure',
    'fr': 'une nouvelle aventure',
    'de': 'ein neues Abenteuer',
    'it': 'una nuova avventura',
}


def _korrin_logo(code):
    c = Canvas(256, 128)
    c.rect(6, 10, 250, 118, fill=(40, 90, 60, 255), outline=(230, 200, 80, 255), width=5, radius=22)
    c.text(128, 54, KORRIN_LOGOS[code], 44, (250, 230, 120, 255), stroke=3, stroke_fill=INK)
    c.text(128, 96, KORRIN_SUBTITLES[code], 16, (255, 255, 255, 255), stroke=1.5, stroke_fill=INK)
    return c.result()


def extras(w):
    for code in sorted(KORRIN_LOGOS):
        w.png('/Textures/JQX_Logo_upsell_%s.png' % code, _korrin_logo(code))
    demo_and_sequel(w)


# The sequel's advert picture, laid out in English; languages with a caption
# of their own get "upsell_tillowmere2_<code>.png".
SEQUEL_CAPTIONS = {
    '': 'the journey goes on',
    'fr': 'le voyage continue',
}


def _sequel_picture(caption):
    from draw import vertical_gradient
    c = Canvas(256, 256)
    c.image.alpha_composite(vertical_gradient(256 * 4, 256 * 4, (120, 190, 240, 255), (250, 220, 170, 255)))
    c.ellipse(168, 28, 224, 84, fill=(255, 236, 140, 255))
    c.ellipse(-60, 150, 170, 330, fill=(90, 160, 80, 255), outline=INK, width=3)
    c.ellipse(100, 170, 330, 340, fill=(60, 130, 70, 255), outline=INK, width=3)
    c.polygon([(118, 196), (134, 164), (150, 196)], fill=(120, 200, 250, 255), outline=INK)
    c.rect(0, 0, 256, 256, outline=INK, width=5, radius=26)
    c.text(128, 104, 'TILLOWMERE', 30, (255, 250, 230, 255), stroke=3, stroke_fill=INK)
    c.text(128, 138, '2', 40, (250, 200, 70, 255), stroke=3, stroke_fill=INK)
    c.text(128, 228, caption, 15, (255, 255, 255, 255), stroke=1.5, stroke_fill=INK)
    result = c.result()
    # Rounded corners: nothing outside the frame.
    mask = Canvas(256, 256)
    mask.rect(0, 0, 256, 256, fill=(255, 255, 255, 255), radius=26)
    result.putalpha(mask.result().getchannel('A'))
    return result


def _sequel_tile():
    """Wavy stripes that repeat across the tile's edges."""
    import math
    c = Canvas(128, 128, fill=(40, 70, 120, 255))
    for row in range(-1, 5):
        y = row * 32 + 16
        points = [(x, y + 6 * math.sin(2 * math.pi * x / 128)) for x in range(0, 129, 4)]
        c.line(points, (70, 110, 170, 255), width=10)
    for x, y in ((32, 0), (96, 64), (32, 128)):
        c.ellipse(x - 5, y - 5, x + 5, y + 5, fill=(230, 220, 150, 255))
    return c.result()


# The Dovel demo's logo, laid out in English; languages with a logo of their
# own get "zvt_ui_logo_<iso>.png".
DOVEL_SUBTITLES = {
    'en': 'free demo',
    'fr': 'démo gratuite',
}


def _dovel_logo(code):
    c = Canvas(256, 128)
    c.rect(6, 10, 250, 118, fill=(70, 50, 120, 255), outline=(240, 170, 70, 255), width=5, radius=22)
    c.text(128, 54, 'DOVEL', 48, (255, 210, 110, 255), stroke=3, stroke_fill=INK)
    c.text(128, 96, DOVEL_SUBTITLES[code], 18, (255, 255, 255, 255), stroke=1.5, stroke_fill=INK)
    return c.result()


def _gear():
    from draw import gear_points
    c = Canvas(64, 64)
    c.polygon(gear_points(32, 32, 30, 23, 10), fill=(200, 200, 210, 255), outline=INK)
    c.ellipse(18, 18, 46, 46, fill=(150, 150, 165, 255), outline=INK, width=2)
    c.ellipse(26, 26, 38, 38, fill=(60, 60, 70, 255))
    return c.result()


def demo_and_sequel(w):
    for code, caption in sorted(SEQUEL_CAPTIONS.items()):
        suffix = '_' + code if code else ''
        w.png('/Textures/upsell_tillowmere2%s.png' % suffix, _sequel_picture(caption))
    w.png('/Textures/upsell_tillowmere2_tile.png', _sequel_tile())
    for code in sorted(DOVEL_SUBTITLES):
        w.png('/Textures/zvt_ui_logo_%s.png' % code, _dovel_logo(code))
    w.png('/Textures/zvt_ui_gear.png', _gear())
