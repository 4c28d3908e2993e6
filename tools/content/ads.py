"""The ad-unit file and the parental gate's number words, from tools/config.

ad_units.csv: one row per ad unit (list "banners" or "interstitials", the
name the host asks for, the phone and tablet identifiers, optional default
keywords). number_words.csv: one row per language code as the ad facade
stores it, the words for the digits 0 to 9."""

import csv
import json
from xml.sax.saxutils import escape

LISTS = ('banners', 'interstitials')


def ads_plist(source):
    with open(source, newline='', encoding='utf-8') as f:
        rows = list(csv.DictReader(f))
    for row in rows:
        if row['list'] not in LISTS or not row['name'] or not row['iphone'] or not row['ipad']:
            raise ValueError('%s: ad unit %r is incomplete' % (source, row.get('name')))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', '<dict>',
             '\t<key>ad_mediation</key>', '\t<dict>']
    for name in LISTS:
        lines += ['\t\t<key>%s</key>' % name, '\t\t<array>']
        for row in rows:
            if row['list'] != name:
                continue
            lines += ['\t\t\t<dict>', '\t\t\t\t<key>name</key>', '\t\t\t\t<string>%s</string>' % escape(row['name'])]
            if row['keywords']:
                lines += ['\t\t\t\t<key>keywords</key>', '\t\t\t\t<string>%s</string>' % escape(row['keywords'])]
            lines += ['\t\t\t\t<key>ad_id</key>', '\t\t\t\t<dict>',
                      '\t\t\t\t\t<key>iphone</key>', '\t\t\t\t\t<string>%s</string>' % escape(row['iphone']),
                      '\t\t\t\t\t<key>ipad</key>', '\t\t\t\t\t<string>%s</string>' % escape(row['ipad']),
                      '\t\t\t\t</dict>', '\t\t\t</dict>']
        lines.append('\t\t</array>')
    lines += ['\t</dict>', '</dict>', '</plist>', '']
    return '\n'.join(lines)


def number_translations(source):
    with open(source, newline='', encoding='utf-8') as f:
        rows = list(csv.DictReader(f))
    words = {}
    for row in rows:
        digits = {str(d): row[str(d)] for d in range(10)}
        if not all(digits.values()):
            raise ValueError('%s: %s lacks a word' % (source, row['language']))
        words[row['language']] = digits
    if 'en' not in words:
        raise ValueError('%s: the English words are the fallback and must be there' % source)
    return json.dumps(words, ensure_ascii=False, indent=1, sort_keys=True) + '\n'
