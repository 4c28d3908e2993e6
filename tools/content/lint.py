"""Checks a content tree against what the game's code relies on.

    lint.py [--strict] CONTENT_DIR

Prints one line per problem and exits 1 when there is any. The contracts
(required files, layout widget ids, text keys, sound groups, database tables,
columns and seed rows) live in contracts.json beside this file; the files the
game's and the engine's sources name by a fixed path must ship too. With
--strict the first-playable files that other work still has to add count as
problems too; without it they are listed as notes.

Only the Python standard library is used, so the check runs anywhere.
"""

import csv
import io
import json
import os
import re
import sqlite3
import struct
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import code_paths  # noqa: E402
import levels  # noqa: E402
import lint_shows  # noqa: E402
import texts  # noqa: E402

MYSTERY_DRAIN = '/Objects/mystery_drain.hs'
COLLECTIBLE_OBJECT = '/Objects/collectible.hs'
PLAIN_INT = re.compile(r'^-?(0|[1-9][0-9]*)$')
ROOTS = {'.fnt': 'font', '.imagelist': 'ImageList', '.sprite': 'Sprite', '.skeleton': 'Skeleton',
         '.hs': 'InteractiveObject', '.ps': 'PuppetShow'}
# What the game's level reader keeps and gives.
MAX_LEVEL_OBJECTS = 500
MAX_LEVEL_STARS = 3
HUB_COUNTER = re.compile(r'^[A-Za-z][A-Za-z0-9_]*$')
# The sources whose fixed content paths must ship.
REPO = os.path.dirname(os.path.dirname(HERE))
CODE_ROOTS = [os.path.join(REPO, 'src'), os.path.join(REPO, 'Torvane')]


class Lint:
    def __init__(self, root, strict=False):
        self.root = root
        self.strict = strict
        self.problems = []
        self.notes = []
        with open(os.path.join(HERE, 'contracts.json'), encoding='utf-8') as f:
            self.contracts = json.load(f)
        self.text_table = {}

    # ------------------------------------------------------------ helpers
    def path(self, name):
        return os.path.join(self.root, name.lstrip('/'))

    def read_bytes(self, name):
        with open(self.path(name), 'rb') as f:
            return f.read()

    def exists(self, name):
        return os.path.isfile(self.path(name))

    def fail(self, where, reason):
        self.problems.append('%s: %s' % (where, reason))

    def parse_xml(self, name):
        try:
            return ET.parse(self.path(name)).getroot()
        except (ET.ParseError, OSError) as error:
            self.fail(name, 'XML does not parse (%s)' % error)
            return None

    def all_files(self):
        for folder, _, files in os.walk(self.root):
            for entry in files:
                yield '/' + os.path.relpath(os.path.join(folder, entry), self.root).replace(os.sep, '/')

    # ------------------------------------------------------------ checks
    def check_files(self):
        for name in self.contracts['required']:
            if not self.exists(name):
                self.fail(name, 'missing (the game needs it)')
        effects = self.contracts['effect_textures']
        names = ['%s%d.png' % (prefix, i) for prefix, a, b in effects['numbered'] for i in range(a, b + 1)]
        names += effects['names']
        if len(names) != 60:
            self.fail('contracts.json', 'the effect texture list has %d names, not 60' % len(names))
        for name in names:
            if not self.exists(name):
                self.fail(name, 'missing effect texture')
        for name in self.contracts['pending']:
            if not self.exists(name):
                (self.fail if self.strict else lambda w, r: self.notes.append('%s: %s' % (w, r)))(
                    name, 'not yet made (first playable)')
        if self.exists('/Levels/NO_TEX.png'):
            self.fail('/Levels/NO_TEX.png', 'must not exist: a missing level would load it as terrain')
        lower, upper = self.path('/Animations/pobbleNew.xml'), self.path('/Animations/PobbleNew.xml')
        if os.path.exists(lower) or os.path.exists(upper):
            if not (os.path.exists(lower) and os.path.exists(upper)) or \
                    self.read_bytes('/Animations/pobbleNew.xml') != self.read_bytes('/Animations/PobbleNew.xml'):
                self.fail('/Animations/PobbleNew.xml', 'both case spellings must ship, byte-identical')

    def check_xml_roots(self):
        for name in self.all_files():
            ext = os.path.splitext(name)[1]
            if ext in ROOTS or ext == '.xml':
                root = self.parse_xml(name)
                if root is not None and ext in ROOTS and root.tag != ROOTS[ext]:
                    self.fail(name, 'root is <%s>, expected <%s>' % (root.tag, ROOTS[ext]))

    def png_size(self, name):
        with open(self.path(name), 'rb') as f:
            head = f.read(24)
        if head[:8] != b'\x89PNG\r\n\x1a\n':
            return None
        return struct.unpack('>II', head[16:24])

    def jpg_size(self, name):
        data = self.read_bytes(name)
        i = 2
        while i < len(data) - 9:
            if data[i] != 0xFF:
                return None
            marker = data[i + 1]
            length = struct.unpack('>H', data[i + 2:i + 4])[0]
            if marker in (0xC0, 0xC1, 0xC2):
                h, w = struct.unpack('>HH', data[i + 5:i + 9])
                return (w, h)
            i += 2 + length
        return None

    def check_images(self):
        for name in self.all_files():
            ext = os.path.splitext(name)[1].lower()
            if ext in ('.pvr', '.trvtex', '.gif', '.bmp', '.tga'):
                self.fail(name, 'images are PNG or JPEG only')
            elif ext == '.png' and self.png_size(name) is None:
                self.fail(name, 'not a PNG file')
        for name, size in self.contracts['glyph_sizes'].items():
            if self.exists(name) and list(self.png_size(name) or ()) != size:
                self.fail(name, 'glyph image must be exactly %dx%d' % tuple(size))
        for name in self.contracts['repeating']:
            if not self.exists(name):
                continue
            size = self.jpg_size(name) if name.endswith('.jpg') else self.png_size(name)
            if not size or any(v & (v - 1) for v in size):
                self.fail(name, 'a repeating texture needs a power-of-two size, has %s' % (size,))
        settings = self.parse_xml('/Data/textureSettings.xml') if self.exists('/Data/textureSettings.xml') else None
        repeat = set()
        if settings is not None:
            for child in settings.iter('Texture'):
                if child.get('wrapU') == 'repeat' and child.get('wrapV') == 'repeat':
                    repeat.add(child.get('name'))
        for name in self.contracts['repeating']:
            if os.path.splitext(name)[0] not in repeat:
                self.fail('/Data/textureSettings.xml', '%s needs wrapU and wrapV "repeat"' % os.path.splitext(name)[0])

    def check_fonts(self):
        for name, contract in self.contracts['fonts'].items():
            if name.startswith('_'):
                continue
            face, languages = contract
            if not self.exists(name):
                if name not in self.contracts['required']:
                    self.fail(name, 'font missing')
                continue
            root = self.parse_xml(name)
            if root is None:
                continue
            info = root.find('info')
            if info is None or info.get('face') != face:
                self.fail(name, 'face must be "%s"' % face)
            codes = {int(c.get('id')) for c in root.iter('char')}
            needed = set(self.contracts['font_characters'])
            for language in languages:
                needed |= set(self.contracts['language_characters'].get(language, []))
            for key_texts in self.text_table.values():
                for language in languages:
                    needed |= {ord(ch) for ch in key_texts.get(language, '') if ch not in '\n\r'}
            missing = sorted(needed - codes)
            if missing:
                self.fail(name, 'no glyph for %s' % ', '.join('U+%04X' % c for c in missing[:10]))
            for page in root.iter('page'):
                if not self.exists('/Fonts/' + page.get('file', '')):
                    self.fail(name, 'page %s missing' % page.get('file'))

    def check_atlases(self):
        images = {}
        for atlas in self.contracts['boot_atlases']:
            if not self.exists('/Textures/%s.imagelist' % atlas):
                self.fail('/Textures/%s.imagelist' % atlas, 'boot atlas missing')
        for name in self.all_files():
            if not name.endswith('.imagelist') and not name.endswith('_atlas.xml'):
                continue
            root = self.parse_xml(name)
            if root is None or root.tag != 'ImageList':
                continue
            page = root.get('file', '')
            if not self.exists(page):
                self.fail(name, 'atlas page %s missing' % page)
            seen = set()
            for image in root.iter('Image'):
                full = root.get('textureBasePath', '') + image.get('name', '')
                if full == page:
                    self.fail(name, 'image %s has the name of the atlas page' % full)
                if full in seen:
                    self.fail(name, 'image %s listed twice' % full)
                seen.add(full)
                images[full] = name
        for name in self.all_files():
            if not name.endswith('.sprite'):
                continue
            root = self.parse_xml(name)
            if root is None:
                continue
            for animation in root.iter('Animation'):
                base = animation.get('textureBasePath', '')
                for frame in animation.iter('Frame'):
                    if base + frame.get('name', '') not in images:
                        self.fail(name, 'frame %s is in no atlas' % (base + frame.get('name', '')))

    def check_curves(self):
        for name in self.all_files():
            if not name.startswith('/Curves/') or not name.endswith('.xml'):
                continue
            root = self.parse_xml(name)
            if root is None:
                continue
            positions = []
            if root.tag == 'Curve':
                positions = [float(k.get('position', 'nan')) for k in root.iter('Key')]
            else:
                keys = root.find('.//Keys')
                tokens = (keys.text or '').split() if keys is not None else []
                positions = [float(tokens[i]) for i in range(0, len(tokens), 5)]
            if not positions or any(b <= a for a, b in zip(positions, positions[1:])):
                self.fail(name, 'curve keys must be strictly increasing')

    def check_sounds(self):
        if not self.exists('/Audio/sounds.xml'):
            return
        root = self.parse_xml('/Audio/sounds.xml')
        if root is None:
            return
        groups, music = {}, {}
        music_node = root.find('Music')
        for group in root.findall('Group'):
            groups[group.get('id')] = (len(group.findall('Sound')), group.get('loop') == 'true')
            for sound in group.findall('Sound'):
                if not self.exists(sound.get('filename', '')):
                    self.fail('/Audio/sounds.xml', 'sound file %s missing' % sound.get('filename'))
        if music_node is not None:
            for group in music_node.findall('Group'):
                music[group.get('id')] = len(group.findall('Track'))
                for track in group.findall('Track'):
                    if not self.exists(track.get('filename', '')):
                        self.fail('/Audio/sounds.xml', 'music file %s missing' % track.get('filename'))
        for gid, spec in self.contracts['sound_groups'].items():
            if gid.startswith('_'):
                continue
            count, loop = spec
            if gid not in groups:
                self.fail('/Audio/sounds.xml', 'effect group %s missing' % gid)
            elif groups[gid][0] < count:
                self.fail('/Audio/sounds.xml', 'effect group %s needs %d sounds' % (gid, count))
            elif groups[gid][1] != loop:
                self.fail('/Audio/sounds.xml', 'effect group %s must%s be a loop' % (gid, '' if loop else ' not'))
        for gid, count in self.contracts['music_groups'].items():
            if music.get(gid, 0) < count:
                self.fail('/Audio/sounds.xml', 'music group %s needs %d tracks' % (gid, count))

    def read_text_table(self):
        name = '/Script/VL.txt'
        if not self.exists(name):
            return
        raw = self.read_bytes(name)
        try:
            body = raw.decode('utf-8-sig')
        except UnicodeDecodeError:
            self.fail(name, 'not UTF-8')
            return
        lines = [line for line in body.replace('\r', '').split('\n') if line]
        if not lines or not lines[0].startswith('TEXT_ID\t'):
            self.fail(name, 'header must start with TEXT_ID')
            return
        header = lines[0].split('\t')[1:-1]
        for number, line in enumerate(lines, 1):
            if not line.endswith('\t'):
                self.fail(name, 'line %d: every cell must end with a tab' % number)
        for line in lines[1:]:
            cells = line.split('\t')[:-1]
            self.text_table[cells[0]] = dict(zip(header, cells[1:]))

    def check_texts(self, db_keys, layout_keys):
        name = '/Script/VL.txt'
        wanted = set(self.contracts['text_keys']) | db_keys | layout_keys
        for key in sorted(wanted - set(self.text_table)):
            self.fail(name, 'no text for key %s' % key)
        for key, value in self.contracts['text_exact'].items():
            if key in self.text_table and self.text_table[key].get('English') != value:
                self.fail(name, '%s must be %r' % (key, value))
        for key, by_language in self.text_table.items():
            for text in by_language.values():
                for problem in texts.placeholder_problems(key, text):
                    self.fail(name, problem)
            for problem in texts.translation_problems(key, by_language):
                self.fail(name, problem)
        offered = self.contracts['languages']
        absent = [language for language in offered if not self.text_table or
                  language not in next(iter(self.text_table.values()))]
        if absent:
            self.fail(name, 'no column for %s' % ', '.join(absent))
        for language, keys in texts.missing_translations(offered, self.text_table).items():
            self.fail(name, 'no %s text for %d key(s): %s (tools/text/missing.py lists them)' %
                      (language, len(keys), ', '.join(keys[:5]) + (' ...' if len(keys) > 5 else '')))

    def check_database(self):
        name = '/Data/tillow-Lite.db'
        if not self.exists(name):
            return set()
        keys = set()
        db = sqlite3.connect('file:%s?mode=ro' % self.path(name), uri=True)
        try:
            for table, columns in self.contracts['db_tables'].items():
                found = [row[1] for row in db.execute('PRAGMA table_info(%s)' % table)]
                if found != columns:
                    self.fail(name, 'table %s has columns %s, expected %s' % (table, found, columns))
            settings = dict(db.execute('SELECT Name, Value FROM Settings'))
            for key, value in self.contracts['seed_settings'].items():
                if key not in settings:
                    self.fail(name, 'Settings row %s missing' % key)
                elif value is not None and settings[key] != value:
                    self.fail(name, 'Settings %s is %r, expected %r' % (key, settings[key], value))
            if not str(settings.get('DatabaseVersion', '')).isdigit():
                self.fail(name, 'DatabaseVersion must be a whole number')
            for key in self.contracts['absent_settings']:
                if key in settings:
                    self.fail(name, 'Settings row %s must be absent' % key)
            events = dict(db.execute('SELECT EventName, EventValue FROM PlayerData'))
            for key, value in self.contracts['seed_player_data'].items():
                if key not in events:
                    self.fail(name, 'PlayerData row %s missing' % key)
                elif events[key] != value:
                    self.fail(name, 'PlayerData %s is %r, expected %r' % (key, events[key], value))
            screens = {r[0]: r[1] for r in db.execute('SELECT ScreenName, Show FROM ADSettings')}
            if sorted(screens) != sorted(self.contracts['seed_ad_screens']):
                self.fail(name, 'ADSettings must hold exactly the rows %s' % self.contracts['seed_ad_screens'])
            achievements = [r for r in db.execute(
                'SELECT ID, PreEarnedDescription, EarnedDescription FROM Achievements ORDER BY rowid')]
            for aid, image in db.execute('SELECT ID, Image FROM Achievements'):
                if not self.exists('/Textures/%s' % image):
                    self.fail(name, 'achievement %s: picture /Textures/%s missing' % (aid, image))
            if len(achievements) >= 100:
                self.fail(name, 'the gallery shows fewer than 100 achievements; there are %d' % len(achievements))
            for key in self.contracts['seed_achievements']:
                if key not in {a[0] for a in achievements}:
                    self.fail(name, 'Achievements row %s missing' % key)
            for row in achievements:
                keys |= {v for v in row if v}
            for (cid,) in db.execute('SELECT ID FROM CollectibleInfo'):
                if not 0 <= cid <= 59:
                    self.fail(name, 'collectible ID %d outside 0..59' % cid)
                keys |= {'ITEM_NAME_%d' % cid, 'ITEM_DESCRIPTION_%d' % cid}
            keys |= self._check_food(db, name)
            keys |= self._check_packs(db, name)
            for row in db.execute('SELECT ID, DuckSQL1, DuckSQL2, ItemSQL1, ItemSQL2, TextLine1, TextLine2, '
                                  'TextButton, AlertText FROM HubInfo'):
                if not 0 <= row[0] < 100:
                    self.fail(name, 'HubInfo ID %d must be below 100' % row[0])
                for counter in row[1:5]:
                    if counter and (not HUB_COUNTER.match(counter) or (
                            self.contracts['hub_counters'] and counter not in self.contracts['hub_counters'])):
                        self.fail(name, 'HubInfo %d: counter %r is not a counter name' % (row[0], counter))
                keys |= {v for v in row[5:] if v}
        finally:
            db.close()
        return keys

    def _check_food(self, db, name):
        # The food pyramid reads the rows in table order, three to a tier, and
        # names a food's description by its place; a level names its food by ID.
        keys = set()
        foods = db.execute('SELECT ID, Basename, ObjectName, GroupName FROM FoodInfo').fetchall()
        if len(foods) % 3:
            self.fail(name, 'FoodInfo holds %d rows; the pyramid takes tiers of three' % len(foods))
        for place, (fid, basename, obj, group) in enumerate(foods):
            keys |= {'FOOD_NAME_%d' % fid, 'FOOD_DESCRIPTION_%d' % fid, 'FOOD_DESCRIPTION_%d' % place}
            if group:
                keys.add(group)
            if group != foods[place - place % 3][3]:
                self.fail(name, 'food %d: GroupName %r differs from its tier\'s %r' %
                          (fid, group, foods[place - place % 3][3]))
            for picture in ('/Textures/%s.png' % basename, '/Textures/%s_outline.png' % basename):
                if not self.exists(picture):
                    self.fail(name, 'food %d: %s missing' % (fid, picture))
            if not self.exists('/Objects/%s.hs' % obj):
                self.fail(name, 'food %d: /Objects/%s.hs missing' % (fid, obj))
        return keys

    def _check_packs(self, db, name):
        keys = set()
        packs = db.execute('SELECT ID, PackName, PackType, Hidden, Storyline, DisplayPackName, TileTexture, '
                           'CurtainTexture, PackIcon FROM LevelPackInfo ORDER BY ID').fetchall()
        regular = [p for p in packs if p[0] >= 0 and p[3] == 0 and p[4] == 0 and p[2] in (0, 3)]
        for expected, pack in enumerate(regular, 2):
            if pack[0] != expected:
                self.fail(name, 'regular pack %s has ID %d; IDs run 2, 3, ... without gaps' % (pack[1], pack[0]))
                break
        for pack in packs:
            if pack[0] in (0, 1) or pack[0] > 99:
                self.fail(name, 'pack %s: ID %d is outside 2..99 or a negative bonus ID' % (pack[1], pack[0]))
            if re.match(r'^LP_(BONUS|SECRET|BURSTLY)', pack[1]) and pack[0] >= 0:
                self.fail(name, 'bonus or secret pack %s needs a negative ID' % pack[1])
            keys.add(pack[5] or pack[1])
            for texture, ext in ((pack[6], '.jpg'), (pack[7], '.png'), (pack[8], '.png')):
                if texture and not self.exists('/Textures/%s%s' % (texture, ext)):
                    self.fail(name, 'pack %s: /Textures/%s%s missing' % (pack[1], texture, ext))
            if pack[6] and not self.exists('/Textures/%s_lighting.png' % pack[6]):
                self.fail(name, 'pack %s: /Textures/%s_lighting.png missing' % (pack[1], pack[6]))
            levels_of_pack = db.execute('SELECT rowid, ID, Name, Filename, Unlocked, IsBonus FROM LevelInfo '
                                        'WHERE PackName=?', (pack[1],)).fetchall()
            if len([lv for lv in levels_of_pack if not lv[5]]) > 20:
                self.fail(name, 'pack %s has more than 20 levels' % pack[1])
            if len([lv for lv in levels_of_pack if lv[5]]) > 1:
                self.fail(name, 'pack %s has more than one bonus level' % pack[1])
            if levels_of_pack and pack[0] >= 0 and not levels_of_pack[0][4] and pack[1] == 'LP_ONE':
                self.fail(name, 'the first level of LP_ONE must be unlocked')
        previous = None
        for rowid, lid, lname, filename, _, _ in db.execute(
                'SELECT rowid, ID, Name, Filename, Unlocked, IsBonus FROM LevelInfo'):
            if rowid != lid or (previous is not None and lid <= previous):
                self.fail(name, 'LevelInfo rows must be stored in ID order with ID = rowid (%s)' % lname)
            previous = lid
            if lname != 'NULL':
                keys.add(lname)
            if not self.exists(filename + '.png'):
                self.fail(name, 'level %s: %s.png missing' % (lname, filename))
        return keys

    def _star_levels(self):
        """Level files ("/Levels/x") whose wins are counted in stars: in the
        star count, outside the mystery storyline (one star a level)."""
        if not self.exists('/Data/tillow-Lite.db'):
            return set()
        db = sqlite3.connect('file:%s?mode=ro' % self.path('/Data/tillow-Lite.db'), uri=True)
        try:
            rows = db.execute('SELECT l.Filename FROM LevelInfo l JOIN LevelPackInfo p ON p.PackName = l.PackName '
                              'WHERE l.IgnoreInStarCount = 0 AND p.Storyline <> 3').fetchall()
        except sqlite3.Error:
            return set()
        finally:
            db.close()
        return {row[0] for row in rows if row[0]}

    def check_level_list(self):
        """The host's level list names every level row of the player
        database under its ID, and nothing else."""
        name = '/levellist.plist'
        if not self.exists(name) or not self.exists('/Data/tillow-Lite.db'):
            return
        import plistlib
        try:
            with open(self.path(name), 'rb') as f:
                listed = plistlib.load(f)
        except Exception as error:  # noqa: BLE001 - any parse failure is the file's
            self.fail(name, 'not a property list: %s' % error)
            return
        if not isinstance(listed, dict):
            self.fail(name, 'must be a dictionary')
            return
        db = sqlite3.connect('file:%s?mode=ro' % self.path('/Data/tillow-Lite.db'), uri=True)
        try:
            rows = {str(i): n for i, n in db.execute('SELECT ID, Name FROM LevelInfo')}
        finally:
            db.close()
        if listed != rows:
            missing = sorted(set(rows) - set(listed), key=int)
            wrong = sorted(k for k in listed if rows.get(k) != listed[k])
            self.fail(name, 'differs from the level rows: missing %s, wrong %s' % (missing[:5], wrong[:5]))

    def check_levels(self):
        star_levels = self._star_levels()
        for name in sorted(self.all_files()):
            if not name.startswith('/Levels/') or not name.endswith('.xml'):
                continue
            root = self.parse_xml(name)
            if root is None:
                continue
            names = [o.get('name') for o in root.findall('Object')]
            ducks = sum(1 for o in root.findall('Object')
                        if any(p.get('name') == 'Type' and p.get('value') == 'star' for p in o.iter('Property')))
            if name[:-4] in star_levels and ducks < 3:
                # Three stars would be out of reach; a warning, since a level
                # may mean it.
                self.notes.append('%s: warning: gives stars but has %d duck(s); three stars need three' %
                                  (name, ducks))
            has_room = root.find('Room') is not None
            png = name[:-4] + '.png'
            if self.exists(png):
                has_room = has_room or self._png_has_room(png)
            targets = set(names) | ({levels.SHOWER_HEAD} if has_room else set())
            if len(names) > MAX_LEVEL_OBJECTS:
                self.fail(name, 'places %d objects; the game keeps only %d' % (len(names), MAX_LEVEL_OBJECTS))
            ducks = self._ducks_per_play_mode(root)
            if max(ducks.values()) > MAX_LEVEL_STARS:
                self.notes.append('%s: places %d ducks in one play mode; a level gives at most %d stars'
                                  % (name, max(ducks.values()), MAX_LEVEL_STARS))
            for obj in root.findall('Object'):
                where = '%s object %s' % (name, obj.get('name'))
                if obj.get('name') and len(obj.get('name')) > levels.MAX_NAME:
                    self.fail(where, 'name longer than %d characters' % levels.MAX_NAME)
                location = obj.find('GridLocation')
                if location is not None:
                    parts = location.get('value', '').split(',')
                    if len(parts) != 2 or not all(PLAIN_INT.match(p.strip()) for p in parts):
                        self.fail(where, 'GridLocation %r must be col,row without leading zeros' % location.get('value'))
                for prop in obj.iter('Property'):
                    if levels.LINK_KEY.match(prop.get('name', '')) and prop.get('value') not in targets:
                        self.fail(where, '%s names %r, which the level does not have' % (prop.get('name'), prop.get('value')))
                    if prop.get('name') == 'Filename' and prop.get('value', '').startswith('/Objects/') \
                            and not self.exists(prop.get('value')) and self.strict:
                        self.fail(where, 'object file %s missing' % prop.get('value'))
            # A mystery drain leaves for the level's mystery side, read from
            # the level's image name with "__m" before its extension.
            mysterious = any(prop.get('name') == 'Filename' and prop.get('value') == MYSTERY_DRAIN
                             for prop in root.iter('Property'))
            if mysterious and not self.exists(name[:-4] + '__m.png'):
                self.fail(name, 'has a mystery drain but no mystery side %s' % (name[:-4] + '__m.png'))
            for region in root.iter('Region'):
                for attr in ('tlCell', 'brCell'):
                    parts = (region.get(attr) or '').split(',')
                    if not all(PLAIN_INT.match(p.strip()) for p in parts):
                        self.fail(name, 'Region %s %r has a leading zero' % (attr, region.get(attr)))

    def _placed_collectibles(self, shipped):
        """Collectible IDs placed in the given level files ("/Levels/x"),
        each with the first level that places it. An object without the
        property takes its object file's default."""
        placed = {}
        for level in sorted(shipped):
            root = self.parse_xml(level + '.xml') if self.exists(level + '.xml') else None
            if root is None:
                continue
            for obj in root.findall('Object'):
                props = {p.get('name'): p.get('value') for p in obj.iter('Property')}
                if props.get('Type') != 'collectible' and props.get('Filename') != COLLECTIBLE_OBJECT:
                    continue
                if props.get('TolvekMode') == '1':
                    continue  # a food of the other storyline, not a gallery item
                value = props.get('CollectibleID')
                if value is None and props.get('Filename') and self.exists(props['Filename']):
                    defaults = self.parse_xml(props['Filename'])
                    for prop in (defaults.iter('Property') if defaults is not None else []):
                        if prop.get('name') == 'CollectibleID':
                            value = prop.get('value')
                if value is not None and PLAIN_INT.match(value.strip()):
                    placed.setdefault(int(value), level)
        return placed

    def check_bonus_items(self):
        """Every bonus level the collectibles gallery shows unlocks with three
        items; each of them must lie in a level the game ships, or the row
        stays locked for good. The gallery shows the "LP_BONUS" rows 0 to 19
        in table order except row 1, and row r needs items 3r to 3r + 2."""
        name = '/Data/tillow-Lite.db'
        if not self.exists(name):
            return
        db = sqlite3.connect('file:%s?mode=ro' % self.path(name), uri=True)
        try:
            bonus = db.execute("SELECT Name FROM LevelInfo WHERE PackName = 'LP_BONUS'").fetchall()
            shipped = {row[0] for row in db.execute(
                'SELECT l.Filename FROM LevelInfo l JOIN LevelPackInfo p ON p.PackName = l.PackName') if row[0]}
        except sqlite3.Error:
            return
        finally:
            db.close()
        placed = self._placed_collectibles(shipped)
        for row, (level_name,) in enumerate(bonus[:20]):
            if row == 1:
                continue
            missing = [item for item in range(3 * row, 3 * row + 3) if item not in placed]
            if missing:
                self.fail(name, 'bonus level %s (gallery row %d) needs collectibles %s, which no shipped level '
                          'places' % (level_name, row, ', '.join(str(m) for m in missing)))

    def check_object_kinds(self):
        """Each object file's "Type" default is the kind every level gives
        that file: the editor makes new and copied objects by the default,
        the level reader by the level's own "Type"."""
        defaults = {}
        for name in self.all_files():
            if not name.startswith('/Objects/') or not name.endswith('.hs'):
                continue
            root = self.parse_xml(name)
            if root is None:
                continue
            kind = None
            for prop in root.findall('DefaultProperties/Property'):
                if prop.get('name') == 'Type':
                    kind = prop.get('value')
            defaults[name] = kind
        for name in sorted(self.all_files()):
            if not name.startswith('/Levels/') or not name.endswith('.xml'):
                continue
            root = self.parse_xml(name)
            if root is None or root.tag != 'Objects':
                continue
            for obj in root.findall('Object'):
                props = {p.get('name'): p.get('value') for p in obj.findall('Properties/Property')}
                file = props.get('Filename')
                if file not in defaults:
                    continue
                given, default = props.get('Type'), defaults[file]
                if (given or '').lower() != (default or '').lower():
                    self.fail('%s object %s' % (name, obj.get('name')),
                              'gives %s the "Type" %r, but the file\'s default is %r' % (file, given, default))

    @staticmethod
    def _ducks_per_play_mode(root):
        # Baby ducks come ten to a mystery level, and a teleport entry after
        # the first of its loop is a stop of that duck, not a duck.
        ducks = {'normal': 0, 'platinum': 0}
        loops = set()
        for obj in root.findall('Object'):
            props = {p.get('name'): p.get('value', '') for p in obj.iter('Property')}
            if props.get('Type', '').lower() != 'star':
                continue
            kind = props.get('StarType', '').lower()
            if kind == 'baby':
                continue
            if kind == 'teleport':
                loop = props.get('TeleportID', '0')
                if loop in loops:
                    continue
                loops.add(loop)
            mode = props.get('PlatinumType', 'both').lower()
            for counted in ducks:
                if mode not in ('normal', 'platinum') or mode == counted:
                    ducks[counted] += 1
        return ducks

    def _png_has_room(self, name):
        try:
            from PIL import Image
        except ImportError:
            return True
        with Image.open(self.path(name)) as image:
            return (255, 234, 0) in set(image.convert('RGB').getdata())

    def check_layouts(self):
        keys = set()
        for layout, ids in self.contracts['layouts'].items():
            if not self.exists(layout):
                continue
            found, layout_keys = self._layout_ids(layout, set())
            keys |= layout_keys
            for wid in ids:
                if wid not in found:
                    self.fail(layout, 'widget id %d that its screen uses is missing' % wid)
            for low, high in [self.contracts['layout_free_ids'].get(layout, [1, 0])]:
                for wid in sorted(found):
                    if low <= wid <= high:
                        self.fail(layout, 'widget id %d is reserved for the screen' % wid)
        for name in self.all_files():
            if name.startswith('/Data/') and name.endswith('.xml') and name not in self.contracts['layouts']:
                root = self.parse_xml(name)
                if root is not None and root.tag == 'Widgets':
                    keys |= self._layout_ids(name, set())[1]
        return keys

    def _layout_ids(self, layout, visited):
        if layout in visited or not self.exists(layout):
            return set(), set()
        visited.add(layout)
        root = self.parse_xml(layout)
        if root is None:
            return set(), set()
        ids, keys = set(), set()
        base = root.get('baseLayoutFile')
        if base:
            ids, keys = self._layout_ids(base if base.startswith('/') else '/Data/' + base, visited)
        for widget in root.iter():
            if widget.get('text'):
                keys.add(widget.get('text'))
            if widget.tag == 'Widget' and widget.get('id') is not None:
                try:
                    ids.add(int(widget.get('id')))
                except ValueError:
                    self.fail(layout, 'widget id %r is not a number' % widget.get('id'))
        return ids, keys

    def run(self):
        self.read_text_table()
        self.check_files()
        self.check_xml_roots()
        self.check_images()
        self.check_fonts()
        self.check_atlases()
        self.check_curves()
        self.check_sounds()
        self.check_levels()
        self.check_object_kinds()
        self.check_level_list()
        self.check_bonus_items()
        lint_shows.check_shows(self)
        code_paths.check_code_paths(self, CODE_ROOTS)
        layout_keys = self.check_layouts()
        db_keys = self.check_database()
        self.check_texts(db_keys, layout_keys)
        return not self.problems


def main(argv):
    strict = '--strict' in argv
    args = [a for a in argv[1:] if a != '--strict']
    if len(args) != 1:
        print(__doc__)
        return 2
    lint = Lint(args[0], strict)
    ok = lint.run()
    for note in lint.notes:
        print('note: ' + note)
    for problem in lint.problems:
        print('problem: ' + problem)
    print('content lint: %d problem(s), %d note(s)' % (len(lint.problems), len(lint.notes)))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
