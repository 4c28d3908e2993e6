"""Seed player database: schema + hand-written seed rows + pack and level rows
generated from the level list, built with the sqlite3 command-line tool."""

import json
import os
import subprocess


def sql_text(value):
    return "'" + str(value).replace("'", "''") + "'"


def pack_rows(packs_path, levels):
    """SQL for LevelPackInfo and LevelInfo. Level rows are inserted in ID order
    (ID = rowid): some of the game's queries read rows without ORDER BY."""
    with open(packs_path, encoding='utf-8') as f:
        packs = json.load(f)['packs']
    out = ['-- Generated from the level list; do not edit.', 'BEGIN;']
    level_id = 1
    listed = {}
    for pack in packs:
        # An entry marked "more" adds levels to a pack listed before it.
        first = listed.get(pack['name'], 0)
        if pack.get('more') and pack['name'] not in listed:
            raise ValueError('%s: more levels for a pack not listed before' % pack['name'])
        listed[pack['name']] = first + len(pack['levels'])
        if not pack.get('more'):
            out.append(
                'INSERT INTO LevelPackInfo (ID, PackName, Unlocked, HasPlayed, StarsRequired, TileTexture, '
                'LightingColor, CurtainTexture, LockColor, HasAlerted, PackType, Hidden, PackIcon, StartDate, '
                'EndDate, Storyline, DuckTextureSuffix, FB_AlbumName, DisplayPackName, GrayType) VALUES '
                '(%d, %s, %d, 0, %d, %s, %s, %s, %s, 0, %d, %d, %s, NULL, NULL, %d, %s, %s, %s, 0);' % (
                    pack['id'], sql_text(pack['name']), pack['unlocked'], pack['starsRequired'],
                    sql_text(pack['tileTexture']), sql_text(pack['lightingColor']),
                    sql_text(pack['curtainTexture']), sql_text(pack['lockColor']), pack['packType'],
                    pack.get('hidden', 0), sql_text(pack['packIcon']), pack['storyline'],
                    sql_text(pack.get('duckTextureSuffix', '')), sql_text(pack['albumName']),
                    sql_text(pack.get('displayName', ''))))
        for index, entry in enumerate(pack['levels'], first):
            if isinstance(entry, str):
                entry = {'file': entry}
            level = levels[entry['file']]
            # A dated level (StartDate/EndDate, local wall-clock time) is only
            # offered inside its window.
            dates = [sql_text(entry[key]) if entry.get(key) else 'NULL' for key in ('startDate', 'endDate')]
            out.append(
                'INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars, Unlocked, TimesPlayed, '
                'TimesFinished, ParTime, BestScore, CollectibleFound, PlayTime, TimesRetried, '
                'IgnoreInStarCount, Type, StartDate, EndDate, Available, IsBonus) VALUES '
                '(%d, %s, %s, %s, 0, %d, 0, 0, %s, 0, -1, 0, 0, 0, 0, %s, %s, 1, 0);' % (
                    level_id, sql_text(level.name), sql_text('/Levels/' + entry['file']),
                    sql_text(pack['name']), 1 if index == 0 else 0, repr(float(level.partime)), dates[0], dates[1]))
            level_id += 1
    out.append('COMMIT;')
    return '\n'.join(out) + '\n', packs


def build_database(db_dir, schema, seed, generated_sql, out_path):
    """Runs the three scripts into a fresh file with the sqlite3 CLI."""
    if os.path.exists(out_path):
        os.remove(out_path)
    script = '.bail on\n.read %s\n.read %s\n.read %s\nVACUUM;\n' % (schema, seed, generated_sql)
    subprocess.run(['sqlite3', out_path], input=script.encode(), check=True)
