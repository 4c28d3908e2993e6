"""The title screen's pictures: the television set and its programmes (an
atlas and a flip-book sprite), the title, the buttons' icons, the pack icons
of the secret sequences and the note particles."""

import math
import os
import subprocess
import tempfile

import draw
from draw import Canvas
from textures import Writer, button

WHITE = (255, 255, 255, 255)
INK = (40, 30, 20, 255)
BLUE = ((120, 190, 250, 255), (30, 90, 180, 255))
HIT = ((250, 220, 120, 255), (200, 130, 20, 255))
# Colours of the programmes shown on the television, one per animation.
PROGRAMMES = [((40, 140, 220, 255), (250, 250, 120, 255)),
              ((60, 170, 90, 255), (250, 140, 60, 255)),
              ((170, 70, 160, 255), (120, 220, 250, 255))]


def _television():
    # The picture sits where the menu puts the programme sprite: centred at
    # (0.214, 0.748) of the widget's height from its top-left corner, 0.329
    # of that height tall.
    c = Canvas(128, 128)
    c.line([(20, 64), (10, 46)], INK, 2)
    c.line([(34, 64), (46, 44)], INK, 2)
    c.ellipse(7, 43, 13, 49, fill=INK)
    c.ellipse(43, 41, 49, 47, fill=INK)
    c.rect(1, 64, 55, 127, fill=(120, 80, 40, 255), outline=INK, width=3, radius=8)
    c.rect(5, 74, 49, 118, fill=(20, 20, 24, 255), outline=INK, width=2, radius=4)
    return c.result()


def _programme_frame(k, frame):
    back, fore = PROGRAMMES[k]
    c = Canvas(64, 64)
    c.rect(0, 0, 64, 64, fill=back)
    if k == 0:
        c.ellipse(16 + 8 * frame, 16, 40 + 8 * frame, 40, fill=fore)
    elif k == 1:
        c.polygon(draw.star_points(32, 32 + 4 * frame, 24, 10), fill=fore)
    else:
        for i in range(4):
            y = 10 + 14 * i + 4 * frame
            c.line([(6, y), (58, y + 6)], fore, 4)
    return c.result()


def _play_icon(c, w, h):
    c.polygon([(w * 0.4, h * 0.25), (w * 0.4, h * 0.75), (w * 0.68, h * 0.5)], fill=WHITE)


def _gear_icon(c, w, h):
    c.polygon(draw.gear_points(w / 2, h / 2, h * 0.32, h * 0.22, 8), fill=WHITE)
    c.ellipse(w / 2 - h * 0.09, h / 2 - h * 0.09, w / 2 + h * 0.09, h / 2 + h * 0.09, fill=BLUE[1])


def _star_icon(c, w, h):
    c.polygon(draw.star_points(w / 2, h / 2, h * 0.32, h * 0.14), fill=(255, 215, 40, 255))


def _gem_icon(c, w, h):
    c.polygon([(w * 0.5, h * 0.2), (w * 0.78, h * 0.45), (w * 0.5, h * 0.82), (w * 0.22, h * 0.45)],
              fill=(120, 230, 200, 255), outline=INK)


def _link_icon(letter):
    def icon(c, w, h):
        c.text(w / 2, h / 2, letter, h * 0.5, WHITE, stroke=1.5, stroke_fill=INK)
    return icon


def _pack_icon(i):
    colours = [(230, 80, 80, 255), (240, 160, 50, 255), (240, 220, 60, 255),
               (80, 190, 90, 255), (70, 140, 230, 255), (160, 90, 210, 255)]
    c = Canvas(48, 48)
    c.ellipse(2, 2, 46, 46, fill=colours[i % len(colours)], outline=INK, width=3)
    c.text(24, 24, str(i + 1), 22, WHITE, stroke=1.5, stroke_fill=INK)
    return c.result()


def _note(double):
    c = Canvas(32, 32)
    c.ellipse(5, 20, 14, 28, fill=WHITE)
    c.rect(12, 5, 15, 25, fill=WHITE)
    if double:
        c.ellipse(18, 17, 27, 25, fill=WHITE)
        c.rect(25, 3, 28, 22, fill=WHITE)
        c.polygon([(12, 5), (28, 3), (28, 8), (12, 10)], fill=WHITE)
    else:
        c.polygon([(15, 5), (24, 10), (24, 14), (15, 10)], fill=WHITE)
    return c.result()


def _tear():
    c = Canvas(32, 32)
    c.polygon([(16, 3)] + [(16 + 9 * math.cos(a / 10.0 * math.pi), 20 + 9 * math.sin(a / 10.0 * math.pi))
                           for a in range(0, 11)], fill=(150, 210, 255, 230))
    c.ellipse(7, 11, 25, 29, fill=(150, 210, 255, 230))
    c.ellipse(11, 16, 15, 20, fill=(255, 255, 255, 200))
    return c.result()


def _title():
    c = Canvas(256, 96)
    c.text(128, 48, 'RURURUVO', 36, (250, 240, 210, 255), stroke=4, stroke_fill=(30, 80, 160, 255))
    return c.result()


def _logo():
    c = Canvas(128, 32)
    c.rect(2, 2, 126, 30, fill=(30, 80, 160, 255), outline=WHITE, width=2, radius=10)
    c.text(64, 16, 'dig  pour  play', 14, WHITE)
    return c.result()


def _sprite_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Sprite>']
    for k in range(len(PROGRAMMES)):
        lines.append('  <Animation name="TVscreen_%d" playbackMode="once" fps="2" loopCount="0" '
                     'textureBasePath="/Textures/" atlas="/Textures/whatsontv.imagelist">' % k)
        for frame in range(4):
            lines.append('    <Frame name="whatsontv_%d_%d.png"/>' % (k, frame % 2))
        lines.append('  </Animation>')
    lines.append('</Sprite>')
    return '\n'.join(lines) + '\n'


def build_menu(out, packer):
    w = Writer(out)
    w.png('/Textures/mainmenu_tv.png', _television())
    w.png('/Textures/mainmenu_title.png', _title())
    w.png('/Textures/mainmenu_logo.png', _logo())
    for name, icon in [('play', _play_icon), ('settings', _gear_icon), ('achievements', _star_icon),
                       ('social', _link_icon('f')), ('social_2', _link_icon('t'))]:
        w.png('/Textures/mainmenu_%s.png' % name, button(64, 64, *BLUE, icon=icon))
        w.png('/Textures/mainmenu_%s_hit.png' % name, button(64, 64, *HIT, icon=icon))
    # The pack chooser's collectibles button.
    w.png('/Textures/worldselect_collectibles.png', button(64, 64, *BLUE, icon=_gem_icon))
    w.png('/Textures/worldselect_collectibles_hit.png', button(64, 64, *HIT, icon=_gem_icon))
    # Unlabelled: each layout names on its developer buttons what they open.
    w.png('/Textures/mainmenu_developer.png', button(64, 32, (190, 190, 190, 255), (110, 110, 110, 255)))
    for i in range(6):
        w.png('/Textures/mainmenu_pack_%d.png' % i, _pack_icon(i))
    w.png('/Textures/Music_Note-sized.png', _note(False))
    w.png('/Textures/Music_Note_2-sized.png', _note(True))
    w.png('/Textures/tear_0.png', _tear())

    textures = os.path.join(out, 'Textures')
    with tempfile.TemporaryDirectory() as frames:
        for k in range(len(PROGRAMMES)):
            for frame in range(2):
                draw.save_png(_programme_frame(k, frame), os.path.join(frames, 'whatsontv_%d_%d.png' % (k, frame)))
        subprocess.run([packer, frames, os.path.join(textures, 'whatsontv_page.png'),
                        os.path.join(textures, 'whatsontv.imagelist'), '/Textures/whatsontv_page.png', '/Textures/'],
                       check=True, stdout=subprocess.DEVNULL)
    sprites = os.path.join(out, 'Sprites')
    os.makedirs(sprites, exist_ok=True)
    with open(os.path.join(sprites, 'whatsontv.sprite'), 'w', encoding='utf-8', newline='\n') as f:
        f.write(_sprite_xml())
