#!/usr/bin/env bash
# Synthesises the game's sounds and the sound list into Content/Audio with sox.
# The output is committed, so the game never needs this tool at run time; run
# it again after changing a recipe here:
#   bash tools/soundgen/generate.sh [content-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."

AUDIO="${1:-Content}/Audio"
mkdir -p "$AUDIO/Sfx" "$AUDIO/Music"

# Repeatable output (-R) without dither noise (-D): the same recipe gives the
# same bytes, so regenerating changes nothing that did not change.
SOX=(sox -R -D -V1)
EFFECT_FORMAT=(-r 22050 -c 1 -b 16)

# A short bright tick for buttons.
"${SOX[@]}" -n "${EFFECT_FORMAT[@]}" "$AUDIO/Sfx/click.wav" \
  synth 0.06 sine 1400 fade q 0.002 0.06 0.04 gain -6

# A soft crumble of earth: low-passed noise with a quick decay.
"${SOX[@]}" -n "${EFFECT_FORMAT[@]}" "$AUDIO/Sfx/dig.wav" \
  synth 0.18 brownnoise lowpass 900 fade q 0.005 0.18 0.15 gain -3

# Water arriving: a noise swell that falls away.
"${SOX[@]}" -n "${EFFECT_FORMAT[@]}" "$AUDIO/Sfx/splash.wav" \
  synth 0.45 pinknoise bandpass 1200 600 fade t 0.03 0.45 0.38 norm -4

# A collectible: two rising plucked notes.
"${SOX[@]}" -n "${EFFECT_FORMAT[@]}" "$AUDIO/Sfx/collect.wav" \
  synth 0.12 pluck C5 : synth 0.2 pluck E5 fade q 0.002 0.2 0.1 gain -3

# Level won: a major arpeggio.
"${SOX[@]}" -n "${EFFECT_FORMAT[@]}" "$AUDIO/Sfx/win.wav" \
  synth 0.12 pluck C5 : synth 0.12 pluck E5 : synth 0.12 pluck G5 : synth 0.5 pluck C6 fade q 0.002 0.5 0.35 gain -3

# A running-water loop: a wobbling low tone whose ends meet.
"${SOX[@]}" -n "${EFFECT_FORMAT[@]}" "$AUDIO/Sfx/flow_loop.wav" \
  synth 1.0 sine 180 tremolo 4 60 gain -8

# The music loop: four bars of a calm plucked progression over a soft pad,
# eight seconds that join end to start.
MUSIC_TMP="$(mktemp -d)"
trap 'rm -rf "$MUSIC_TMP"' EXIT
bar=0
for chord in "C4 E4 G4 C5" "A3 C4 E4 A4" "F3 A3 C4 F4" "G3 B3 D4 G4"; do
  read -r n1 n2 n3 n4 <<<"$chord"
  "${SOX[@]}" -n -r 44100 -c 1 -b 16 "$MUSIC_TMP/arp$bar.wav" \
    synth 0.5 pluck "$n1" : synth 0.5 pluck "$n2" : synth 0.5 pluck "$n3" : synth 0.5 pluck "$n4" gain -8
  "${SOX[@]}" -n -r 44100 -c 1 -b 16 "$MUSIC_TMP/pad$bar.wav" \
    synth 2.0 sine "$n1" sine "$n3" fade h 0.3 2.0 0.3 gain -20
  "${SOX[@]}" -m "$MUSIC_TMP/arp$bar.wav" "$MUSIC_TMP/pad$bar.wav" "$MUSIC_TMP/bar$bar.wav"
  bar=$((bar + 1))
done
"${SOX[@]}" "$MUSIC_TMP"/bar{0,1,2,3}.wav -C 3 -c 2 "$AUDIO/Music/theme.ogg"

cat > "$AUDIO/sounds.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<SoundList>
  <Group id="0" alwaysInMemory="true">
    <Sound filename="/Audio/Sfx/click.wav"/>
  </Group>
  <Group id="1">
    <Sound filename="/Audio/Sfx/dig.wav" volume="0.6"/>
  </Group>
  <Group id="2">
    <Sound filename="/Audio/Sfx/splash.wav" volume="0.8"/>
  </Group>
  <Group id="3">
    <Sound filename="/Audio/Sfx/collect.wav"/>
  </Group>
  <Group id="4">
    <Sound filename="/Audio/Sfx/win.wav"/>
  </Group>
  <Group id="5" loop="true">
    <Sound filename="/Audio/Sfx/flow_loop.wav" volume="0.5"/>
  </Group>
  <Music>
    <Group id="0">
      <Track filename="/Audio/Music/theme.ogg"/>
    </Group>
  </Music>
</SoundList>
XML
echo "soundgen: wrote $AUDIO"
