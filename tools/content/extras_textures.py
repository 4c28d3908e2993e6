"""Textures of the extra screens: the logos of the Korrin game advert in
each language that has its own, the other titles' pictures."""

from draw import Canvas

INK = (30, 24, 20, 255)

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
