"""Tests of the content checks: the committed tree passes the lint, each kind
of broken content is caught, and the level builder refuses what the game
would crop, drop or never reach.

    test_content.py CONTENT_DIR
"""

import json
import os
import shutil
import sqlite3
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import code_paths  # noqa: E402
import levels  # noqa: E402
import lint  # noqa: E402
import objects  # noqa: E402
import rigs  # noqa: E402
import texts  # noqa: E402

CONTENT = None


def run_lint(root):
    checker = lint.Lint(root)
    checker.run()
    return checker.problems


def sql(statement):
    def apply(root):
        db = sqlite3.connect(os.path.join(root, 'Data', 'tillow-Lite.db'))
        db.execute(statement)
        db.commit()
        db.close()
    return apply


def write(name, text):
    def apply(root):
        path = os.path.join(root, name.lstrip('/'))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
    return apply


def replace_in(name, old, new):
    def apply(root):
        path = os.path.join(root, name.lstrip('/'))
        with open(path, encoding='utf-8') as f:
            text = f.read()
        assert old in text, old
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text.replace(old, new, 1))
    return apply


GAME_LAYOUT = '<Widgets>%s</Widgets>' % ''.join(
    '<Widget type="WT_LABEL" id="%d"/>' % i
    for i in [0, 1, 6, 7, 8, 10, 11, 15, 16, 17, 18, 30, 40, 41] + list(range(600, 610)))

# (what is broken, how, a word the problem must name)
BROKEN = [
    ('a seed row only updated by code', sql("DELETE FROM PlayerData WHERE EventName='CloudSyncPrompted'"),
     'CloudSyncPrompted'),
    ('the version row', sql("DELETE FROM Settings WHERE Name='DatabaseVersion'"), 'DatabaseVersion'),
    ('a language row that must stay absent', sql("INSERT INTO Settings VALUES ('PreferredLanguage', '0')"),
     'PreferredLanguage'),
    ('a gap in the regular pack IDs', sql("UPDATE LevelPackInfo SET ID=60 WHERE PackName='LP_TWO'"), 'LP_THREE'),
    ('a secret pack with a positive ID', sql(
        "UPDATE LevelPackInfo SET ID=50 WHERE PackName='LP_SECRET'"), 'LP_SECRET'),
    ('SQL in a hub counter', sql(
        "INSERT INTO HubInfo (ID, DuckSQL1) VALUES (90, 'SELECT COUNT(*) FROM LevelInfo')"), 'counter'),
    ('a hub counter off the list', sql("UPDATE HubInfo SET ItemSQL2='STARS_9' WHERE ID=1"), 'counter'),
    ('a dangling link in a level', replace_in('/Levels/first_dig.xml', 'value="POBBLE_SPOUT"', 'value="NOWHERE"'),
     'NOWHERE'),
    ('a leading zero in a grid location', replace_in('/Levels/first_dig.xml', 'value="26,', 'value="026,'),
     'leading zeros'),
    ('a level giving an object file another kind than its default',
     replace_in('/Levels/first_dig.xml', '<Property name="Type" value="spout"/>',
                '<Property name="Type" value="switch"/>'), 'basic_drain.hs'),
    ('an object file whose default kind the levels do not give',
     replace_in('/Objects/rock_plate.hs', '<DefaultProperties>',
                '<DefaultProperties><Property name="Type" value="floater"/>'), 'rock_plate.hs'),
    ('a mystery drain with no mystery side', lambda root: os.remove(os.path.join(root, 'Levels', 'downhill__m.png')),
     'downhill__m.png'),
    ('a layout missing a widget its screen uses', write('/Data/SN_Game.xml', GAME_LAYOUT), 'widget id 5'),
    ('a text key a layout names', write('/Data/SN_Extra.xml', '<Widgets><Widget id="3" text="NO_SUCH_KEY"/></Widgets>'),
     'NO_SUCH_KEY'),
    ('a printf field in a text', replace_in('/Script/VL.txt', 'You found %s!', 'You found %x!'), '%x'),
    ('a key without its French text', replace_in('/Script/VL.txt', '\tReprendre\t', '\t\t'), 'no French text'),
    ('a translation that drops a placeholder', replace_in('/Script/VL.txt', '\tHai trovato %s!\t', '\tTrovato!\t'),
     'Italian text has placeholders'),
    ('placeholders swapped in a translation', replace_in(
        '/Script/VL.txt', '%s\uff1a\u627e\u5230\u4e86 %d', '%d\uff1a\u627e\u5230\u4e86 %s'), 'ChineseSimple'),
    ('a character the language font lacks', replace_in('/Script/VL.txt', '\t\u3064\u3065\u3051\u308b\t',
                                                       '\t\u9b31\t'), 'DFHS-GothicW7-21.fnt: no glyph for U+9B31'),
    ('a sound group the code plays', replace_in('/Audio/sounds.xml', '<Group id="285" loop="true">',
                                                '<Group id="2850" loop="true">'), 'group 285'),
    ('curve keys out of order', replace_in('/Curves/StarScaleCurve.xml', 'position="0.12"', 'position="0.5"'),
     'increasing'),
    ('an atlas image named like its page', replace_in('/Textures/ui_atlas.imagelist',
                                                      'name="ui_atlas_placeholder_0.png"', 'name="ui_atlas_page.png"'),
     'name of the atlas page'),
    ('a glyph image of the wrong size', lambda root: shutil.copyfile(
        os.path.join(root, 'Fonts', 'gear-34.png'), os.path.join(root, 'Fonts', 'globe-34.png')), 'globe-34'),
    ('a show entry without a required attribute', replace_in('/PuppetShows/intro_pack_1_lite.ps',
                                                              '<Duration value=', '<Duration time='), 'Duration'),
    ('overlapping show movements', replace_in('/PuppetShows/intro_pack_1_end.ps',
                                              'startPos="0 0" endPos="260 0" duration="2.5"',
                                              'startPos="0 0" endPos="260 0" duration="-1"'), 'movement'),
    ('a show cue naming no animation', replace_in('/PuppetShows/intro_pack_101_lite.ps', 'name="leave"/>',
                                                  'name="dance"/>'), 'dance'),
    ('a show naming a missing picture', replace_in('/PuppetShows/intro_pack_201_lite.ps', 'Show_201_sky.png',
                                                   'Show_201_night.png'), 'Show_201_night'),
    ('a rig animation a show plays that the rig lacks', replace_in('/PuppetShows/intro_01.ps', 'anim="win_jump"',
                                                                   'anim="moonwalk"'), 'moonwalk'),
    ('a terrain image in the level folder fallback', lambda root: shutil.copyfile(
        os.path.join(root, 'Textures', 'NO_TEX.png'), os.path.join(root, 'Levels', 'NO_TEX.png')), 'NO_TEX'),
    ('a short food tier', sql("DELETE FROM FoodInfo WHERE ID=11"), 'tiers of three'),
    ('a tier whose places have no description', sql(
        "INSERT INTO FoodInfo VALUES (20, 'food_ham', 'food_drumstick', 'FOOD_GROUP_MEAT', 0, 0), "
        "(21, 'food_ham', 'food_drumstick', 'FOOD_GROUP_MEAT', 0, 0), "
        "(22, 'food_ham', 'food_drumstick', 'FOOD_GROUP_MEAT', 0, 0)"), 'FOOD_DESCRIPTION_12'),
    ('a food of another group inside a tier', sql("UPDATE FoodInfo SET GroupName='FOOD_GROUP_FRUIT' WHERE ID=2"),
     'GroupName'),
    ('a food without its outline', lambda root: os.remove(os.path.join(root, 'Textures', 'food_corn_outline.png')),
     'food_corn_outline'),
    ('a bonus level item no shipped level places', replace_in(
        '/Levels/zigzag.xml', 'name="CollectibleID" value="8"', 'name="CollectibleID" value="12"'),
     'collectibles 8'),
    ('a chooser character the code names', lambda root: os.remove(
        os.path.join(root, 'Skeletons', 'tolvek_level.skeleton')), 'Screen_LevelSelect.cpp names it'),
    ('an achievement without its picture', sql("UPDATE Achievements SET Image='ach_none.png' WHERE ID='ACH_OCD'"),
     'ach_none.png'),
]


class ContentLintTest(unittest.TestCase):
    def test_committed_content_passes(self):
        self.assertEqual(run_lint(CONTENT), [])

    def test_each_broken_fixture_is_caught(self):
        for what, breaks, word in BROKEN:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                root = os.path.join(tmp, 'Content')
                shutil.copytree(CONTENT, root)
                breaks(root)
                problems = run_lint(root)
                self.assertTrue(any(word in p for p in problems), '%s not caught: %s' % (what, problems))


class TranslationFilesTest(unittest.TestCase):
    """Each language's file joins the English table by key."""

    def _read(self, french):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, 'strings_French.csv'), 'w', encoding='utf-8') as f:
                f.write(french)
            table = {'HELLO': {'English': 'Hello %s'}, 'BYE': {'English': 'Bye'}, 'URL': {'English': ''}}
            return texts.read_translations(tmp, table), table

    def test_joins_by_key_and_reports_what_is_missing(self):
        languages, table = self._read('TEXT_ID,Text\nHELLO,"Bonjour, %s"\nURL,\n')
        self.assertEqual(languages, ['French'])
        self.assertEqual(table['HELLO']['French'], 'Bonjour, %s')
        self.assertEqual(texts.missing_translations(['English', 'French', 'German'], table),
                         {'French': ['BYE'], 'German': ['HELLO', 'BYE']})

    def test_refuses_files_it_cannot_join(self):
        for what, french in [('a key the English table lacks', 'TEXT_ID,Text\nGONE,Parti\n'),
                             ('a key twice', 'TEXT_ID,Text\nBYE,Salut\nBYE,Adieu\n'),
                             ('a row with two texts', 'TEXT_ID,Text\nBYE,Salut,Adieu\n'),
                             ('the master header', 'TEXT_ID,English,French\nBYE,Bye,Salut\n')]:
            with self.subTest(what), self.assertRaises(texts.TextError):
                self._read(french)

    def test_marked_words_are_unmarked_and_listed_once(self):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, 'strings_Japanese.csv'), 'w', encoding='utf-8') as f:
                f.write('TEXT_ID,Text\nHELLO,{一歩}と{二歩} %s\nBYE,{一歩}\n')
            table = {'HELLO': {'English': 'Hello %s'}, 'BYE': {'English': 'Bye'}, texts.KEPT_WORDS_KEY: {}}
            texts.read_translations(tmp, table)
        self.assertEqual(table['HELLO']['Japanese'], '一歩と二歩 %s')
        self.assertEqual(table['BYE']['Japanese'], '一歩')
        self.assertEqual(table[texts.KEPT_WORDS_KEY]['Japanese'], '一歩 二歩')
        for broken in ['{一歩', '一歩}', '{}', '{one word}']:
            with self.subTest(broken), self.assertRaises(texts.TextError):
                texts.kept_words(broken)

    def test_placeholders_follow_the_english_order_except_in_dates(self):
        self.assertEqual(texts.translation_problems('T', {'English': '%s has %d', 'French': '%s a %d'}), [])
        self.assertEqual(len(texts.translation_problems('T', {'English': '%s has %d', 'French': '%d: %s'})), 1)
        self.assertEqual(len(texts.translation_problems('T', {'English': '%s!', 'French': '%s %s'})), 1)
        self.assertEqual(texts.translation_problems('DO_NOT_OPEN', {'English': '%B %d', 'French': 'le %d %B'}), [])


class LintWarningTest(unittest.TestCase):
    def test_a_star_level_with_fewer_than_three_ducks_is_warned_about(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, 'Content')
            shutil.copytree(CONTENT, root)
            checker = lint.Lint(root)
            checker.run()
            self.assertFalse(any('first_dig' in n for n in checker.notes), checker.notes)
            self.assertFalse(any('hidden_cave.xml' in n for n in checker.notes),
                             'a mystery level gives one star: %s' % checker.notes)
            # A duck made plain (and of no object file, whose kind would differ).
            replace_in('/Levels/first_dig.xml', '<Property name="Filename" value="/Objects/star.hs"/>\n'
                       '      <Property name="Type" value="star"/>', '<Property name="Type" value="plain"/>')(root)
            checker = lint.Lint(root)
            checker.run()
            self.assertTrue(any('/Levels/first_dig.xml' in n and '2 duck(s)' in n for n in checker.notes),
                            checker.notes)
            self.assertEqual(checker.problems, [], 'a warning, not a problem')


def level_with_objects(body):
    def write(root):
        with open(os.path.join(root, 'Levels', 'crowded.xml'), 'w') as f:
            f.write('<?xml version="1.0"?>\n<Objects>%s</Objects>' % body)
    return write


def star(name, *extra):
    props = '<Property name="Type" value="star"/>' + ''.join(
        '<Property name="%s" value="%s"/>' % pair for pair in extra)
    return '<Object name="%s"><GridLocation value="1,1"/><Properties>%s</Properties></Object>' % (name, props)


class LevelLimitsTest(unittest.TestCase):
    def lint_with(self, body):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, 'Content')
            shutil.copytree(CONTENT, root)
            level_with_objects(body)(root)
            checker = lint.Lint(root)
            checker.run()
            return checker.problems, [n for n in checker.notes if 'crowded' in n]

    def test_more_objects_than_the_game_keeps_is_a_problem(self):
        problems, _ = self.lint_with(''.join('<Object name="o%d"/>' % i for i in range(501)))
        self.assertTrue(any('places 501 objects' in p for p in problems), problems)

    def test_more_than_three_ducks_in_a_play_mode_is_noted(self):
        cases = [
            ('four ducks', [star('d%d' % i) for i in range(4)], 4),
            ('three per play mode', [star('n%d' % i, ('PlatinumType', 'normal')) for i in range(3)] +
             [star('p%d' % i, ('PlatinumType', 'platinum')) for i in range(3)], None),
            ('ten baby ducks', [star('b%d' % i, ('StarType', 'baby')) for i in range(10)], None),
            ('a teleport duck with three stops', [star('t%d' % i, ('StarType', 'teleport'), ('TeleportID', '1'))
                                                  for i in range(4)] + [star('d%d' % i) for i in range(2)], None),
        ]
        for what, objects, count in cases:
            with self.subTest(what):
                problems, notes = self.lint_with(''.join(objects))
                self.assertEqual(problems, [])
                if count is None:
                    self.assertEqual(notes, [])
                else:
                    self.assertEqual(len(notes), 1)
                    self.assertIn('places %d ducks' % count, notes[0])


class LevelSourceTest(unittest.TestCase):
    BASE = 'name: LN_T\nscale: 1\nterrain:\n%s\nobjects:\n%s\n'

    def parse(self, art, objects=''):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, 't.lvl')
            with open(path, 'w') as f:
                f.write(self.BASE % (art, objects))
            return levels.parse_level(path)

    def test_refuses_what_the_game_cannot_use(self):
        room = '#' * 10 + '\n' + '##MM######'
        cases = [
            ('too wide', '#' * 81, '', 'width 81'),
            ('too tall', '\n'.join(['#'] * 111), '', 'height 111'),
            ('too many particles', '\n'.join(['w' * 60] * 20), '', 'particles'),
            ('two rooms', '#MM#MM#', '', 'rectangle'),
            ('a one-cell room', '#M#', '', 'two cells'),
            ('a link to nothing', room, 'drain /Objects/basic_drain.hs 1,1 ConnectedSpout0=ELSEWHERE', 'ELSEWHERE'),
            ('a shower link without a room', '####', 'drain /Objects/basic_drain.hs 1,0 ConnectedSpout0=POBBLE_SPOUT',
             'POBBLE_SPOUT'),
            ('a leading zero', room, 'duck /Objects/star.hs 01,1', 'leading zeros'),
            ('a name used twice', room, 'a /Objects/star.hs 1,1\na /Objects/star.hs 2,1', 'twice'),
            ('an unknown colour', '##?#', '', 'palette'),
            # Objects stand in the game's grid: the picture plus 5 columns on
            # each side, plus 16 rows below.
            ('an object right of the grid', '#' * 70, 'duck /Objects/star.hs 80,0', 'outside the 80x17 grid'),
            ('an object below the grid', '#' * 70, 'duck /Objects/star.hs 1,17', 'outside the 80x17 grid'),
            ('an object right of a wide grid', '#' * 80, 'duck /Objects/star.hs 90,0', 'outside the 90x17 grid'),
        ]
        for what, art, objects, word in cases:
            with self.subTest(what):
                with self.assertRaises(levels.LevelError) as caught:
                    self.parse(art, objects)
                self.assertIn(word, str(caught.exception))

    def test_places_objects_in_the_grid_around_the_picture(self):
        # A 70-cell picture fills one screen of the 80-column grid; an
        # 80-cell picture is the widest the narrow screen shows uncut.
        for width, objects in ((70, 'a /Objects/star.hs 0,0\nb /Objects/star.hs 79,16'),
                               (80, 'a /Objects/star.hs 89,16')):
            with self.subTest(width=width):
                level = self.parse('#' * width, objects)
                self.assertEqual((level.grid_columns, level.grid_rows), (width + 10, 17))

    def test_accepts_a_room_link_and_counts_seeds_on_the_diagonal_pattern(self):
        level = self.parse('www\nwww\nwww\n#MM', 'drain /Objects/basic_drain.hs 1,3 ConnectedSpout0=POBBLE_SPOUT')
        self.assertEqual((level.width, level.height), (3, 4))
        self.assertIn('<GridLocation value="1,3"/>', levels.level_xml(level))

    def test_placed_objects_carry_the_kind_the_game_builds_them_by(self):
        # Without a Type the game places a plain object: a drain that links
        # nowhere and a level nobody can win.
        level = self.parse('#MM#', 'drain /Objects/basic_drain.hs 1,0 ConnectedSpout0=POBBLE_SPOUT\n'
                                   'tap /Objects/touch_spout.hs 2,0 Type=switch\n'
                                   'plate /Objects/rock_plate.hs 3,0')
        xml = levels.level_xml(level)
        self.assertIn('<Property name="Type" value="spout"/>', xml.split('"tap"')[0])
        tap = xml.split('"tap"')[1].split('"plate"')[0]
        self.assertEqual(tap.count('name="Type"'), 1)
        self.assertIn('<Property name="Type" value="switch"/>', tap)
        self.assertNotIn('name="Type"', xml.split('"plate"')[1])


# Stands in for the atlas packer: the page is the folder's only frame.
FAKE_PACKER = """import os, shutil, sys
folder, page, imagelist = sys.argv[1:4]
shutil.copy(os.path.join(folder, sorted(os.listdir(folder))[0]), page)
open(imagelist, 'w').close()
"""


class ObjectFramesTest(unittest.TestCase):
    def test_frames_are_stored_bottom_row_first_for_the_y_up_world(self):
        from PIL import Image

        def half(y0, y1, colour):
            return ['rect', 0, y0, 8, y1, {'fill': colour}]
        spec = {'file': '/Objects/marked.hs', 'shapes': [{'rect': [1, 1]}],
                'sprites': [{'file': '/Sprites/marked.sprite', 'gridSize': [1, 1], 'atlas': 'marked',
                             'animations': [{'name': 'test', 'frames': [
                                 {'name': 'marked', 'draw': [half(0, 4, [255, 0, 0]), half(4, 8, [0, 0, 255])]}]}]}]}
        with tempfile.TemporaryDirectory() as tmp:
            source, out = os.path.join(tmp, 'src'), os.path.join(tmp, 'out')
            os.makedirs(source)
            with open(os.path.join(source, 'marked.json'), 'w') as f:
                json.dump(spec, f)
            packer = os.path.join(tmp, 'packer')
            with open(packer, 'w') as f:
                f.write('#!%s\n%s' % (sys.executable, FAKE_PACKER))
            os.chmod(packer, 0o755)
            objects.build_objects(source, out, packer)
            page = Image.open(os.path.join(out, 'Textures', 'marked_page.png')).convert('RGB')
            self.assertEqual(page.size, (8, 8))
            # The description draws red on top: stored last, so a sprite quad
            # under the world camera puts it at the top.
            self.assertEqual(page.getpixel((4, 0)), (0, 0, 255))
            self.assertEqual(page.getpixel((4, 7)), (255, 0, 0))



class RigCurvesTest(unittest.TestCase):
    def test_position_curves_lay_offsets_onto_the_bones_resting_place(self):
        # A track sets a node's place outright: a body resting 28 above the
        # feet must stay there while it sways sideways.
        rig = {'bones': [{'name': 'root', 'children': [{'name': 'body', 'pos': [4, -28]}]}],
               'animations': {'sway': {'tracks': {'body': {'x': [[0, 0], [1, -2]]}}}}}
        _, curves = rigs.animations_xml(rig, '/Curves/t', {'root', 'body'})
        self.assertIn('value="4"', curves['/Curves/t/sway_body_x.xml'])
        self.assertIn('value="2"', curves['/Curves/t/sway_body_x.xml'])
        y = curves['/Curves/t/sway_body_y.xml']
        self.assertIn('value="28"', y)
        self.assertNotIn('value="0"', y)

class CodePathsTest(unittest.TestCase):
    SOURCE = r'''
        // "/Textures/in_a_comment.png" is no path the code gives.
        /* nor "/Sprites/in_a_block.sprite" */
        load("/Skeletons/tolvek_level.skeleton");
        load("Curves/ease_out.xml");
        log("%s: /Data/SN_Hub.xml did not load\\n", path);
        texture("/Textures/" + name + ".png");
        show("/PuppetShows/intro_pack_%d_lite.ps");
        play("/Levels/make_a_wish");
        char quote = '"'; load("/Audio/sounds.xml");
        raw(R"x(/Data/links.csv)x");
    '''

    def test_fixed_paths_are_read_from_literals_only(self):
        self.assertEqual(code_paths.named_paths(self.SOURCE), {
            '/Skeletons/tolvek_level.skeleton', '/Curves/ease_out.xml', '/Data/SN_Hub.xml',
            '/Levels/make_a_wish.png', '/Levels/make_a_wish.xml', '/Audio/sounds.xml', '/Data/links.csv'})


if __name__ == '__main__':
    CONTENT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
