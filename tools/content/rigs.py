"""Character rigs: a small JSON source (tools/rigs/<name>.json) becomes the
part images (packed into the character's atlas), one sprite file per part,
the skeleton, its animations file with one curve file per animated channel,
and the actor descriptions.

Source outline (see tools/rigs/pobble.json):
    atlas        atlas name; the boot loads /Textures/<atlas>.imagelist
    parts        part name -> {"draw": recipe, "size": [w, h]}: images
    sprites      sprite file name -> {animation: {"fps", "mode", "frames"}}
    bones        nested {"name", "pos", "sprite": {"name", "file", "layer"}, "children"}
    skeletons    skeleton paths to write (same bones), with "name"
    animations   armature name -> {"fps", "tracks": {node: {channel: [[t, v], ...]}},
                                   "sprites": {sprite: [[t, animation], ...]}}
    descriptions list of {"files", "scenes", "groups", "animations", "required"};
                 an animation may list "markers" (times of its marker events)
Every group and scene an animation names must be declared, and each
description declares what the game requires of it ("required").

Sources are written as the character looks on screen: part pictures, bone
positions ("pos", "y" tracks) and turns ("angle" tracks) with y growing
downwards. Rigs are built with y growing upwards, as the level's world runs,
so the writer mirrors all of them; screens that show a character in screen
coordinates ask the actor to mirror it back (its screen-space flag).
"""

import json
import math
import os
import subprocess
import tempfile
import xml.sax.saxutils as saxutils

import draw
from draw import Canvas

CHANNELS = {'angle': 'angleRelCurvePath', 'x': 'posXRelCurvePath', 'y': 'posYRelCurvePath',
            'sx': 'scaleXRelCurvePath', 'sy': 'scaleYRelCurvePath'}
q = saxutils.quoteattr


class RigError(ValueError):
    pass


def draw_part(recipe, size):
    """Parts are flat vector shapes with a dark outline."""
    w, h = size
    c = Canvas(w, h)
    ink = (50, 35, 20, 255)
    kind = recipe['shape']
    fill = tuple(recipe.get('fill', [255, 255, 255])) + (255,)
    if kind == 'ellipse':
        c.ellipse(1, 1, w - 1, h - 1, fill=fill, outline=ink, width=2)
    elif kind == 'capsule':
        c.rect(1, 1, w - 1, h - 1, fill=fill, outline=ink, width=2, radius=min(w, h) / 2 - 1)
    elif kind == 'head':
        c.ellipse(1, 1, w - 1, h - 1, fill=fill, outline=ink, width=2)
        eyes = recipe.get('eyes', 'open')
        for ex in (w * 0.35, w * 0.65):
            if eyes == 'open':
                c.ellipse(ex - 4, h * 0.38, ex + 4, h * 0.38 + 9, fill=(255, 255, 255, 255), outline=ink, width=1)
                c.ellipse(ex - 2, h * 0.38 + 3, ex + 2, h * 0.38 + 7, fill=ink)
            elif eyes == 'wide':
                c.ellipse(ex - 5, h * 0.33, ex + 5, h * 0.33 + 12, fill=(255, 255, 255, 255), outline=ink, width=1)
                c.ellipse(ex - 1.5, h * 0.33 + 5, ex + 1.5, h * 0.33 + 8, fill=ink)
            else:
                c.line([(ex - 4, h * 0.45), (ex + 4, h * 0.45)], ink, 2)
        mouth = recipe.get('mouth', 'smile')
        if mouth == 'smile':
            c.line([(w * 0.38, h * 0.7), (w * 0.5, h * 0.76), (w * 0.62, h * 0.7)], ink, 2)
        elif mouth == 'open':
            c.ellipse(w * 0.42, h * 0.66, w * 0.58, h * 0.82, fill=(120, 30, 30, 255), outline=ink, width=1)
        else:
            c.line([(w * 0.38, h * 0.76), (w * 0.5, h * 0.7), (w * 0.62, h * 0.76)], ink, 2)
    elif kind == 'wheel':
        # Spokes on the hub show the wheel turning.
        c.ellipse(1, 1, w - 1, h - 1, fill=ink)
        c.ellipse(w * 0.22, h * 0.22, w * 0.78, h * 0.78, fill=fill, outline=ink, width=2)
        c.line([(w * 0.5, h * 0.24), (w * 0.5, h * 0.76)], ink, 3)
        c.line([(w * 0.24, h * 0.5), (w * 0.76, h * 0.5)], ink, 3)
    else:
        raise RigError('unknown part shape %s' % kind)
    return c.result()


def mirrored(image):
    """A part picture stored bottom row first: a frame's first row lies at its
    local bottom, which is the bottom of a y-up rig."""
    return image.transpose(draw.Image.FLIP_TOP_BOTTOM)


def _number(v):
    # Mirroring a zero must not print "-0".
    return v + 0.0


def curve_xml(keys, scale=1.0):
    positions = [k[0] for k in keys]
    if any(b <= a for a, b in zip(positions, positions[1:])):
        raise RigError('curve keys must be strictly increasing: %s' % positions)
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<Curve type="linear">', '  <PreLoop value="Constant"/>',
           '  <PostLoop value="Constant"/>', '  <Keys>']
    out += ['    <Key position="%g" value="%.6g"/>' % (t, _number(v * scale)) for t, v in keys]
    out += ['  </Keys>', '</Curve>']
    return '\n'.join(out) + '\n'


def _bone_xml(bone, depth, names, layers):
    pad = '  ' * depth
    if bone['name'] in names:
        raise RigError('bone or sprite name %s used twice' % bone['name'])
    names.add(bone['name'])
    attrs = ' name=%s' % q(bone['name'])
    if 'pos' in bone:
        x, y = bone['pos']
        attrs += ' localPos="%g %g"' % (x, _number(-y))
    lines = ['%s<Bone%s>' % (pad, attrs)]
    sprite = bone.get('sprite')
    if sprite:
        if sprite['name'] in names:
            raise RigError('bone or sprite name %s used twice' % sprite['name'])
        if sprite['layer'] in layers:
            raise RigError('local layer %d used twice' % sprite['layer'])
        names.add(sprite['name'])
        layers.add(sprite['layer'])
        lines.append('%s  <Sprite name=%s relativePath=%s localLayer="%d"/>' % (
            pad, q(sprite['name']), q(sprite['file']), sprite['layer']))
    for child in bone.get('children', []):
        lines += _bone_xml(child, depth + 1, names, layers)
    lines.append('%s</Bone>' % pad)
    return lines


def skeleton_xml(rig, name):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Generated by tools/build-content.sh from tools/rigs/. -->',
             '<Skeleton name=%s animations=%s>' % (q(name), q(rig['animationsFile']))]
    names, layers = set(), set()
    for bone in rig['bones']:
        lines += _bone_xml(bone, 1, names, layers)
    lines.append('</Skeleton>')
    return '\n'.join(lines) + '\n', names


# Position and scale curves are read in pairs: a source that moves one axis
# gets a resting curve for the other (offsets rest at 0, scales at 1).
PAIRS = (('x', 'y', 0.0), ('sx', 'sy', 1.0))


def _paired(channels):
    channels = dict(channels)
    for first, second, rest in PAIRS:
        for have, missing in ((first, second), (second, first)):
            if have in channels and missing not in channels:
                keys = channels[have]
                ends = [keys[0][0], keys[-1][0]] if len(keys) > 1 else [keys[0][0]]
                channels[missing] = [[t, rest] for t in ends]
    return {name: channels[name] for name in sorted(channels, key=list(CHANNELS).index)}


def _rest_positions(bones, into=None):
    into = {} if into is None else into
    for bone in bones:
        into[bone['name']] = bone.get('pos', [0, 0])
        _rest_positions(bone.get('children', []), into)
    return into


# The resting value of each channel, as a source writes it.
REST = {'angle': 0.0, 'x': 0.0, 'y': 0.0, 'sx': 1.0, 'sy': 1.0}


def _full_poses(animations):
    """Every animation's tracks, completed so that each one holds every node
    and channel any animation of the rig moves, at rest where it does not
    move it. The player sets the pose of the animation fading out and adds the
    one fading in, weighted, onto it: a node that only the incoming one moves
    would gather its offset frame after frame (a jump that leaves the feet
    behind), and one that only the outgoing one moves would shrink towards
    the root (a body sinking over the feet)."""
    moved = {}
    for spec in animations.values():
        for node, channels in spec.get('tracks', {}).items():
            moved.setdefault(node, set()).update(_paired(channels))
    completed = {}
    for armature, spec in animations.items():
        tracks = {node: dict(channels) for node, channels in spec.get('tracks', {}).items()}
        for node in sorted(moved):
            channels = tracks.setdefault(node, {})
            for channel in moved[node]:
                channels.setdefault(channel, [[0, REST[channel]]])
        completed[armature] = tracks
    return completed


def animations_xml(rig, curve_folder, nodes):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Animations>']
    curves = {}
    # A position track sets the node's place outright, so the sources' offsets
    # are laid onto the bone's resting place.
    rest = _rest_positions(rig['bones'])
    poses = _full_poses(rig['animations'])
    for armature, spec in rig['animations'].items():
        lines.append('  <Animation name=%s fps="%d">' % (q(armature), spec.get('fps', 30)))
        for node, channels in poses[armature].items():
            if node not in nodes:
                raise RigError('animation %s moves unknown node %s' % (armature, node))
            attrs = ''
            channels = _paired(channels)
            for channel, keys in channels.items():
                path = '%s/%s_%s_%s.xml' % (curve_folder, armature, node, channel)
                # Sources give angles in degrees; tracks turn in radians. Heights
                # and turns change sense in the y-up rig.
                scale = {'angle': -math.pi / 180.0, 'y': -1.0}.get(channel, 1.0)
                if channel in ('x', 'y'):
                    base = rest.get(node, [0, 0])[0 if channel == 'x' else 1]
                    keys = [[t, v + base] for t, v in keys]
                curves[path] = curve_xml(keys, scale)
                attrs += ' %s=%s' % (CHANNELS[channel], q(path))
            lines.append('    <NodeAnimationTrack node=%s%s/>' % (q(node), attrs))
        for sprite, events in spec.get('sprites', {}).items():
            if sprite not in nodes:
                raise RigError('animation %s names unknown sprite %s' % (armature, sprite))
            lines.append('    <SpriteAnimationTrack sprite=%s>' % q(sprite))
            for time, animation in events:
                lines.append('      <SpriteAnimationEvent time="%g" animationName=%s/>' % (time, q(animation)))
            lines.append('    </SpriteAnimationTrack>')
        lines.append('  </Animation>')
    lines.append('</Animations>')
    return '\n'.join(lines) + '\n', curves


def description_xml(rig, desc):
    scenes, groups = desc['scenes'], desc['groups']
    required = desc.get('required', {})
    for scene in required.get('scenes', []):
        if scene not in scenes:
            raise RigError('%s must declare scene %s' % (desc['files'][0], scene))
    named = {a['name'] for a in desc['animations']}
    for group in required.get('groups', []):
        if group not in groups:
            raise RigError('%s must declare group %s' % (desc['files'][0], group))
    for name in required.get('animations', []):
        if name not in named:
            raise RigError('%s must have animation %s' % (desc['files'][0], name))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Generated by tools/build-content.sh from tools/rigs/. Scenes and groups',
             '     come before the animations, as the actor reader requires. -->',
             '<AnimationList>', '  <Scenes>']
    lines += ['    <Scene name=%s/>' % q(s) for s in scenes]
    lines += ['  </Scenes>', '  <Groups>']
    for group, nexts in groups.items():
        if not nexts:
            lines.append('    <Group name=%s/>' % q(group))
            continue
        lines.append('    <Group name=%s>' % q(group))
        for target, probability in nexts:
            if target not in groups:
                raise RigError('group %s continues into undeclared group %s' % (group, target))
            lines.append('      <NextAnimationGroup name=%s probability="%g"/>' % (q(target), probability))
        lines.append('    </Group>')
    lines += ['  </Groups>', '  <Animations>']
    in_group = set()
    for anim in desc['animations']:
        if anim['armature'] not in rig['animations']:
            raise RigError('animation %s plays unknown armature %s' % (anim['name'], anim['armature']))
        lines.append('    <Animation name=%s armatureName=%s>' % (q(anim['name']), q(anim['armature'])))
        lines.append('      <Scenes>')
        for scene in anim.get('scenes', scenes):
            if scene not in scenes:
                raise RigError('animation %s names undeclared scene %s' % (anim['name'], scene))
            lines.append('        <Scene name=%s/>' % q(scene))
        lines.append('      </Scenes>')
        if anim.get('groups'):
            lines.append('      <Groups>')
            for group in anim['groups']:
                if group not in groups:
                    raise RigError('animation %s names undeclared group %s' % (anim['name'], group))
                in_group.add(group)
                lines.append('        <Group name=%s/>' % q(group))
            lines.append('      </Groups>')
        # Markers fire the actor's marker events, numbered in this order from 0.
        if anim.get('markers'):
            lines.append('      <Events>')
            for time in anim['markers']:
                lines.append('        <Event type="marker" time="%g"/>' % time)
            lines.append('      </Events>')
        lines.append('    </Animation>')
    for group in required.get('groups', []):
        if group not in in_group:
            raise RigError('group %s has no animation' % group)
    lines += ['  </Animations>', '</AnimationList>']
    return '\n'.join(lines) + '\n'


def sprite_xml(rig, animations):
    atlas = '/Textures/%s.imagelist' % rig['atlas']
    base = '/Textures/%s/' % rig['atlas']
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Sprite>']
    for name, spec in animations.items():
        lines.append('  <Animation name=%s playbackMode=%s fps="%g" loopCount="%d" textureBasePath=%s atlas=%s>' % (
            q(name), q(spec.get('mode', 'once')), spec.get('fps', 1), spec.get('loops', 0), q(base), q(atlas)))
        for frame in spec['frames']:
            if frame not in rig['parts']:
                raise RigError('sprite frame %s is no part' % frame)
            lines.append('    <Frame name=%s/>' % q(frame + '.png'))
        lines.append('  </Animation>')
    lines.append('</Sprite>')
    return '\n'.join(lines) + '\n'


def write(out, name, text):
    path = os.path.join(out, name.lstrip('/'))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def build_rig(source, out, packer):
    with open(source, encoding='utf-8') as f:
        rig = json.load(f)
    with tempfile.TemporaryDirectory() as tmp:
        for part, spec in rig['parts'].items():
            draw.save_png(mirrored(draw_part(spec['draw'], spec['size'])), os.path.join(tmp, part + '.png'))
        textures = os.path.join(out, 'Textures')
        os.makedirs(textures, exist_ok=True)
        subprocess.run([packer, tmp, os.path.join(textures, rig['atlas'] + '_page.png'),
                        os.path.join(textures, rig['atlas'] + '.imagelist'),
                        '/Textures/%s_page.png' % rig['atlas'], '/Textures/%s/' % rig['atlas']],
                       check=True, stdout=subprocess.DEVNULL)
    for sprite_file, animations in rig['sprites'].items():
        write(out, sprite_file, sprite_xml(rig, animations))
    nodes = None
    for skeleton in rig['skeletons']:
        text, nodes = skeleton_xml(rig, skeleton['name'])
        write(out, skeleton['file'], text)
    text, curves = animations_xml(rig, rig['curveFolder'], nodes)
    write(out, rig['animationsFile'], text)
    for path, curve in curves.items():
        write(out, path, curve)
    for desc in rig['descriptions']:
        text = description_xml(rig, desc)
        for name in desc['files']:
            write(out, name, text)
