"""Master text table (tools/text/strings.csv) and its translations
(tools/text/strings_<Language>.csv beside it) -> /Script/VL.txt.

The master holds the English texts; each translation file holds one
language's texts as TEXT_ID,Text rows, so new English keys and their
translations can be added in separate changes. A key a translation file
lacks leaves that cell empty; the content lint names it, and
tools/text/missing.py lists every such key per language.

A translation marks a word that a line must never break inside (the game
wraps Japanese, Korean and Chinese between characters) with braces:
"{一歩}". The braces are dropped from the text, and the language's marked
words are listed, space separated, under the key WRAP_WORDS.

VL.txt is tab separated and every cell, the last of a row included, ends with
a tab. Only language columns that hold at least one text are written: an
absent column lets the game fall back instead of showing empty labels.
"""

import csv
import os
import re

LANGUAGES = ['English', 'French', 'Italian', 'German', 'Dutch', 'Spanish', 'Japanese',
             'Korean', 'ChineseSimple', 'ChineseTraditional', 'Russian']
# The game's own formatter fills "%" + one letter; nothing else may follow "%".
TEXT_PLACEHOLDERS = set('dsLN')
# The calendar alert is filled by the date formatter: strftime fields only.
DATE_KEYS = {'DO_NOT_OPEN'}
DATE_FIELDS = set('aAbBdeHImMpSyY')
# Where the marked words of each language are listed.
KEPT_WORDS_KEY = 'WRAP_WORDS'


class TextError(Exception):
    pass


def read_master(path):
    """Returns (languages, {key: {language: text}}) in source order."""
    with open(path, encoding='utf-8', newline='') as f:
        rows = list(csv.reader(f))
    header = rows[0]
    if header[0] != 'TEXT_ID' or header[1:] != LANGUAGES[:len(header) - 1]:
        raise TextError('%s: header must be TEXT_ID then %s' % (path, ', '.join(LANGUAGES)))
    table = {}
    for number, row in enumerate(rows[1:], 2):
        if not row or not row[0]:
            continue
        key = row[0]
        if key in table:
            raise TextError('%s:%d: key %s appears twice' % (path, number, key))
        if len(row) > len(header):
            raise TextError('%s:%d: more cells than languages' % (path, number))
        table[key] = {header[i]: row[i] for i in range(1, len(row))}
    return header[1:], table


def translation_path(folder, language):
    return os.path.join(folder, 'strings_%s.csv' % language)


def kept_words(text):
    """(text without the braces, [the words it marks])."""
    words = re.findall(r'\{([^{}]*)\}', text)
    if any(not word or ' ' in word for word in words):
        raise TextError('a marked word must be one word: %s' % text)
    stripped = re.sub(r'\{([^{}]*)\}', r'\1', text)
    if '{' in stripped or '}' in stripped:
        raise TextError('unbalanced word marks: %s' % text)
    return stripped, words


def read_translations(folder, table):
    """Joins every strings_<Language>.csv of the folder into the table and
    returns the languages that have a file."""
    found = []
    for language in LANGUAGES[1:]:
        path = translation_path(folder, language)
        if not os.path.isfile(path):
            continue
        found.append(language)
        with open(path, encoding='utf-8', newline='') as f:
            rows = list(csv.reader(f))
        if not rows or rows[0] != ['TEXT_ID', 'Text']:
            raise TextError('%s: header must be TEXT_ID,Text' % path)
        seen = set()
        kept = []
        for number, row in enumerate(rows[1:], 2):
            if not row or not row[0]:
                continue
            key = row[0]
            if len(row) != 2:
                raise TextError('%s:%d: a row holds a key and one text' % (path, number))
            if key in seen:
                raise TextError('%s:%d: key %s appears twice' % (path, number, key))
            if key not in table:
                raise TextError('%s:%d: key %s is not in the English table' % (path, number, key))
            seen.add(key)
            try:
                text, words = kept_words(row[1])
            except TextError as error:
                raise TextError('%s:%d: %s' % (path, number, error))
            table[key][language] = text
            for word in words:
                if word not in kept:
                    kept.append(word)
        if kept:
            if KEPT_WORDS_KEY not in table:
                raise TextError('%s: words are marked but the English table has no %s row' % (path, KEPT_WORDS_KEY))
            table[KEPT_WORDS_KEY][language] = ' '.join(kept)
    return found


def missing_translations(languages, table):
    """{language: [keys]} of the keys with an English text and none in the language."""
    missing = {}
    for language in languages:
        if language == 'English':
            continue
        keys = [key for key, texts in table.items() if texts.get('English') and not texts.get(language)]
        if keys:
            missing[language] = keys
    return missing


def placeholders(key, text):
    """The placeholders of a text in the order the formatter fills them; the
    date formatter fills by field, so a date text's order is free."""
    found = re.findall(r'%.?', text)
    return sorted(found) if key in DATE_KEYS else found


def translation_problems(key, texts):
    """Translations whose placeholders differ from the English text's."""
    english = placeholders(key, texts.get('English', ''))
    return ['%s: the %s text has placeholders %s, the English %s' %
            (key, language, ' '.join(placeholders(key, text)) or 'none', ' '.join(english) or 'none')
            for language, text in texts.items()
            if language != 'English' and text and placeholders(key, text) != english]


def placeholder_problems(key, text):
    allowed = DATE_FIELDS if key in DATE_KEYS else TEXT_PLACEHOLDERS
    problems = []
    for match in re.finditer(r'%(.?)', text):
        if match.group(1) not in allowed:
            problems.append('%s: "%%%s" is not an allowed placeholder' % (key, match.group(1)))
    if '\t' in text:
        problems.append('%s: a text may not hold a tab' % key)
    return problems


def write_vl(languages, table, out_path):
    used = [lang for lang in languages if any(texts.get(lang) for texts in table.values())]
    problems = []
    for key, texts in table.items():
        for lang in used:
            problems += placeholder_problems(key, texts.get(lang, ''))
        problems += translation_problems(key, texts)
    if problems:
        raise TextError('\n'.join(problems))
    lines = ['TEXT_ID\t' + ''.join(lang + '\t' for lang in used)]
    for key, texts in table.items():
        lines.append(key + '\t' + ''.join(texts.get(lang, '') + '\t' for lang in used))
    with open(out_path, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')
    return used
