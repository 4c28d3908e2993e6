"""Level sources -> terrain PNG + object XML, with the checks the game needs.

A level source (tools/levels/src/<file>.lvl) is plain text:

    name: LN_FIRST_DIG        # text key of the title
    partime: 25               # seconds; the time bonus counts below it
    scale: 2                  # each art character covers scale x scale cells
    tall: no                  # yes allows more than one screen of height
    room: 56,81               # optional "Room" cell (the image's marker wins)
    terrain:
    ####RRRR....
    ...
    objects:
    # name  object file  col,row  [Key=Value ...]
    drain /Objects/basic_drain.hs 34,90 ConnectedSpout0=POBBLE_SPOUT
    bag /Objects/balloon.hs 40,20 InitialParticles="water 60"
    properties:
    ShowTopEdge=1

Cell coordinates of objects (and the room) are cells of the game's grid,
column first, with no leading zeros (the game reads them with "%i"): the grid
holds the scaled picture 5 columns in from its left edge (see GRID_MARGIN).
"""

import os
import re
import shlex
import xml.sax.saxutils as saxutils

# Art character -> (palette index, colour). The game picks the nearest colour,
# so only these exact colours are ever written.
PALETTE = {
    '.': (0, (255, 255, 255)),   # empty
    '#': (1, (112, 91, 49)),     # dirt, the only diggable material
    'R': (2, (71, 71, 71)),      # rock
    'H': (3, (166, 166, 166)),   # rock highlight
    'S': (4, (40, 40, 40)),      # rock shadow
    'A': (5, (25, 139, 38)),     # algae
    'C': (6, (178, 8, 21)),      # coal
    'M': (7, (255, 234, 0)),     # room marker
    'P': (8, (139, 25, 135)),    # contaminated-water seed
    'w': (9, (43, 33, 254)),     # water seed
    'L': (10, (190, 101, 47)),   # lava seed
    's': (11, (0, 3, 143)),      # steam seed
    'm': (12, (63, 50, 27)),     # mud seed
}
SEED_INDICES = {8, 9, 10, 11, 12}
# The level screen is CELLS_ACROSS cells wide on the narrowest (2:3) window.
# The game lays a picture W cells wide into a grid of min(W, CELLS_ACROSS) +
# 10 columns, centred, the picture's edge columns repeated 5 cells out on
# each side, and H + 16 rows (the last row repeated). A 70-cell picture fills
# one screen width (80 columns); wider than CELLS_ACROSS its sides are cut.
# Object and room cells name cells of that grid, not of the picture: picture
# column x is grid column x + GRID_MARGIN.
CELLS_ACROSS = 80
MAX_WIDTH = CELLS_ACROSS
GRID_MARGIN = 5
GRID_EXTRA_ROWS = 16
SCREEN_HEIGHT = 110
PARTICLE_LIMIT = 400
MAX_NAME = 47
SHOWER_HEAD = 'POBBLE_SPOUT'
# The kind word the game builds an object by ("Type"), by object file. A
# level entry may still give its own Type=...; files not listed are plain
# objects (rock, bars, tubes), which need none.
KINDS = {
    '/Objects/basic_drain.hs': 'spout', '/Objects/mystery_drain.hs': 'spout', '/Objects/pipe_spout.hs': 'spout',
    '/Objects/touch_spout.hs': 'spout', '/Objects/vacuum_drain.hs': 'spout',
    '/Objects/star.hs': 'star', '/Objects/star_poison.hs': 'star', '/Objects/star_halloween.hs': 'star',
    '/Objects/bomb.hs': 'bomb', '/Objects/switch_flip.hs': 'switch', '/Objects/switch_momentary.hs': 'switch',
    '/Objects/collectible.hs': 'collectible', '/Objects/converter.hs': 'fluidconverter',
    '/Objects/converter_dynamic.hs': 'fluidconverter', '/Objects/icicle.hs': 'icyhot', '/Objects/heater.hs': 'icyhot',
    '/Objects/dirty_wall.hs': 'dirtywall', '/Objects/floater_log.hs': 'floater', '/Objects/balloon.hs': 'waterballoon',
    '/Objects/algae_hider.hs': 'algaehider', '/Objects/fan_blower.hs': 'fan', '/Objects/fan_vacuum.hs': 'fan',
    '/Objects/yswitch.hs': 'yswitch', '/Objects/mystery_cave_square.hs': 'mysterycave',
    '/Objects/mystery_cave_particle_spawner.hs': 'mysterycave',
}
LINK_KEY = re.compile(r'^(ConnectedSpout\d*|ConnectedObject\d+|ConnectedConverter|ConnectedYSwitchPort\d+|Parent)$')
PLAIN_INT = re.compile(r'^(0|-?[1-9][0-9]*)$')


class LevelError(Exception):
    pass


class Level:
    def __init__(self, file_name):
        self.file = file_name          # "first_dig" -> /Levels/first_dig
        self.name = 'NULL'
        self.partime = 30.0
        self.scale = 1
        self.tall = False
        self.rows = []                 # palette indices per cell, row-major
        self.objects = []              # (name, file, col, row, [(key, value)])
        self.properties = []           # (key, value)
        self.room = None               # (col, row) of a "Room" element

    @property
    def width(self):
        return len(self.rows[0]) if self.rows else 0

    @property
    def height(self):
        return len(self.rows)

    @property
    def grid_columns(self):
        return min(self.width, CELLS_ACROSS) + 2 * GRID_MARGIN

    @property
    def grid_rows(self):
        return self.height + GRID_EXTRA_ROWS


def parse_level(path):
    base = os.path.splitext(os.path.basename(path))[0]
    level = Level(base)
    section = None
    art = []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip('\n')
            where = '%s:%d' % (path, number)
            if section != 'terrain' and (not line.strip() or line.lstrip().startswith('#')):
                continue
            if line in ('terrain:', 'objects:', 'properties:'):
                section = line[:-1]
                continue
            if section == 'terrain':
                if not line.strip():
                    continue
                art.append((where, line))
            elif section == 'objects':
                level.objects.append(_parse_object(where, line))
            elif section == 'properties':
                key, _, value = line.strip().partition('=')
                level.properties.append((key, value))
            else:
                key, _, value = line.partition(':')
                key, value = key.strip(), value.split('#')[0].strip()
                if key == 'name':
                    level.name = value
                elif key == 'partime':
                    level.partime = float(value)
                elif key == 'scale':
                    level.scale = int(value)
                elif key == 'tall':
                    level.tall = value in ('yes', '1', 'true')
                elif key == 'room':
                    cells = value.split(',')
                    if len(cells) != 2 or not all(PLAIN_INT.match(c) for c in cells):
                        raise LevelError('%s: room "%s" must be col,row without leading zeros' % (where, value))
                    level.room = (int(cells[0]), int(cells[1]))
                else:
                    raise LevelError('%s: unknown header "%s"' % (where, key))
    _build_rows(level, art)
    check_level(level)
    return level


def _parse_object(where, line):
    # A value with blanks is quoted: InitialParticles="water 60".
    try:
        parts = shlex.split(line)
    except ValueError as error:
        raise LevelError('%s: %s' % (where, error))
    if len(parts) < 3:
        raise LevelError('%s: an object needs a name, a file and col,row' % where)
    name, file_name, location = parts[0], parts[1], parts[2]
    cells = location.split(',')
    if len(cells) != 2 or not all(PLAIN_INT.match(c) for c in cells):
        raise LevelError('%s: location "%s" must be col,row without leading zeros' % (where, location))
    props = []
    for token in parts[3:]:
        key, eq, value = token.partition('=')
        if not eq:
            raise LevelError('%s: property "%s" needs Key=Value' % (where, token))
        props.append((key, value))
    return (name, file_name, int(cells[0]), int(cells[1]), props)


def _build_rows(level, art):
    if not art:
        raise LevelError('%s: no terrain' % level.file)
    width = len(art[0][1])
    for where, line in art:
        if len(line) != width:
            raise LevelError('%s: terrain row is %d wide, the first is %d' % (where, len(line), width))
        row = []
        for ch in line:
            if ch not in PALETTE:
                raise LevelError('%s: "%s" is not a palette character' % (where, ch))
            row.extend([PALETTE[ch][0]] * level.scale)
        for _ in range(level.scale):
            level.rows.append(list(row))


def check_level(level):
    """Raises LevelError for anything the game would crop, drop or refuse."""
    problems = []
    if level.width > MAX_WIDTH:
        problems.append('width %d is over %d (its sides are cut off on a 2:3 screen)' % (level.width, MAX_WIDTH))
    if level.height > SCREEN_HEIGHT and not level.tall:
        problems.append('height %d is over %d; say "tall: yes" for a panning level' % (level.height, SCREEN_HEIGHT))
    # Seeds become a particle where x mod 3 == y mod 3.
    counts = {}
    room = []
    for y, row in enumerate(level.rows):
        for x, index in enumerate(row):
            if index in SEED_INDICES and x % 3 == y % 3:
                counts[index] = counts.get(index, 0) + 1
            elif index == 7:
                room.append((x, y))
    for index, count in sorted(counts.items()):
        if count >= PARTICLE_LIMIT:
            problems.append('%d particles of palette colour %d (limit %d)' % (count, index, PARTICLE_LIMIT))
    if room:
        xs = [x for x, _ in room]
        ys = [y for _, y in room]
        area = (max(xs) - min(xs) + 1) * (max(ys) - min(ys) + 1)
        if area != len(room):
            problems.append('room marker cells do not form one rectangle')
        elif len(room) < 2:
            problems.append('the room marker needs at least two cells')
    names = [o[0] for o in level.objects]
    for name in names:
        if len(name) > MAX_NAME:
            problems.append('object name "%s" is longer than %d' % (name, MAX_NAME))
        if names.count(name) > 1:
            problems.append('object name "%s" is used twice' % name)
    if level.room and not (0 <= level.room[0] < level.grid_columns and 0 <= level.room[1] < level.grid_rows):
        problems.append('the room %d,%d lies outside the %dx%d grid' % (level.room + (level.grid_columns, level.grid_rows)))
    targets = set(names) | ({SHOWER_HEAD} if room or level.room else set())
    for name, _, col, row, props in level.objects:
        if not (0 <= col < level.grid_columns and 0 <= row < level.grid_rows):
            problems.append('object "%s" at %d,%d lies outside the %dx%d grid' %
                            (name, col, row, level.grid_columns, level.grid_rows))
        for key, value in props:
            if LINK_KEY.match(key) and value not in targets:
                problems.append('object "%s" links %s to "%s", which the level does not have' % (name, key, value))
    if problems:
        raise LevelError('%s: %s' % (level.file, '; '.join(sorted(set(problems)))))


def write_png(level, path):
    from PIL import Image
    colours = {index: colour for index, colour in PALETTE.values()}
    image = Image.new('RGB', (level.width, level.height))
    image.putdata([colours[i] for row in level.rows for i in row])
    image.save(path, optimize=False, compress_level=9)


def level_xml(level):
    q = saxutils.quoteattr
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<Objects>']
    for name, file_name, col, row, props in level.objects:
        out.append('  <Object name=%s>' % q(name))
        out.append('    <GridLocation value="%d,%d"/>' % (col, row))
        out.append('    <Properties>')
        out.append('      <Property name="Filename" value=%s/>' % q(file_name))
        if file_name in KINDS and not any(key == 'Type' for key, _ in props):
            out.append('      <Property name="Type" value=%s/>' % q(KINDS[file_name]))
        for key, value in props:
            out.append('      <Property name=%s value=%s/>' % (q(key), q(value)))
        out.append('    </Properties>')
        out.append('  </Object>')
    if level.room:
        out.append('  <Room>')
        out.append('    <GridLocation value="%d,%d"/>' % level.room)
        out.append('  </Room>')
    if level.properties:
        out.append('  <Properties>')
        for key, value in level.properties:
            out.append('    <Property name=%s value=%s/>' % (q(key), q(value)))
        out.append('  </Properties>')
    out.append('</Objects>')
    return '\n'.join(out) + '\n'


def build_levels(source_dir, out_dir):
    """Writes every level of source_dir; returns {file: Level}."""
    os.makedirs(out_dir, exist_ok=True)
    levels = {}
    for entry in sorted(os.listdir(source_dir)):
        if not entry.endswith('.lvl'):
            continue
        level = parse_level(os.path.join(source_dir, entry))
        write_png(level, os.path.join(out_dir, level.file + '.png'))
        with open(os.path.join(out_dir, level.file + '.xml'), 'w', encoding='utf-8', newline='\n') as f:
            f.write(level_xml(level))
        levels[level.file] = level
    return levels


def level_numbers(packs_path):
    """[(number, level file)] in the order the player database numbers its
    level rows: the packs' level lists one after another, from 1."""
    import json
    with open(packs_path, encoding='utf-8') as f:
        packs = json.load(f)['packs']
    numbered = []
    for pack in packs:
        for entry in pack['levels']:
            numbered.append((len(numbered) + 1, entry if isinstance(entry, str) else entry['file']))
    return numbered


def level_list_plist(packs_path, levels):
    """The level list the host reads at start: level number (decimal text) ->
    the level's name, as an XML property list."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', '<dict>']
    for number, file in level_numbers(packs_path):
        lines.append('\t<key>%d</key>' % number)
        lines.append('\t<string>%s</string>' % saxutils.escape(levels[file].name))
    lines += ['</dict>', '</plist>', '']
    return '\n'.join(lines)
