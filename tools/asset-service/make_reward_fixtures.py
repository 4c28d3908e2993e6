#!/usr/bin/env python3
"""Writes the demo and reward fixtures of the host's content tests.

Two folders of tests/fixtures/asset-service/, each as the asset service
stub serves it (a catalog.json naming its app, the files beside it):
  demo/    dovel_demo.zip, the demo file, downloaded as it stands (not unpacked)
  reward/  reward_pack.zip, a reward archive: its update script and text
           table below Reward/Content, where the reward content lives
Each catalog entry carries the file's size and SHA-256, as the asset client
requires of every download. The archives are stored with fixed dates, so
running this again changes no byte.

Usage: make_reward_fixtures.py [OUTPUT_DIR]   (default: tests/fixtures/asset-service)
"""

import hashlib
import io
import json
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, '..', '..', 'tests', 'fixtures', 'asset-service')
# The applications the demo and reward managers ask the service for.
DEMO_APP = 'qlh-dovel-demo-V2'
REWARD_APP = 'qlhl-reward-v1'
FIXED_DATE = (2026, 12, 1, 0, 0, 0)

# The reward level the script opens for a dated window; its level ships with
# the game (tools/levels/packs.json, pack LP_BURSTLY_REWARD).
REWARD_LEVEL = '/Levels/rain_barrel'

UPDATE_SCRIPT = """-- Reward levels of this archive. Every arrival runs the script again, and so
-- does a reset of the player database: each statement can be repeated.
INSERT OR IGNORE INTO LevelPackInfo (ID, PackName, Unlocked, PackType, Hidden, Storyline)
  VALUES (-30, 'LP_BURSTLY_REWARD', 1, 1, 1, 0);
UPDATE LevelInfo SET StartDate = '2026-12-01 00:00:00', EndDate = '2037-01-31 23:59:59'
  WHERE Filename = '%(level)s' AND PackName = 'LP_BURSTLY_REWARD';
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, IgnoreInStarCount, StartDate, EndDate)
  SELECT 9001, 'LN_RAIN_BARREL', '%(level)s', 'LP_BURSTLY_REWARD', 1, 1,
         '2026-12-01 00:00:00', '2037-01-31 23:59:59'
  WHERE NOT EXISTS (SELECT 1 FROM LevelInfo WHERE Filename = '%(level)s');
""" % {'level': REWARD_LEVEL}

TEXTS = [
    ['TEXT_ID', 'English', 'French', 'Italian', 'German', 'Dutch', 'Spanish', 'Japanese', 'Korean',
     'ChineseSimple', 'ChineseTraditional', 'Russian'],
    ['REWARD_LEVEL_READY', 'A reward level is waiting!', 'Un niveau bonus vous attend !',
     'Un livello premio ti aspetta!', 'Ein Belohnungslevel wartet!', 'Er wacht een beloningslevel!',
     '¡Te espera un nivel de recompensa!', 'ごほうびレベルが待っています！', '보상 레벨이 기다리고 있어요!',
     '奖励关卡在等你！', '獎勵關卡在等你！', 'Вас ждёт призовой уровень!'],
]

DEMO_README = """The demo of another game: it is downloaded and kept, never run by this one.
"""


def _zip(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w', zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def _entry(asset, file_name, data, archive):
    return {
        'asset': asset,
        'assetVersion': '1',
        'fileName': file_name,
        'fileSize': len(data),
        'archive': archive,
        'sha256': hashlib.sha256(data).hexdigest(),
    }


def _catalog(app, entries):
    return json.dumps({'app': app, 'data': entries}, indent=1, ensure_ascii=False) + '\n'


def build():
    demo = _zip([('DovelDemo/README.txt', DEMO_README.encode('utf-8'))])
    texts = ''.join('\t'.join(row) + '\t\n' for row in TEXTS).encode('utf-8')
    reward = _zip([
        ('Reward/Content/Data/updateScript.sql', UPDATE_SCRIPT.encode('utf-8')),
        ('Reward/Content/Script/Reward_VL.txt', texts),
    ])
    demo_entry = _entry('Dovel-Demo-Content', 'dovel_demo.zip', demo, False)
    reward_entry = _entry('Reward-Pack-1', 'reward_pack.zip', reward, True)
    return {
        'demo/dovel_demo.zip': demo,
        'demo/catalog.json': _catalog(DEMO_APP, [demo_entry]).encode('utf-8'),
        'reward/reward_pack.zip': reward,
        'reward/catalog.json': _catalog(REWARD_APP, [reward_entry]).encode('utf-8'),
    }


def main(argv):
    out = argv[1] if len(argv) > 1 else DEFAULT_OUT
    for name, data in sorted(build().items()):
        os.makedirs(os.path.dirname(os.path.join(out, name)), exist_ok=True)
        with open(os.path.join(out, name), 'wb') as handle:
            handle.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
