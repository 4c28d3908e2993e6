"""Level object files (/Objects/*.hs) with their sprites and one atlas of
their frames, from the descriptions in tools/objects/*.json.

A description gives the object's box in object units (the object's polygon
and the size its one foreground sprite covers), the frame's colours and the
default properties. The sprite's animation is "test", the name the object
reader sizes sprites by.
"""

import json
import os
import subprocess
import tempfile
import xml.sax.saxutils as saxutils

from draw import Canvas, save_png

ATLAS = 'level_objects'
q = saxutils.quoteattr


def draw_frame(spec):
    w = int(spec['size'][0] * spec['frameScale'])
    h = int(spec['size'][1] * spec['frameScale'])
    c = Canvas(w, h)
    c.rect(0, 0, w, h, fill=tuple(spec['fill']) + (255,), outline=tuple(spec['edge']) + (255,), width=2,
           radius=min(w, h) / 4)
    # A few chips so the slab reads as stone, placed by fixed numbers.
    for k in range(1, 4):
        x = w * k / 4
        c.line([(x - 3, h * 0.35), (x + 2, h * 0.6)], fill=tuple(spec['edge']) + (200,), width=1)
    return c.result()


def sprite_xml(spec):
    return '\n'.join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<Sprite>',
        '  <Animation name="test" playbackMode="once" fps="1" loopCount="0" textureBasePath=%s atlas=%s>' % (
            q('/Textures/%s/' % ATLAS), q('/Textures/%s.imagelist' % ATLAS)),
        '    <Frame name=%s/>' % q(spec['frame'] + '.png'),
        '  </Animation>',
        '</Sprite>']) + '\n'


def object_xml(spec):
    hx, hy = spec['size'][0] / 2.0, spec['size'][1] / 2.0
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<InteractiveObject>', '  <Shapes>', '    <Shape>']
    for x, y in ((-hx, -hy), (hx, -hy), (hx, hy), (-hx, hy)):
        lines.append('      <Point pos="%g %g"/>' % (x, y))
    lines += ['    </Shape>', '  </Shapes>', '  <Sprites>',
              '    <Sprite filename=%s pos="0 0" angle="0" gridSize="%g %g"/>' % (
                  q(spec['sprite']), spec['size'][0], spec['size'][1]),
              '  </Sprites>', '  <DefaultProperties>']
    for key, value in spec['properties']:
        lines.append('    <Property name=%s value=%s/>' % (q(key), q(value)))
    lines += ['  </DefaultProperties>', '</InteractiveObject>']
    return '\n'.join(lines) + '\n'


def write(out, name, text):
    path = os.path.join(out, name.lstrip('/'))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def build_objects(source, out, packer):
    specs = []
    for entry in sorted(os.listdir(source)):
        if entry.endswith('.json'):
            with open(os.path.join(source, entry), encoding='utf-8') as f:
                specs.append(json.load(f))
    if not specs:
        return
    textures = os.path.join(out, 'Textures')
    os.makedirs(textures, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for spec in specs:
            save_png(draw_frame(spec), os.path.join(tmp, spec['frame'] + '.png'))
        subprocess.run([packer, tmp, os.path.join(textures, ATLAS + '_page.png'),
                        os.path.join(textures, ATLAS + '.imagelist'), '/Textures/%s_page.png' % ATLAS,
                        '/Textures/%s/' % ATLAS], check=True, stdout=subprocess.DEVNULL)
    for spec in specs:
        write(out, spec['sprite'], sprite_xml(spec))
        write(out, spec['file'], object_xml(spec))
