"""Reads each cut-scene script (".ps") as the game does and reports every entry
the game would skip or refuse: a missing required attribute, a file that is
not there, a movement whose keys do not strictly increase, an animation or
cue naming something the show lacks."""

import xml.etree.ElementTree as ET

REQUIRED = {
    ('Scene', 'Camera'): ['pos'],
    ('Scene', 'CameraCurves'): ['pos_x', 'pos_y', 'height'],
    ('Scene', 'Duration'): ['value'],
    ('Elements', 'Element'): ['type', 'name', 'pos'],
    ('CameraMoves', 'CameraMove'): ['time', 'startPos', 'duration'],
    ('Transitions', 'Transition'): ['time', 'type', 'duration'],
    ('Choreography', 'ElementAnimation'): ['name', 'element'],
    ('AnimationCues', 'Cue'): ['time', 'element', 'name'],
    ('ColorCues', 'Cue'): ['time', 'element', 'color'],
}
STEPS = {'SpriteAnimation': ['time', 'anim', 'loop'], 'Movement': ['time', 'startPos', 'endPos', 'duration'],
         'SkeletonAnimation': ['time', 'anim', 'mode']}


def _number(text):
    try:
        return float(text.split()[0])
    except (ValueError, IndexError):
        return 0.0


def _rig_animations(lint, path):
    """Names of the animations a skeleton file's rig carries."""
    root = lint.parse_xml(path)
    if root is None:
        return set()
    animations = root.get('animations')
    if not animations or not lint.exists(animations):
        return set()
    table = lint.parse_xml(animations)
    return set() if table is None else {a.get('name') for a in table.iter('Animation')}


def check_show(lint, name):
    root = lint.parse_xml(name)
    if root is None or root.tag != 'PuppetShow':
        return
    kinds = {}
    rigs = {}
    made = {}
    for section in root:
        for child in section:
            required = REQUIRED.get((section.tag, child.tag))
            if required is None:
                continue
            missing = [a for a in required if child.get(a) is None]
            if missing:
                lint.fail(name, '<%s> without %s is skipped' % (child.tag, ', '.join(missing)))
                continue
            if child.tag == 'Element':
                element = child.get('name')
                kind = 'skeleton' if child.get('type').lower() == 'skeleton' else 'sprite'
                kinds.setdefault(element, kind)
                source = child.get('skeletonFile') if kind == 'skeleton' else (
                    child.get('spriteFile') or child.get('spriteImage'))
                if not source:
                    lint.fail(name, 'element %s has nothing to draw' % element)
                elif not lint.exists(source):
                    lint.fail(name, 'element %s: %s missing' % (element, source))
                elif kind == 'skeleton':
                    rigs.setdefault(element, _rig_animations(lint, source))
            elif child.tag == 'ElementAnimation':
                element = child.get('element')
                if element not in kinds:
                    lint.fail(name, 'animation %s names %s before it is read' % (child.get('name'), element))
                    continue
                made.setdefault(element, set()).add(child.get('name'))
                last = None
                for step in child:
                    wanted = STEPS.get(step.tag)
                    if wanted is None:
                        continue
                    if any(step.get(a) is None for a in wanted):
                        lint.fail(name, '<%s> of %s lacks an attribute' % (step.tag, element))
                    elif step.tag == 'SpriteAnimation' and kinds[element] != 'sprite':
                        lint.fail(name, 'SpriteAnimation on skeleton %s' % element)
                    elif step.tag == 'SkeletonAnimation' and kinds[element] != 'skeleton':
                        lint.fail(name, 'SkeletonAnimation on sprite %s' % element)
                    elif step.tag == 'SkeletonAnimation' and step.get('anim') not in rigs.get(element, set()):
                        lint.fail(name, '%s has no animation %s' % (element, step.get('anim')))
                    elif step.tag == 'Movement':
                        start = _number(step.get('time'))
                        end = start + _number(step.get('duration'))
                        if end <= start or (last is not None and start <= last):
                            lint.fail(name, 'movement of %s at %g does not follow the one before' % (element, start))
                        last = end
    for section in root:
        for cue in section:
            if cue.tag != 'Cue' or section.tag not in ('AnimationCues', 'ColorCues'):
                continue
            element = cue.get('element')
            if element not in kinds:
                lint.fail(name, 'cue at %s names no element %s' % (cue.get('time'), element))
            elif section.tag == 'AnimationCues' and cue.get('name') not in made.get(element, set()):
                lint.fail(name, 'cue at %s names no animation %s of %s' % (cue.get('time'), cue.get('name'), element))
            if _number(cue.get('time') or '0') <= 0:
                lint.fail(name, 'cue at time 0 never fires')


def check_shows(lint):
    for name in sorted(lint.all_files()):
        if name.endswith('.ps'):
            try:
                check_show(lint, name)
            except ET.ParseError as error:
                lint.fail(name, 'XML does not parse (%s)' % error)
