#!/usr/bin/python3
"""Writes the main content served by tools/asset-service-stub for the tests:
tests/fixtures/asset-service/main/ (or the folder given) with its
catalog.json and one archive.

The archive replaces the main menu's title picture with a visibly different
one and the bubble loop with a longer, richer one, brings a music track, a
SQL script and files for each kind of deletion its description asks, and a
description that uses every element the installer knows. It is over 1 MiB,
so the game offers it instead of fetching it silently.

Deterministic: running it again changes no byte.
"""

import hashlib
import io
import json
import os
import subprocess
import sys
import tempfile
import zipfile

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
OUT = os.path.join(ROOT, 'tests', 'fixtures', 'asset-service', 'main')

APP = 'qlh-lite-v2'
ASSET = 'HDContent'
ARCHIVE = 'hd_content.zip'
SOX = ['sox', '-R', '-D', '-V1']

DESCRIPTION = """<?xml version="1.0" encoding="UTF-8"?>
<ArchiveDescription>
  <Files>
    <Sounds>
      <Sound path="/Audio/Sfx/bubble_loop.wav" reload="1"/>
    </Sounds>
    <Textures>
      <Texture path="mainmenu_title.png" reload="1"/>
    </Textures>
    <Atlases>
      <Atlas path="/Textures/Languages.imagelist"/>
    </Atlases>
    <StreamedTracks>
      <Track path="/Audio/Music/menu.ogg"/>
    </StreamedTracks>
    <SQLScripts>
      <Script databaseKey="0" path="/Data/hd_content.sql"/>
    </SQLScripts>
  </Files>
  <DeleteFiles>
    <DeleteFile path="/Data/hd_scratch.txt" relative="1"/>
    <DeleteFile path="/Data/hd_current.txt" relative="1" version="3"/>
    <DeleteFile path="/Data/hd_outdated.txt" relative="1" version="3"/>
    <DeleteFile path="/Data/hd_unversioned.txt" relative="1" version="3"/>
  </DeleteFiles>
</ArchiveDescription>
"""

# Run on the player database; running it twice leaves one row.
SCRIPT = """DELETE FROM PlayerData WHERE EventName='HDContentVersion';
INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('HDContentVersion', 1, 'HDContent');
"""


def title_picture():
    """256 x 96, the size of the shipped title: a red banner with white
    stripes and three yellow discs instead of blue lettering on white."""
    image = Image.new('RGBA', (256, 96), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((4, 8, 251, 87), radius=18, fill=(200, 30, 40, 255), outline=(90, 10, 20, 255),
                           width=4)
    for x in range(-80, 256, 28):
        draw.polygon([(x, 84), (x + 12, 84), (x + 72, 12), (x + 60, 12)], fill=(255, 255, 255, 255))
    for cx in (64, 128, 192):
        draw.ellipse((cx - 20, 28, cx + 20, 68), fill=(255, 210, 0, 255), outline=(120, 70, 0, 255), width=3)
    out = io.BytesIO()
    image.save(out, 'PNG', optimize=False, compress_level=9)
    return out.getvalue()


def sound(scratch, name, options, recipe):
    path = os.path.join(scratch, name)
    subprocess.run(SOX + ['-n'] + options + [path] + recipe.split(), check=True)
    with open(path, 'rb') as f:
        return f.read()


def music(scratch):
    raw = os.path.join(scratch, 'menu.wav')
    subprocess.run(SOX + ['-n', '-r', '22050', '-c', '1', '-b', '16', raw] +
                   'synth 3 pluck C5 pluck E5 pluck G5 tremolo 4 40 fade q 0.01 3 0.3 gain -8'.split(), check=True)
    path = os.path.join(scratch, 'menu.ogg')
    subprocess.run(SOX + [raw, '-C', '0', path], check=True)
    with open(path, 'rb') as f:
        return f.read()


def version_file(number):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<Version number="%d"/>\n' % number).encode()


def archive_bytes(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_STORED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.external_attr = 0o644 << 16
            info.create_system = 3
            archive.writestr(info, data)
    return out.getvalue()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    with tempfile.TemporaryDirectory() as scratch:
        # Six seconds of stereo at 44.1 kHz: the archive passes 1 MiB.
        loop = sound(scratch, 'bubble_loop.wav', ['-r', '44100', '-c', '2', '-b', '16'],
                     'synth 6.1 brownnoise lowpass 900 tremolo 3 60 fade q 0.05 6.1 0.05 norm -8')
        track = music(scratch)
    entries = [
        ('archive_desc.xml', DESCRIPTION.encode()),
        ('Content/Textures/mainmenu_title.png', title_picture()),
        ('Content/Audio/Sfx/bubble_loop.wav', loop),
        ('Content/Audio/Music/menu.ogg', track),
        ('Content/Data/hd_content.sql', SCRIPT.encode()),
        ('Content/Data/hd_scratch.txt', b'removed by the description at once\n'),
        ('Content/Data/hd_current.txt', b'kept: its version file says 3\n'),
        ('Content/Data/hd_current.ver', version_file(3)),
        ('Content/Data/hd_outdated.txt', b'removed: its version file says 2\n'),
        ('Content/Data/hd_outdated.ver', version_file(2)),
        ('Content/Data/hd_unversioned.txt', b'removed: it has no version file\n'),
    ]
    archive = archive_bytes(entries)
    catalog = {
        'app': APP,
        'data': [{
            'asset': ASSET,
            'assetVersion': '1',
            'assetType': 'content',
            'assetQuality': 'HQ',
            'language': 'ge',
            'fileName': ARCHIVE,
            'fileSize': len(archive),
            'fileSizeUncompressed': sum(len(data) for _, data in entries),
            'archive': True,
            'extractToSubdirectory': False,
            'sha256': hashlib.sha256(archive).hexdigest(),
        }],
    }
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, ARCHIVE), 'wb') as f:
        f.write(archive)
    with open(os.path.join(out, 'catalog.json'), 'w', encoding='utf-8', newline='\n') as f:
        f.write(json.dumps(catalog, indent=2, sort_keys=True) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
