"""Level object files (/Objects/*.hs) with their sprites and the atlases of
their frames, from the descriptions in tools/objects/*.json.

Description format (one JSON object per file; sizes in object units, colours
as [r, g, b] or [r, g, b, a]):

  "file":       the object file, "/Objects/<name>.hs". A description
                without one makes its sprite files only (pictures other
                code draws, such as the editor palette's icons).
  "shapes":     collision polygons, in shape-index order. Each entry is one of
                {"polygon": [[x, y], ...]}
                {"rect": [w, h], "centre": [x, y]}            (centre optional)
                {"circle": r, "centre": [x, y], "points": n}  (an n-gon, default 16)
  "sprites":    in list order (foreground and background keep their own
                numbering, as the object reader counts them). Each entry:
                  "file" (sprite file), "pos", "angle" (degrees), "gridSize",
                  optional "isBackground", "visible" (booleans),
                  "sizeRefAnim" (default "test"),
                  "atlas" (packed atlas the frames go into, default "objects"),
                  "frameScale" (pixels per object unit, default 8),
                  "animations": [{"name", "fps", "playbackMode" ("once",
                    "loop", ...), "loop" (loopCount, default -1 for "loop"
                    and 0 otherwise), "frames": [frame, ...]}].
                A frame is {"name": unique frame name, "size": [w, h] pixels
                (default gridSize x frameScale), "draw": [primitive, ...]}; a
                primitive is a list whose first word names a Canvas call:
                  ["rect", x0, y0, x1, y1, {fill, outline, width, radius}]
                  ["ellipse", x0, y0, x1, y1, {fill, outline, width}]
                  ["line", [[x, y], ...], {fill, width}]
                  ["polygon", [[x, y], ...], {fill, outline}]
                  ["text", x, y, "text", size, {fill, stroke, stroke_fill}]
                in frame pixels, y downwards (the picture as it should look;
                the frames are stored upside down for the y-up world camera,
                see upright_for_world).
  "spritesOf":  instead of "sprites": the object file of another description
                whose sprite list this object shows as well.
  "properties": [[key, value], ...] default properties, written in this order.
  "extraXml":   raw XML lines written inside the root after DefaultProperties,
                for elements a kind reads itself (links, sprite roles ...).

The older single-slab form ("sprite", "frame", "size", "frameScale", "fill",
"edge") still works: it becomes one rectangle shape and one sprite drawn as a
stone slab in the "level_objects" atlas.

Every atlas named by a description is packed from exactly the frames that
name it; build.py's placeholder step leaves those atlases alone.
"""

import json
import math
import os
import subprocess
import tempfile
import xml.sax.saxutils as saxutils

from PIL import Image

from draw import Canvas, save_png

LEGACY_ATLAS = 'level_objects'
DEFAULT_ATLAS = 'objects'
q = saxutils.quoteattr


def _colour(value):
    if value is None:
        return None
    value = tuple(value)
    return value if len(value) == 4 else value + (255,)


def _slab_frame(spec):
    w = int(spec['size'][0] * spec['frameScale'])
    h = int(spec['size'][1] * spec['frameScale'])
    fill, edge = list(spec['fill']), list(spec['edge'])
    draw = [['rect', 0, 0, w, h, {'fill': fill, 'outline': edge, 'width': 2, 'radius': min(w, h) / 4}]]
    # A few chips so the slab reads as stone, placed by fixed numbers.
    for k in range(1, 4):
        x = w * k / 4
        draw.append(['line', [[x - 3, h * 0.35], [x + 2, h * 0.6]], {'fill': edge + [200], 'width': 1}])
    return {'name': spec['frame'], 'size': [w, h], 'draw': draw}


def normalise(spec):
    """The description in the general form (the slab form converted)."""
    if 'frame' not in spec or 'file' not in spec:
        return spec
    hx, hy = spec['size'][0] / 2.0, spec['size'][1] / 2.0
    return {
        'file': spec['file'],
        'shapes': [{'polygon': [[-hx, -hy], [hx, -hy], [hx, hy], [-hx, hy]]}],
        'sprites': [{'file': spec['sprite'], 'pos': [0, 0], 'angle': 0, 'gridSize': spec['size'],
                     'atlas': LEGACY_ATLAS, 'animations': [
                         {'name': 'test', 'fps': 1, 'playbackMode': 'once', 'loop': 0,
                          'frames': [_slab_frame(spec)]}]}],
        'properties': spec.get('properties', []),
    }


def shape_points(shape):
    if 'polygon' in shape:
        return [tuple(p) for p in shape['polygon']]
    cx, cy = shape.get('centre', [0, 0])
    if 'rect' in shape:
        hx, hy = shape['rect'][0] / 2.0, shape['rect'][1] / 2.0
        return [(cx - hx, cy - hy), (cx + hx, cy - hy), (cx + hx, cy + hy), (cx - hx, cy + hy)]
    if 'circle' in shape:
        n = shape.get('points', 16)
        r = shape['circle']
        return [(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n)) for k in range(n)]
    raise ValueError('shape without polygon, rect or circle: %r' % shape)


def draw_frame(frame, default_size):
    w, h = [int(v) for v in frame.get('size', default_size)]
    c = Canvas(w, h)
    for primitive in frame.get('draw', []):
        word, args = primitive[0], list(primitive[1:])
        style = args.pop() if args and isinstance(args[-1], dict) else {}
        style = {k: (_colour(v) if k in ('fill', 'outline', 'stroke_fill') else v) for k, v in style.items()}
        if word in ('rect', 'ellipse'):
            getattr(c, word)(*args, **style)
        elif word in ('line', 'polygon'):
            getattr(c, word)([tuple(p) for p in args[0]], **style)
        elif word == 'text':
            x, y, text, size = args
            c.text(x, y, text, size, style.pop('fill', (255, 255, 255, 255)), **style)
        else:
            raise ValueError('unknown drawing primitive %r' % word)
    return c.result()


def upright_for_world(image):
    """Level objects are drawn under the world camera, whose y grows upwards,
    while an atlas image's first row lies at the smallest texture coordinate,
    which a sprite quad puts at its local bottom. Storing the frame bottom row
    first makes the top the descriptions drew come out on top in a level."""
    return image.transpose(Image.FLIP_TOP_BOTTOM)


def _fmt(v):
    return '%g' % v


def sprite_xml(sprite):
    atlas = sprite.get('atlas', DEFAULT_ATLAS)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Sprite>']
    for anim in sprite['animations']:
        mode = anim.get('playbackMode', 'once')
        loop = anim.get('loop', -1 if mode == 'loop' else 0)
        lines.append('  <Animation name=%s playbackMode=%s fps=%s loopCount="%d" textureBasePath=%s atlas=%s>' % (
            q(anim['name']), q(mode), q(_fmt(anim.get('fps', 1))), loop, q('/Textures/%s/' % atlas),
            q('/Textures/%s.imagelist' % atlas)))
        for frame in anim['frames']:
            lines.append('    <Frame name=%s/>' % q(frame['name'] + '.png'))
        lines.append('  </Animation>')
    lines.append('</Sprite>')
    return '\n'.join(lines) + '\n'


def object_xml(spec):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<InteractiveObject>', '  <Shapes>']
    for shape in spec.get('shapes', []):
        lines.append('    <Shape>')
        lines += ['      <Point pos="%s %s"/>' % (_fmt(round(x, 4)), _fmt(round(y, 4))) for x, y in shape_points(shape)]
        lines.append('    </Shape>')
    lines.append('  </Shapes>')
    if spec.get('sprites'):
        lines.append('  <Sprites>')
        for sprite in spec['sprites']:
            attrs = 'filename=%s pos="%s %s" angle=%s gridSize="%s %s"' % (
                q(sprite['file']), _fmt(sprite.get('pos', [0, 0])[0]), _fmt(sprite.get('pos', [0, 0])[1]),
                q(_fmt(sprite.get('angle', 0))), _fmt(sprite['gridSize'][0]), _fmt(sprite['gridSize'][1]))
            if 'sizeRefAnim' in sprite:
                attrs += ' sizeRefAnim=%s' % q(sprite['sizeRefAnim'])
            if sprite.get('isBackground'):
                attrs += ' isBackground="true"'
            if 'visible' in sprite:
                attrs += ' visible=%s' % q('true' if sprite['visible'] else 'false')
            lines.append('    <Sprite %s/>' % attrs)
        lines.append('  </Sprites>')
    lines.append('  <DefaultProperties>')
    for key, value in spec.get('properties', []):
        lines.append('    <Property name=%s value=%s/>' % (q(key), q(value)))
    lines.append('  </DefaultProperties>')
    extra = spec.get('extraXml')
    if extra:
        lines += ['  ' + line for line in (extra if isinstance(extra, list) else extra.splitlines())]
    lines.append('</InteractiveObject>')
    return '\n'.join(lines) + '\n'


def write(out, name, text):
    path = os.path.join(out, name.lstrip('/'))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def load_specs(source):
    specs = []
    if not os.path.isdir(source):
        return specs
    for entry in sorted(os.listdir(source)):
        if entry.endswith('.json'):
            with open(os.path.join(source, entry), encoding='utf-8') as f:
                specs.append(normalise(json.load(f)))
    by_file = {spec['file']: spec for spec in specs if 'file' in spec}
    for spec in specs:
        if 'spritesOf' in spec:
            spec['sprites'] = by_file[spec['spritesOf']]['sprites']
    return specs


def atlases_used(source):
    """The atlases the descriptions fill with real frames."""
    return sorted({sprite.get('atlas', DEFAULT_ATLAS) for spec in load_specs(source)
                   for sprite in spec.get('sprites', [])})


def build_objects(source, out, packer):
    specs = load_specs(source)
    if not specs:
        return
    textures = os.path.join(out, 'Textures')
    os.makedirs(textures, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        atlases = set()
        written = {}
        for spec in specs:
            for sprite in spec.get('sprites', []):
                atlas = sprite.get('atlas', DEFAULT_ATLAS)
                scale = sprite.get('frameScale', 8)
                default_size = [sprite['gridSize'][0] * scale, sprite['gridSize'][1] * scale]
                folder = os.path.join(tmp, atlas)
                os.makedirs(folder, exist_ok=True)
                atlases.add(atlas)
                for anim in sprite['animations']:
                    for frame in anim['frames']:
                        key = (atlas, frame['name'])
                        # Sprites may share frames by name; the first drawing wins.
                        if key in written:
                            continue
                        written[key] = True
                        save_png(upright_for_world(draw_frame(frame, default_size)),
                                 os.path.join(folder, frame['name'] + '.png'))
        for atlas in sorted(atlases):
            subprocess.run([packer, os.path.join(tmp, atlas), os.path.join(textures, atlas + '_page.png'),
                            os.path.join(textures, atlas + '.imagelist'), '/Textures/%s_page.png' % atlas,
                            '/Textures/%s/' % atlas], check=True, stdout=subprocess.DEVNULL)
    for spec in specs:
        for sprite in spec.get('sprites', []):
            write(out, sprite['file'], sprite_xml(sprite))
        if 'file' in spec:
            write(out, spec['file'], object_xml(spec))
