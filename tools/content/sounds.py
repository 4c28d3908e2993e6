"""Sound effects from sox recipes, music from a small step sequencer, and the
sound list "/Audio/sounds.xml" from the group table below.

Effect groups and music groups are separate id spaces. Several groups share
one WAV for now; a group whose code indexes sound k lists at least k + 1
sounds, and every group the code pauses and resumes is flagged as a loop.
"""

import math
import os
import struct
import subprocess
import wave

# sox: repeatable noise (-R), no dither (-D), quiet.
SOX = ['sox', '-R', '-D', '-V1']
EFFECT_FORMAT = ['-r', '22050', '-c', '1', '-b', '16']

# name -> sox effect chain after "-n <format> <file>".
EFFECTS = {
    'click': 'synth 0.05 sine 1400 fade q 0.002 0.05 0.03 gain -6',
    'click_up': 'synth 0.05 sine 1000 fade q 0.002 0.05 0.03 gain -8',
    'tick': 'synth 0.03 square 2200 fade q 0.001 0.03 0.02 gain -14',
    'chime': 'synth 0.25 pluck E6 fade q 0.002 0.25 0.2 gain -4',
    'chime_low': 'synth 0.3 pluck A5 fade q 0.002 0.3 0.25 gain -4',
    'buzz_0': 'synth 0.2 sawtooth 160 lowpass 900 fade q 0.005 0.2 0.1 gain -10',
    'buzz_1': 'synth 0.25 sawtooth 120 lowpass 700 fade q 0.005 0.25 0.1 gain -10',
    'buzz_2': 'synth 0.2 square 140 lowpass 600 fade q 0.005 0.2 0.1 gain -14',
    'buzz_3': 'synth 0.35 sawtooth 95 lowpass 500 fade q 0.005 0.35 0.2 gain -10',
    'gulp': 'synth 0.15 sine 300-120 fade q 0.005 0.15 0.08 gain -4',
    'splash': 'synth 0.35 pinknoise bandpass 1200 600 fade t 0.02 0.35 0.3 norm -6',
    'plop': 'synth 0.08 sine 700-250 fade q 0.002 0.08 0.05 gain -6',
    'dig': 'synth 0.15 brownnoise lowpass 900 fade q 0.005 0.15 0.12 gain -3',
    'pop_small': 'synth 0.06 pinknoise highpass 2000 fade q 0.001 0.06 0.05 norm -6',
    'pop_medium': 'synth 0.09 pinknoise bandpass 1200 800 fade q 0.001 0.09 0.07 norm -5',
    'pop_large': 'synth 0.14 brownnoise lowpass 1200 fade q 0.001 0.14 0.1 norm -4',
    'swoosh': 'synth 0.4 pinknoise bandpass 900 700 fade h 0.15 0.4 0.2 norm -8',
    'boom': 'synth 0.5 brownnoise lowpass 400 fade q 0.002 0.5 0.45 norm -3',
    'fuse': 'synth 0.4 whitenoise highpass 3000 tremolo 30 80 fade q 0.01 0.4 0.05 norm -12',
    'thud': 'synth 0.12 sine 90-50 fade q 0.002 0.12 0.1 gain -2',
    'door': 'synth 0.3 brownnoise lowpass 300 fade q 0.005 0.3 0.2 norm -6',
    'sparkle': 'synth 0.3 pluck C7 fade q 0.002 0.3 0.25 gain -8',
    'rise': 'synth 0.4 sine 300-900 fade q 0.01 0.4 0.1 gain -10',
    'win_1': 'synth 0.12 pluck C5 : synth 0.3 pluck G5 fade q 0.002 0.3 0.2 gain -4',
    'win_2': 'synth 0.12 pluck C5 : synth 0.12 pluck E5 : synth 0.35 pluck G5 fade q 0.002 0.35 0.25 gain -4',
    'win_3': 'synth 0.1 pluck C5 : synth 0.1 pluck E5 : synth 0.1 pluck G5 : synth 0.45 pluck C6 '
             'fade q 0.002 0.45 0.3 gain -4',
    'jingle_0': 'synth 0.12 pluck G4 : synth 0.12 pluck B4 : synth 0.4 pluck D5 fade q 0.002 0.4 0.3 gain -4',
    'jingle_1': 'synth 0.12 pluck A4 : synth 0.12 pluck C5 : synth 0.4 pluck E5 fade q 0.002 0.4 0.3 gain -4',
    'jingle_2': 'synth 0.12 pluck F4 : synth 0.12 pluck A4 : synth 0.4 pluck C5 fade q 0.002 0.4 0.3 gain -4',
    'voice_0': 'synth 0.25 sawtooth 220-330 lowpass 1500 fade q 0.01 0.25 0.1 gain -12',
    'voice_1': 'synth 0.25 sawtooth 330-220 lowpass 1500 fade q 0.01 0.25 0.1 gain -12',
    # Loops: whole periods, no fades, so the ends meet.
    'water_loop': 'synth 0.5 pinknoise lowpass 1500 tremolo 6 40 norm -14',
    'scrape_loop': 'synth 0.5 brownnoise bandpass 700 500 tremolo 12 60 norm -12',
    'rock_loop': 'synth 0.5 whitenoise bandpass 2500 800 tremolo 16 70 norm -16',
    'bubble_loop': 'synth 0.5 sine 180 tremolo 8 80 gain -10',
    'hum_loop': 'synth 0.5 sawtooth 100 lowpass 500 gain -18',
    'hiss_loop': 'synth 0.5 whitenoise highpass 3000 norm -20',
    'wind_loop': 'synth 0.5 pinknoise bandpass 500 400 tremolo 2 40 norm -16',
}
# Cut-scene soundtracks: a plucked tune of 0.4 s notes, as long as the shows.
SHOW_TUNES = {
    'show_intro_0': 'C5 E5 G5 E5 D5 F5 A5 F5 E5 G5 C6 G5 F5 D5 B4 D5 C5 E5 G5 C6 G5 E5 C5',
    'show_intro_1': 'A4 C5 E5 C5 B4 D5 G5 D5 C5 E5 A5 E5 D5 B4 G4 B4 A4 C5 E5 A5 E5 C5 A4',
    'show_intro_2': 'F4 A4 C5 A4 G4 B4 D5 B4 A4 C5 F5 C5 B4 G4 E4 G4 F4 A4 C5 F5 C5 A4 F4',
    'show_end': 'G4 C5 E5 G5 E5 C5 D5 F5 A5 F5 D5 B4 C5 E5 G5 C6 C6 G5 E5 C5',
}
for _name, _tune in SHOW_TUNES.items():
    EFFECTS[_name] = ' : '.join('synth 0.4 pluck %s' % n for n in _tune.split()) + ' fade q 0.002 0.4 0.3 gain -6'
# The mystery box's shimmer: long enough that the show cuts it off.
EFFECTS['box_magic'] = 'synth 2.5 sine 900 tremolo 9 70 fade q 0.05 2.5 0.3 gain -12'
# The mystery duck's voice clips, which the show plays by file name: a nasal
# quack gliding up or down.
VOICES = {
    'PLIX003': 'synth 0.35 sawtooth 420-680 lowpass 1600 tremolo 18 50 fade q 0.01 0.35 0.1 gain -10',
    'PLIX006': 'synth 0.3 sawtooth 300-380 lowpass 1200 tremolo 12 60 fade q 0.01 0.3 0.1 gain -10',
    'PLIX007': 'synth 0.4 sawtooth 360-560 lowpass 1500 tremolo 20 40 fade q 0.01 0.4 0.15 gain -10',
    'PLIX008': 'synth 0.4 sawtooth 560-320 lowpass 1500 tremolo 20 40 fade q 0.01 0.4 0.15 gain -10',
    'PLIX011': 'synth 0.25 sawtooth 460-720 lowpass 1800 tremolo 24 50 fade q 0.01 0.25 0.08 gain -10',
    'PLIX012': 'synth 0.45 sawtooth 500-950 lowpass 2000 tremolo 16 40 fade q 0.01 0.45 0.15 gain -10',
    'PLIX013': 'synth 0.2 sawtooth 720-480 lowpass 1600 tremolo 24 50 fade q 0.01 0.2 0.06 gain -10',
    'PLIX019': 'synth 0.15 sawtooth 520 lowpass 1800 : synth 0.4 sawtooth 780 lowpass 1800 tremolo 14 30 '
               'fade q 0.01 0.4 0.2 gain -10',
}
for _i, _note in enumerate(['C5', 'D5', 'E5', 'G5', 'A5']):
    EFFECTS['note_%d' % _i] = 'synth 0.3 pluck %s fade q 0.002 0.3 0.2 gain -4' % _note

# (group id, sounds, loop). Group 121 picks a jingle by level index modulo
# the count; groups 11, 203-205, 270, 280-282 and 290 are indexed by code.
GROUPS = [
    (0, ['dig'], False),
    (1, ['scrape_loop'], True),
    (10, ['chime'], False),
    (11, ['buzz_0', 'buzz_1', 'buzz_2', 'buzz_3'], False),
    (12, ['gulp'], False),
    (14, ['chime_low'], False),
    (15, ['click'], False),
    (20, ['water_loop'], True),
    (21, ['plop'], False),
    (30, ['bubble_loop'], True), (31, ['bubble_loop'], True), (32, ['bubble_loop'], True),
    (42, ['bubble_loop'], True), (43, ['bubble_loop'], True), (44, ['hiss_loop'], True),
    (50, ['buzz_2'], False), (51, ['buzz_2'], False), (52, ['buzz_2'], False),
    (53, ['buzz_2'], False), (54, ['buzz_2'], False),
    (60, ['fuse'], False), (61, ['boom'], False),
    (70, ['water_loop'], True), (71, ['water_loop'], True), (72, ['water_loop'], True),
    (73, ['water_loop'], True), (74, ['water_loop'], True),
    (80, ['splash'], False), (81, ['splash'], False), (82, ['splash'], False),
    (83, ['splash'], False), (84, ['splash'], False),
    (90, ['click'], False), (91, ['click_up'], False),
    (100, ['click'], False), (101, ['click_up'], False),
    (110, ['hum_loop'], True), (111, ['thud'], False), (113, ['hum_loop'], True),
    (120, ['swoosh'], False),
    (121, ['jingle_0', 'jingle_1', 'jingle_2'], False),
    (130, ['win_1'], False), (131, ['win_2'], False), (132, ['win_3'], False),
    (140, ['click'], False), (141, ['click_up'], False), (142, ['tick'], False),
    (170, ['click'], False), (171, ['rise'], False),
    (180, ['hiss_loop'], True),
    (190, ['note_0'], False), (191, ['note_1'], False), (192, ['note_2'], False),
    (193, ['note_3'], False), (194, ['note_4'], False),
    (200, ['pop_medium'], False), (201, ['water_loop'], True), (202, ['water_loop'], True),
    (203, ['pop_small', 'pop_medium', 'pop_large'], False),
    (204, ['pop_small', 'pop_medium', 'pop_large'], False),
    (205, ['pop_small', 'pop_medium', 'pop_large'], False),
    (210, ['note_0', 'note_1', 'note_2', 'note_3', 'note_4'], False),
    (211, ['sparkle'], False), (212, ['sparkle'], False),
    (220, ['sparkle'], False),
    (240, ['door'], False), (241, ['door'], False), (242, ['thud'], False), (243, ['jingle_1'], False),
    (250, ['wind_loop'], True), (260, ['wind_loop'], True), (261, ['water_loop'], True),
    (270, ['click', 'click_up'], False), (271, ['hum_loop'], True),
    (280, ['voice_0', 'voice_1'], False), (281, ['voice_0', 'voice_1'], False),
    (282, ['voice_0', 'voice_1'], False),
    (283, ['sparkle'], False), (284, ['rise'], True), (285, ['rock_loop'], True),
    (286, ['sparkle'], False), (287, ['rise'], False), (288, ['gulp'], False),
    (290, ['rise', 'plop', 'sparkle'], False), (295, ['jingle_2'], False),
    (300, ['plop'], False), (301, ['bubble_loop'], True), (302, ['dig'], False),
    (400, ['door'], False), (410, ['box_magic'], False),
    # Cut-scene soundtracks: intro = 1000 + index, pack ends = 2001 + pack.
    (1001, ['show_intro_0'], False), (1101, ['show_intro_1'], False), (1201, ['show_intro_2'], False),
    (2001, ['show_end'], False), (2002, ['show_end'], False), (2101, ['show_end'], False), (2201, ['show_end'], False),
]

# Music: group -> track names. Level music (2) picks a track by level index.
MUSIC_GROUPS = [
    (0, ['menu']), (1, ['menu']), (2, ['level_a', 'level_b', 'level_c']),
    (3, ['level_b', 'hurry']), (5, ['level_c']), (6, ['level_a']),
    (7, ['level_a', 'level_b', 'level_c']), (8, ['menu']),
]

NOTE_NAMES = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def note_frequency(name):
    if name == '-':
        return 0.0
    pitch = NOTE_NAMES[name[0]] + (1 if '#' in name else 0)
    octave = int(name[-1])
    return 440.0 * 2 ** ((pitch + 12 * (octave + 1) - 69) / 12.0)


# Track -> (tempo in steps per second, chord roots per bar, melody steps).
TRACKS = {
    'menu': (4, ['C3', 'A2', 'F2', 'G2'],
             'E5 - G5 - C6 - G5 - A5 - E5 - C5 - - - F5 - A5 - C6 - B5 - G5 - D5 - - -'),
    'level_a': (5, ['D3', 'A2', 'B2', 'G2'],
                'D5 F#5 A5 - A5 F#5 D5 - E5 - C#5 - A4 - - - B4 D5 F#5 - G5 - F#5 - E5 - D5 - - - - -'),
    'level_b': (5, ['E3', 'C3', 'G2', 'D3'],
                'E5 - B4 - E5 G5 - - C5 - E5 - G5 - - - B4 - D5 G5 - - F#5 - D5 - A4 - - - - -'),
    'level_c': (5, ['F2', 'C3', 'D3', 'A#2'],
                'C5 - F5 - A5 - G5 F5 G5 - E5 - C5 - - - D5 - F5 - A5 - A#5 - A5 - G5 - F5 - - -'),
    'hurry': (8, ['A2', 'E2', 'A2', 'E2'],
              'A5 C6 E6 C6 A5 C6 E6 C6 G#5 B5 E6 B5 G#5 B5 E6 B5 A5 C6 E6 C6 A5 C6 E6 C6 G#5 B5 E6 B5 G#5 - - -'),
}
MUSIC_RATE = 22050


def render_track(name):
    """16-bit mono samples of one seamless loop: a plucked melody over a soft
    bass note per bar."""
    tempo, roots, melody = TRACKS[name]
    steps = melody.split()
    length = int(len(steps) * MUSIC_RATE / tempo)
    samples = [0.0] * length
    step_len = MUSIC_RATE // tempo
    for i, note in enumerate(steps):
        freq = note_frequency(note)
        if not freq:
            continue
        start = i * step_len
        for n in range(min(step_len * 3, length - start)):
            t = n / MUSIC_RATE
            env = math.exp(-t * 5.0)
            samples[start + n] += 0.28 * env * (math.sin(2 * math.pi * freq * t) +
                                                0.3 * math.sin(4 * math.pi * freq * t))
    bar_len = length // len(roots)
    for b, root in enumerate(roots):
        freq = note_frequency(root)
        for n in range(bar_len):
            t = n / MUSIC_RATE
            env = min(1.0, t * 8) * min(1.0, (bar_len - n) / (MUSIC_RATE * 0.1))
            samples[b * bar_len + n] += 0.18 * env * math.sin(2 * math.pi * freq * t)
    return [max(-32767, min(32767, int(round(v * 32767 * 0.8)))) for v in samples]


def write_wav(path, samples):
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(MUSIC_RATE)
        out.writeframes(struct.pack('<%dh' % len(samples), *samples))


def check_groups():
    """The group table against the counts and loop flags the game needs."""
    minimum = {11: 4, 121: 1, 203: 3, 204: 3, 205: 3, 270: 2, 280: 2, 281: 2, 282: 2, 290: 3}
    loops = {1, 20, 30, 31, 32, 42, 43, 44, 70, 71, 72, 73, 74, 110, 113, 180, 201, 202, 250,
             260, 261, 271, 284, 285, 301}
    problems = []
    seen = set()
    for gid, names, loop in GROUPS:
        if gid in seen:
            problems.append('group %d listed twice' % gid)
        seen.add(gid)
        if len(names) < minimum.get(gid, 1):
            problems.append('group %d needs %d sounds' % (gid, minimum[gid]))
        if (gid in loops) != loop:
            problems.append('group %d must%s be a loop' % (gid, '' if gid in loops else ' not'))
        problems += ['group %d: no recipe "%s"' % (gid, n) for n in names if n not in EFFECTS]
    return problems


def sounds_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Generated by tools/build-content.sh from tools/content/sounds.py. -->',
             '<SoundList>']
    for gid, names, loop in GROUPS:
        lines.append('  <Group id="%d"%s>' % (gid, ' loop="true"' if loop else ''))
        lines += ['    <Sound filename="/Audio/Sfx/%s.wav"/>' % n for n in names]
        lines.append('  </Group>')
    lines.append('  <Music>')
    for gid, tracks in MUSIC_GROUPS:
        lines.append('    <Group id="%d">' % gid)
        lines += ['      <Track filename="/Audio/Music/%s.ogg"/>' % t for t in tracks]
        lines.append('    </Group>')
    lines.append('  </Music>')
    lines.append('</SoundList>')
    return '\n'.join(lines) + '\n'


def build_sounds(out, scratch):
    problems = check_groups()
    if problems:
        raise ValueError('; '.join(problems))
    audio = os.path.join(out, 'Audio')
    os.makedirs(os.path.join(audio, 'Sfx'), exist_ok=True)
    os.makedirs(os.path.join(audio, 'Music'), exist_ok=True)
    used = sorted({n for _, names, _ in GROUPS for n in names})
    for name in used:
        subprocess.run(SOX + ['-n'] + EFFECT_FORMAT + [os.path.join(audio, 'Sfx', name + '.wav')] +
                       EFFECTS[name].split(), check=True)
    os.makedirs(os.path.join(audio, 'Duckies'), exist_ok=True)
    for name, recipe in sorted(VOICES.items()):
        subprocess.run(SOX + ['-n'] + EFFECT_FORMAT + [os.path.join(audio, 'Duckies', name + '.wav')] +
                       recipe.split(), check=True)
    for name in sorted({t for _, tracks in MUSIC_GROUPS for t in tracks}):
        raw = os.path.join(scratch, name + '.wav')
        write_wav(raw, render_track(name))
        subprocess.run(SOX + [raw, '-C', '0', os.path.join(audio, 'Music', name + '.ogg')], check=True)
    with open(os.path.join(audio, 'sounds.xml'), 'w', encoding='utf-8', newline='\n') as f:
        f.write(sounds_xml())
