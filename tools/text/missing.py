"""Lists the keys of the English table (strings.csv) that a translation file
(strings_<Language>.csv) has no text for, per language, as rows ready to be
translated and added to that file.

    python3 tools/text/missing.py [LANGUAGE...]

Texts whose placeholders differ from the English are listed too. Exits 1
when a key is missing or a placeholder differs, 0 when every language is
complete.
"""

import csv
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'content'))

import texts  # noqa: E402


def main(argv):
    wanted = argv[1:] or texts.LANGUAGES[1:]
    unknown = [language for language in wanted if language not in texts.LANGUAGES[1:]]
    if unknown:
        print('unknown language %s; languages: %s' % (', '.join(unknown), ', '.join(texts.LANGUAGES[1:])))
        return 2
    _, table = texts.read_master(os.path.join(HERE, 'strings.csv'))
    texts.read_translations(HERE, table)
    missing = texts.missing_translations(wanted, table)
    out = csv.writer(sys.stdout, lineterminator='\n')
    for language in wanted:
        keys = missing.get(language, [])
        if not keys:
            continue
        print('%s: %d key(s) missing in %s (English text shown):' %
              (language, len(keys), os.path.relpath(texts.translation_path(HERE, language))))
        for key in keys:
            out.writerow([key, table[key]['English']])
    problems = [p for key, by_language in table.items() for p in texts.translation_problems(key, by_language)]
    for problem in problems:
        print('placeholders: ' + problem)
    return 1 if missing or problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
