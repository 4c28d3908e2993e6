"""Every content file the code names by a fixed path must ship.

The game's and the engine's sources are read for string literals naming a file
under one of the content folders ("/Skeletons/tolvek_level.skeleton",
"Curves/ease_out.xml"); each must exist in the content tree. Literals that are
only the start of a name ("/Textures/" + name, "%d" fields) are not fixed
paths and are left to the checks of what fills them in.
"""

import os
import re

FOLDERS = ('Animations', 'Audio', 'Curves', 'Data', 'Fonts', 'Levels', 'Objects', 'PuppetShows', 'Script',
           'Skeletons', 'Sprites', 'Textures')
SOURCE_EXTENSIONS = ('.cpp', '.h')
# A path inside a literal: a content folder at the literal's start or after a
# character that cannot belong to a longer path, then a name with an
# extension. Names holding printf fields or placeholders are not fixed.
PATH = re.compile(r'(?:^|(?<=[\s(\'"=:]))/?((?:%s)/[A-Za-z0-9_./-]*\.[A-Za-z0-9]+)(?![A-Za-z0-9_%%<*])'
                  % '|'.join(FOLDERS))
LEVEL = re.compile(r'^/Levels/[A-Za-z0-9_]+$')
# String literals, comments and character literals, in one pass so that a
# quote inside a comment or a comment marker inside a literal is read right.
TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|\'(?:\\.|[^\'\\\n])*\'|"((?:\\.|[^"\\\n])*)"', re.S)
RAW = re.compile(r'R"([^(\s]*)\((.*?)\)\1"', re.S)

# Names the code gives that are, on purpose, no file of the tree.
NOT_READ = {
    # Platform-tagged twins of the missing-picture texture: names the developer
    # folder refuses to serve, never asked of the content tree.
    '/Textures/NO_TEX-HD.png': 'never served from a developer folder',
    '/Textures/NO_TEX-Tab.png': 'never served from a developer folder',
    # The game transition drops this atlas if someone loaded it; nothing does.
    '/Textures/particles.imagelist': 'only unloaded',
}


def literals(text):
    """The contents of the string literals of one C++ source, comments skipped."""
    found = [m.group(2) for m in RAW.finditer(text)]
    text = RAW.sub('""', text)
    found += [m.group(1) for m in TOKENS.finditer(text) if m.group(1) is not None]
    return found


def named_paths(text):
    """The content paths the literals of one source name, as "/Folder/name.ext";
    a level named alone ("/Levels/make_a_wish") stands for its picture and its
    level file."""
    paths = set()
    for literal in literals(text):
        if LEVEL.match(literal):
            paths.update(literal + ext for ext in ('.png', '.xml'))
        for match in PATH.finditer(literal):
            paths.add('/' + match.group(1))
    return paths


def sources(roots):
    for root in roots:
        for folder, _, files in os.walk(root):
            for entry in sorted(files):
                if entry.endswith(SOURCE_EXTENSIONS):
                    yield os.path.join(folder, entry)


def check_code_paths(lint, roots):
    """Fails every fixed path of the sources under `roots` that the tree lacks,
    naming the first source that gives it."""
    given = {}
    for source in sources(roots):
        with open(source, encoding='utf-8', errors='replace') as f:
            for path in named_paths(f.read()):
                given.setdefault(path, source)
    for path in sorted(given):
        if path not in NOT_READ and not lint.exists(path):
            lint.fail(path, 'missing; %s names it' % os.path.relpath(given[path], os.path.dirname(roots[0])))
