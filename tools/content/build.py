"""Builds the content tree from the sources under tools/. Steps can be run
alone: build.py OUT [step ...]; without steps every step runs in order."""

import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import database  # noqa: E402
import levels  # noqa: E402
import texts  # noqa: E402

DEJAVU = '/usr/share/fonts/truetype/dejavu'
# The boot sequence asks for every one of these atlases; the ones no sprite
# uses yet ship as small placeholders so a clean boot logs no missing file.
BOOT_ATLASES = ['new_particle_atlas', 'ui_atlas', 'objects', 'splash_screen', 'collectibles',
                'collectible_screen', 'collectible_wall', 'pobble', 'pobble_level', 'achievements_atlas',
                'vintrope', 'settings', 'duckies', 'mystery_atlas', 'ui_mystery_atlas', 'Languages',
                'world_select_atlas_lite', 'calendar_level_icons', 'upsell_atlas_lite']


def tool(name):
    """Path of a compiled tool; build-content.sh exports TOOLS_BIN."""
    path = os.path.join(os.environ.get('TOOLS_BIN', ''), name)
    if not os.access(path, os.X_OK):
        raise RuntimeError('tool %s not found; run tools/build-content.sh' % path)
    return path


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def step_levels(out, state):
    state['levels'] = levels.build_levels(os.path.join(TOOLS, 'levels', 'src'),
                                          os.path.join(out, 'Levels'))
    write_text(os.path.join(out, 'levellist.plist'),
               levels.level_list_plist(os.path.join(TOOLS, 'levels', 'packs.json'), state['levels']))


def step_database(out, state):
    if 'levels' not in state:
        step_levels(out, state)
    generated, _ = database.pack_rows(os.path.join(TOOLS, 'levels', 'packs.json'), state['levels'])
    os.makedirs(os.path.join(out, 'Data'), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        sql_path = os.path.join(tmp, 'levels.sql')
        with open(sql_path, 'w', encoding='utf-8') as f:
            f.write(generated)
        database.build_database(os.path.join(TOOLS, 'db'), os.path.join(TOOLS, 'db', 'schema.sql'),
                                os.path.join(TOOLS, 'db', 'seed.sql'), sql_path,
                                os.path.join(out, 'Data', 'tillow-Lite.db'))


def step_texts(out, state):
    languages, table = texts.read_master(os.path.join(TOOLS, 'text', 'strings.csv'))
    translated = texts.read_translations(os.path.join(TOOLS, 'text'), table)
    languages += [lang for lang in translated if lang not in languages]
    languages.sort(key=texts.LANGUAGES.index)
    os.makedirs(os.path.join(out, 'Script'), exist_ok=True)
    texts.write_vl(languages, table, os.path.join(out, 'Script', 'VL.txt'))
    state['texts'] = table


def step_config(out, state):
    import textures
    os.makedirs(os.path.join(out, 'Data'), exist_ok=True)
    shutil.copyfile(os.path.join(TOOLS, 'config', 'tweakables.csv'), os.path.join(out, 'Data', 'tweakables.csv'))
    write_text(os.path.join(out, 'Data', 'textureSettings.xml'),
               textures.texture_settings_xml(['/Textures/NO_TEX', '/Fonts/NO_TEX']))
    # Host links are filled in by configuration, never shipped.
    write_text(os.path.join(out, 'Data', 'links.csv'), '')
    # Service settings ship without addresses, so a fresh install sends nothing.
    write_text(os.path.join(out, 'Data', 'services.plist'),
               services_plist(os.path.join(TOOLS, 'config', 'services.csv')))


def services_plist(source):
    """A flat dictionary of strings in the XML property-list form the engine reads."""
    from xml.sax.saxutils import escape
    with open(source, newline='', encoding='utf-8') as f:
        rows = list(csv.DictReader(f))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', '<dict>']
    for row in rows:
        lines.append('\t<key>%s</key>' % escape(row['key']))
        lines.append('\t<string>%s</string>' % escape(row['value']))
    lines += ['</dict>', '</plist>', '']
    return '\n'.join(lines)


def step_ads(out, state):
    import ads
    write_text(os.path.join(out, 'ads.plist'), ads.ads_plist(os.path.join(TOOLS, 'config', 'ad_units.csv')))
    write_text(os.path.join(out, 'number_translations.json'),
               ads.number_translations(os.path.join(TOOLS, 'config', 'number_words.csv')))


def step_curves(out, state):
    source = os.path.join(TOOLS, 'curves')
    names = []
    for folder, _, files in sorted(os.walk(source)):
        for entry in sorted(files):
            if entry.endswith('.xml'):
                rel = os.path.relpath(os.path.join(folder, entry), source)
                os.makedirs(os.path.join(out, 'Curves', os.path.dirname(rel)), exist_ok=True)
                shutil.copyfile(os.path.join(source, rel), os.path.join(out, 'Curves', rel))
                names.append(rel)
    # The boot sequence loads two binary collections; ours carry the curves
    # above under their file names.
    curves = [os.path.join(out, 'Curves', n) for n in names]
    run([tool('curvetool/curvetool'), os.path.join(out, 'Curves', 'GameCurves.bin')] + curves)
    run([tool('curvetool/curvetool'), os.path.join(out, 'Curves', 'vintrope.bin')] +
        [c for c in curves if os.path.basename(c) in ('ease_in_out.xml', 'ease_out.xml')])


def step_textures(out, state):
    import textures
    state['textures'] = textures.build_textures(out)
    for folder in ('Textures', 'Fonts'):
        run([tool('texture_placeholder'), os.path.join(out, folder, 'NO_TEX.png')])


NOTO_CJK = '/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc'
NOTO_CJK_REGULAR = '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc'
# The game's font table: (face it expects, normal file, outlined file, pixel
# size, the languages drawn with it, the CJK face for the characters DejaVu
# lacks: index in the Noto collection). Latin and Cyrillic always come from
# DejaVu, so every language's digits and Latin names look alike.
GAME_FONTS = [('Bleeker', 'Bleeker-42', 'Bleeker-42-outline', 36,
               ['English', 'French', 'Italian', 'German', 'Dutch', 'Spanish'], None),
              ('DFHSGothic Std W7', 'DFHS-GothicW7-21', 'DFHS-GothicW7-26-outline', 22, ['Japanese'], 0),
              ('FBGreen', 'FBGreen-34', 'FBGreen-34-outline', 30, ['Korean'], 1),
              ('DFPShaoNvW5-GB', 'DFPShaoNv-26', 'DFPShaoNv-26-outline', 24, ['ChineseSimple'], 2),
              ('DFPGirlW7-B5', 'DFPGirl-26', 'DFPGirl-26-outline', 24, ['ChineseTraditional'], 3),
              ('Dom Casual BT', 'DomCasual-42', 'DomCasual-42-outline', 36, ['Russian'], None)]


# Characters the game writes itself in one language: the level labels'
# separator in Japanese.
CODE_CHARACTERS = {'Japanese': '\uff5e'}


def font_characters(table, languages, cjk):
    """The globe of the language button, the no-break space that holds a
    date's parts on one line, every character the languages' texts and the
    game's own labels use, Latin Extended-A for the fonts of European
    languages and Cyrillic whole for Russian."""
    chars = {'\u2708', '\u00a0'}
    for language in languages:
        chars |= set(CODE_CHARACTERS.get(language, ''))
    if not cjk:
        chars |= set(chr(c) for c in range(0x100, 0x180))
    if 'Russian' in languages:
        chars |= set(chr(c) for c in range(0x400, 0x460))
    for texts_of_key in table.values():
        for language in languages:
            chars |= set(texts_of_key.get(language, ''))
    return ''.join(sorted((c for c in chars if c not in '\n\r\t'), key=ord))


def _remove_pages(folder, *names):
    """A font that shrinks to fewer pages must not leave its old last pages."""
    import re
    for entry in os.listdir(folder):
        if any(re.fullmatch(re.escape(name) + r'_[0-9]+\.png', entry) for name in names):
            os.remove(os.path.join(folder, entry))


def step_fonts(out, state):
    if 'texts' not in state:
        step_texts(out, state)
    fonts = os.path.join(out, 'Fonts')
    os.makedirs(fonts, exist_ok=True)
    bake = [tool('fontbaker/fontbaker'), '--out', fonts]
    with tempfile.TemporaryDirectory() as tmp:
        for face, normal, outline, size, languages, cjk in GAME_FONTS:
            char_file = os.path.join(tmp, normal + '.txt')
            with open(char_file, 'w', encoding='utf-8') as f:
                f.write(font_characters(state['texts'], languages, cjk is not None))
            common = ['--size', str(size), '--face', face, '--chars', char_file, '--page-width', '512',
                      '--page-height', '512']
            bold = ['--font', os.path.join(DEJAVU, 'DejaVuSans-Bold.ttf')]
            _remove_pages(fonts, normal, outline)
            if cjk is None:
                run(bake + bold + common + ['--name', normal])
                run(bake + bold + common + ['--outline', '3', '--name', outline])
                continue
            run(bake + bold + common + ['--fallback', '%s#%d' % (NOTO_CJK, cjk), '--name', normal])
            # At these small sizes a bold face under a 3-pixel rim closes the
            # gaps between strokes: the outlined CJK fonts take the regular
            # faces and a 2-pixel rim.
            run(bake + ['--font', os.path.join(DEJAVU, 'DejaVuSans.ttf')] + common +
                ['--fallback', '%s#%d' % (NOTO_CJK_REGULAR, cjk), '--outline', '2', '--name', outline])
    # The engine's own font tests use these two.
    run(bake + ['--font', os.path.join(DEJAVU, 'DejaVuSans.ttf'), '--size', '42', '--page-width', '512',
                '--page-height', '512', '--name', 'DejaVuSans-42'])
    run(bake + ['--font', os.path.join(DEJAVU, 'DejaVuSans-Bold.ttf'), '--size', '42', '--outline', '3',
                '--page-width', '1024', '--page-height', '512', '--name', 'DejaVuSans-Bold-42-outline'])
    shutil.copyfile('/usr/share/doc/fonts-dejavu-core/copyright', os.path.join(fonts, 'DejaVu-LICENSE.txt'))
    shutil.copyfile('/usr/share/doc/fonts-noto-cjk/copyright', os.path.join(fonts, 'NotoSansCJK-LICENSE.txt'))


COLLECTIBLE_COUNT = 60


def draw_collectible_pictures(folder):
    """The gallery items' pictures, "collectible_NN.png" after their Basename:
    a faceted keepsake whose hue and outline vary with the id."""
    import colorsys
    import math
    from draw import Canvas, save_png
    for item in range(COLLECTIBLE_COUNT):
        hue = (item * 0.61803) % 1.0
        r, g, b = (int(255 * v) for v in colorsys.hsv_to_rgb(hue, 0.65, 0.95))
        dark = (r // 2, g // 2, b // 2, 255)
        sides = 3 + item % 5
        turn = math.pi / 2 + (item // 5) * 0.3
        points = [(32 + 26 * math.cos(turn + 2 * math.pi * k / sides), 32 - 26 * math.sin(turn + 2 * math.pi * k / sides))
                  for k in range(sides)]
        c = Canvas(64, 64)
        c.ellipse(4, 4, 60, 60, fill=(255, 255, 255, 60))
        c.polygon(points, fill=(r, g, b, 255), outline=dark)
        inner = [(32 + 0.55 * (x - 32), 32 + 0.55 * (y - 32) - 3) for x, y in points]
        c.polygon(inner, fill=(min(255, r + 60), min(255, g + 60), min(255, b + 60), 255))
        c.text(32, 44, str(item), 12, (255, 255, 255, 255), stroke=2, stroke_fill=dark)
        save_png(c.result(), os.path.join(folder, 'collectible_%02d.png' % item))


def step_atlases(out, state):
    from draw import Canvas, save_png
    import galleries
    import objects
    textures_dir = os.path.join(out, 'Textures')
    os.makedirs(textures_dir, exist_ok=True)
    object_atlases = objects.atlases_used(os.path.join(TOOLS, 'objects'))
    with tempfile.TemporaryDirectory() as tmp:
        for atlas in BOOT_ATLASES:
            if os.path.exists(os.path.join(TOOLS, 'rigs', atlas + '.json')):
                continue  # a character's real atlas
            if atlas in object_atlases:
                continue  # packed from the object descriptions' frames
            if atlas == 'mystery_atlas':
                continue  # the mystery show's props, packed by their own step
            frames = os.path.join(tmp, atlas)
            os.makedirs(frames)
            if atlas == 'collectibles':
                draw_collectible_pictures(frames)
            elif atlas in galleries.ATLAS_FRAMES:
                galleries.draw_atlas_frames(atlas, frames)
            else:
                for k in range(2):
                    c = Canvas(64, 32)
                    c.rect(0, 0, 64, 32, fill=(90, 90, 110, 255), outline=(255, 255, 255, 255), width=1, radius=4)
                    c.text(32, 11, atlas[:10], 8, (255, 255, 255, 255))
                    c.text(32, 23, 'frame %d' % k, 8, (255, 230, 120, 255))
                    save_png(c.result(), os.path.join(frames, '%s_placeholder_%d.png' % (atlas, k)))
            # The page name differs from every image name, as the game requires.
            run([tool('atlaspacker'), frames, os.path.join(textures_dir, atlas + '_page.png'),
                 os.path.join(textures_dir, atlas + '.imagelist'), '/Textures/%s_page.png' % atlas, '/Textures/'])


# The button sheen's glint: (animation, playback mode, fps, brightness of each frame).
SHINE_ANIMATIONS = [('startShine', 'once', 20, [0.3, 0.6, 0.9]), ('shine', 'loop', 12, [1.0, 0.85]),
                    ('endShine', 'once', 20, [0.7, 0.4, 0.15])]
# Sheens by sprite name: the glint's band and core colours. The sequel's
# advert has a warmer one.
SHINES = [('shineanimation', (255, 255, 240), (255, 255, 255)),
          ('tillowmere2shineanimation', (255, 230, 160), (255, 250, 220))]


def _shine_sprite(out, name, band, core):
    """A sheen's sprite: a slanted band of light on a packed atlas."""
    from draw import Canvas, save_png
    textures_dir = os.path.join(out, 'Textures')
    os.makedirs(textures_dir, exist_ok=True)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Sprite>']
    with tempfile.TemporaryDirectory() as tmp:
        for animation, mode, fps, levels in SHINE_ANIMATIONS:
            lines.append('  <Animation name="%s" playbackMode="%s" fps="%d" loopCount="%d" '
                         'textureBasePath="/Textures/%s/" atlas="/Textures/%s.imagelist">'
                         % (animation, mode, fps, -1 if mode == 'loop' else 0, name, name))
            for k, level in enumerate(levels):
                c = Canvas(32, 64)
                alpha = int(200 * level)
                c.polygon([(12, 0), (26, 0), (20, 64), (6, 64)], fill=band + (alpha,))
                c.polygon([(16, 0), (21, 0), (15, 64), (10, 64)], fill=core + (min(255, alpha + 55),))
                frame = '%s_%d' % (animation, k)
                save_png(c.result(), os.path.join(tmp, frame + '.png'))
                lines.append('    <Frame name="%s.png"/>' % frame)
            lines.append('  </Animation>')
        run([tool('atlaspacker'), tmp, os.path.join(textures_dir, name + '_page.png'),
             os.path.join(textures_dir, name + '.imagelist'), '/Textures/%s_page.png' % name,
             '/Textures/%s/' % name])
    lines.append('</Sprite>')
    write_text(os.path.join(out, 'Sprites', name + '.sprite'), '\n'.join(lines) + '\n')


def step_shine(out, state):
    """The button sheens' sprites."""
    for name, band, core in SHINES:
        _shine_sprite(out, name, band, core)


def step_characters(out, state):
    import rigs
    source = os.path.join(TOOLS, 'rigs')
    for entry in sorted(os.listdir(source)):
        if entry.endswith('.json'):
            rigs.build_rig(os.path.join(source, entry), out, tool('atlaspacker'))


def step_objects(out, state):
    import objects
    objects.build_objects(os.path.join(TOOLS, 'objects'), out, tool('atlaspacker'))


def step_menu(out, state):
    import menu
    menu.build_menu(out, tool('atlaspacker'))


def step_hud(out, state):
    import hud_sprites
    hud_sprites.build_hud_sprites(out, tool('atlaspacker'), write_text)


def step_sounds(out, state):
    import sounds
    with tempfile.TemporaryDirectory() as tmp:
        sounds.build_sounds(out, tmp)


# The level grid's flip-books: (sprite, [(animation, frames)]), 12 frames a second, played once.
CHOOSER_SPRITES = [('calendar_01', [('Open', 'gift')]), ('calendar_02', [('Open', 'gift')]),
                   ('calendar_03', [('Open', 'gift')]),
                   ('ChestLid', [('Open', 'lid'), ('Opened', 'lid_open')]),
                   ('ChestBody', [('Open', 'body'), ('Opened', 'body')])]
GIFT_COLOURS = {'calendar_01': (220, 70, 60), 'calendar_02': (60, 150, 220), 'calendar_03': (90, 180, 90)}


def _chooser_frames(kind, colour):
    """The pictures of one animation: a gift whose lid lifts, a chest lid that
    swings open, or the chest's front."""
    import math
    from draw import Canvas
    wood, band = (150, 95, 45, 255), (230, 190, 60, 255)
    frames = []
    if kind == 'gift':
        for k in range(6):
            c = Canvas(64, 64)
            c.rect(10, 28, 54, 62, fill=colour + (255,), outline=(60, 40, 30, 255), width=2, radius=3)
            c.rect(28, 28, 36, 62, fill=(255, 240, 200, 255))
            lift = 5 * k
            c.rect(6, 18 - lift, 58, 30 - lift, fill=colour + (255,), outline=(60, 40, 30, 255), width=2, radius=3)
            c.rect(28, 18 - lift, 36, 30 - lift, fill=(255, 240, 200, 255))
            c.ellipse(22, 10 - lift, 42, 22 - lift, outline=(255, 240, 200, 255), width=3)
            frames.append(c.result())
    elif kind in ('lid', 'lid_open'):
        angles = [0, 15, 35, 60, 85, 100] if kind == 'lid' else [100]
        for angle in angles:
            c = Canvas(96, 64)
            a = math.radians(angle)
            # The lid turns about its back edge, seen from the front: it grows taller and thinner.
            height = 20 * math.cos(a) + 30 * math.sin(a)
            top = 60 - height
            c.rect(4, top, 92, 60, fill=wood, outline=(70, 40, 20, 255), width=2, radius=6)
            c.rect(44, top, 52, 60, fill=band)
            frames.append(c.result())
    else:
        c = Canvas(96, 64)
        c.rect(4, 4, 92, 60, fill=wood, outline=(70, 40, 20, 255), width=2, radius=4)
        c.rect(4, 26, 92, 34, fill=band)
        c.rect(42, 22, 54, 40, fill=(250, 220, 90, 255), outline=(90, 60, 10, 255), width=2, radius=2)
        frames.append(c.result())
    return frames


def _lost_gifts():
    """The three keepsakes a lost-levels chooser shows over its chest: a shell,
    a pearl and a starfish from the sea floor."""
    import math
    from draw import Canvas, star_points
    ink = (60, 40, 50, 255)
    shell = Canvas(64, 64)
    shell.polygon([(32, 56)] + [(32 + 26 * math.cos(math.radians(a)), 50 - 40 * math.sin(math.radians(a)))
                                for a in range(10, 171, 10)], fill=(250, 190, 170, 255), outline=ink)
    for a in range(30, 151, 30):
        shell.line([(32, 56), (32 + 24 * math.cos(math.radians(a)), 50 - 36 * math.sin(math.radians(a)))],
                   fill=(200, 120, 110, 255), width=2)
    pearl = Canvas(64, 64)
    pearl.ellipse(6, 30, 58, 60, fill=(120, 90, 140, 255), outline=ink, width=2)
    pearl.ellipse(18, 18, 46, 46, fill=(245, 240, 250, 255), outline=(150, 140, 170, 255), width=2)
    pearl.ellipse(24, 23, 32, 31, fill=(255, 255, 255, 255))
    star = Canvas(64, 64)
    star.polygon(star_points(32, 34, 29, 13), fill=(245, 150, 60, 255), outline=ink)
    for dx, dy in ((0, -12), (10, -3), (6, 9), (-6, 9), (-10, -3)):
        star.ellipse(30 + dx, 32 + dy, 34 + dx, 36 + dy, fill=(255, 220, 150, 255))
    return [shell.result(), pearl.result(), star.result()]


def step_chooser(out, state):
    """Calendar gifts and the lost levels' chest on one packed atlas; the lost
    packs' keepsakes as pictures of their own."""
    from draw import save_png
    textures_dir = os.path.join(out, 'Textures')
    os.makedirs(textures_dir, exist_ok=True)
    with open(os.path.join(TOOLS, 'levels', 'packs.json'), encoding='utf-8') as f:
        lost = [p['name'] for p in json.load(f)['packs'] if p.get('storyline') == 2 and not p.get('more')]
    for pack in lost:
        for n, picture in enumerate(_lost_gifts(), 1):
            save_png(picture, os.path.join(textures_dir, 'QLH_LL_GIFT_%d_%s.png' % (n, pack)))
    with tempfile.TemporaryDirectory() as tmp:
        for sprite, animations in CHOOSER_SPRITES:
            lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Sprite>']
            for name, kind in animations:
                lines.append('  <Animation name="%s" playbackMode="once" fps="12" loopCount="0" '
                             'textureBasePath="/Textures/level_chooser/" atlas="/Textures/level_chooser.imagelist">'
                             % name)
                for k, picture in enumerate(_chooser_frames(kind, GIFT_COLOURS.get(sprite, (0, 0, 0)))):
                    frame = '%s_%s_%d' % (sprite, name, k)
                    save_png(picture, os.path.join(tmp, frame + '.png'))
                    lines.append('    <Frame name="%s.png"/>' % frame)
                lines.append('  </Animation>')
            lines.append('</Sprite>')
            write_text(os.path.join(out, 'Sprites', sprite + '.sprite'), '\n'.join(lines) + '\n')
        run([tool('atlaspacker'), tmp, os.path.join(textures_dir, 'level_chooser_page.png'),
             os.path.join(textures_dir, 'level_chooser.imagelist'), '/Textures/level_chooser_page.png',
             '/Textures/level_chooser/'])


def step_promos(out, state):
    import promos
    promos.build_promos(out, tool('atlaspacker'), write_text)


def step_galleries(out, state):
    import galleries
    galleries.build_galleries(out)
    import challenge_textures
    challenge_textures.build_challenges(out)


def step_mystery(out, state):
    import mystery
    mystery.build_mystery(out, tool('atlaspacker'), write_text)


def step_shows(out, state):
    import shows
    shows.build_shows(out, write_text)
    shows.build_comic(out)


STEPS = [('levels', step_levels), ('database', step_database), ('texts', step_texts),
         ('config', step_config), ('ads', step_ads), ('curves', step_curves), ('textures', step_textures),
         ('fonts', step_fonts), ('atlases', step_atlases), ('shine', step_shine), ('characters', step_characters),
         ('objects', step_objects), ('menu', step_menu), ('sounds', step_sounds), ('chooser', step_chooser),
         ('promos', step_promos), ('hud', step_hud), ('galleries', step_galleries), ('shows', step_shows),
         ('mystery', step_mystery)]


def main(argv):
    if len(argv) < 2:
        print('usage: build.py CONTENT_DIR [step ...]; steps: ' + ' '.join(n for n, _ in STEPS))
        return 2
    out = argv[1]
    wanted = argv[2:] or [n for n, _ in STEPS]
    state = {}
    try:
        for name, step in STEPS:
            if name in wanted:
                started = time.monotonic()
                step(out, state)
                # A full build takes minutes: a line per step shows it moving.
                print('content: %-10s %6.1f s' % (name, time.monotonic() - started), flush=True)
    except (levels.LevelError, texts.TextError, RuntimeError, ValueError, KeyError,
            subprocess.CalledProcessError) as error:
        print('content build failed: %s' % error, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
