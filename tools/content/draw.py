"""Small deterministic drawing kit on top of Pillow: smooth shapes drawn at a
higher resolution and scaled down, tileable value noise, gradients, saving
without any time stamp or metadata."""

import math
import random

from PIL import Image, ImageDraw, ImageFilter, ImageFont, ImageOps

SUPER = 4
DEJAVU_BOLD = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'


def save_png(image, path):
    image.save(path, format='PNG', optimize=False, compress_level=9)


def save_jpg(image, path, quality=85):
    image.convert('RGB').save(path, format='JPEG', quality=quality, optimize=False,
                              progressive=False, subsampling=2)


def is_pot(n):
    return n > 0 and n & (n - 1) == 0


class Canvas:
    """An RGBA drawing surface SUPER times the final size; coordinates are in
    final pixels (floats allowed)."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.image = Image.new('RGBA', (width * SUPER, height * SUPER), fill)
        self._layer = None

    @property
    def draw(self):
        # Each shape goes onto its own layer and is composited, so translucent
        # fills blend with what lies below instead of replacing it.
        if self._layer is not None:
            self.image.alpha_composite(self._layer)
        self._layer = Image.new('RGBA', self.image.size, (0, 0, 0, 0))
        return ImageDraw.Draw(self._layer)

    def _flush(self):
        if self._layer is not None:
            self.image.alpha_composite(self._layer)
            self._layer = None

    @staticmethod
    def _box(x0, y0, x1, y1):
        return [x0 * SUPER, y0 * SUPER, x1 * SUPER - 1, y1 * SUPER - 1]

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=0):
        self.draw.ellipse(self._box(x0, y0, x1, y1), fill=fill, outline=outline,
                          width=int(width * SUPER))

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=0, radius=0):
        self.draw.rounded_rectangle(self._box(x0, y0, x1, y1), radius=radius * SUPER, fill=fill,
                                    outline=outline, width=int(width * SUPER))

    def polygon(self, points, fill=None, outline=None):
        self.draw.polygon([(x * SUPER, y * SUPER) for x, y in points], fill=fill, outline=outline)

    def line(self, points, fill, width=1):
        self.draw.line([(x * SUPER, y * SUPER) for x, y in points], fill=fill, width=int(width * SUPER),
                       joint='curve')

    def text(self, x, y, text, size, fill, anchor='mm', stroke=0, stroke_fill=None, face=(DEJAVU_BOLD, 0)):
        font = ImageFont.truetype(face[0], int(size * SUPER), index=face[1])
        self.draw.text((x * SUPER, y * SUPER), text, font=font, fill=fill, anchor=anchor,
                       stroke_width=int(stroke * SUPER), stroke_fill=stroke_fill)

    def paste(self, other, x=0, y=0):
        self._flush()
        other._flush()
        self.image.alpha_composite(other.image, (int(x * SUPER), int(y * SUPER)))

    def result(self):
        self._flush()
        return self.image.resize((self.width, self.height), Image.LANCZOS)


def star_points(cx, cy, outer, inner, count=5, rotation=-90):
    points = []
    for i in range(count * 2):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(rotation + i * 180.0 / count)
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def gear_points(cx, cy, outer, inner, teeth):
    points = []
    for i in range(teeth * 4):
        angle = math.radians(i * 360.0 / (teeth * 4))
        radius = outer if i % 4 in (1, 2) else inner
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def noise(size, seed, cells=8, octaves=4, persistence=0.5):
    """Tileable value noise in mode 'L' (0..255), exactly size x size."""
    rng = random.Random(seed)
    total = None
    amplitude, weight = 1.0, 0.0
    for octave in range(octaves):
        n = cells * (2 ** octave)
        if n > size:
            break
        grid = Image.new('L', (n, n))
        grid.putdata([rng.randrange(256) for _ in range(n * n)])
        # Three by three copies scaled together make the middle seamless.
        tiled = Image.new('L', (n * 3, n * 3))
        for ty in range(3):
            for tx in range(3):
                tiled.paste(grid, (tx * n, ty * n))
        big = tiled.resize((size * 3, size * 3), Image.BICUBIC).crop((size, size, size * 2, size * 2))
        # A running weighted mean keeps every step in 8 bits.
        total = big if total is None else Image.blend(total, big, amplitude / (weight + amplitude))
        weight += amplitude
        amplitude *= persistence
    return ImageOps.autocontrast(total, cutoff=1)


def colourise(gray, low, high):
    """Maps a gray image onto the colour ramp low..high (RGB tuples)."""
    channels = []
    for c in range(3):
        lo, hi = low[c], high[c]
        channels.append(gray.point(lambda v, lo=lo, hi=hi: int(lo + (hi - lo) * v / 255.0)))
    return Image.merge('RGB', channels)


def vertical_gradient(width, height, top, bottom):
    image = Image.new('RGBA', (width, height))
    pixels = []
    for y in range(height):
        t = y / max(1, height - 1)
        colour = tuple(int(round(top[c] + (bottom[c] - top[c]) * t)) for c in range(len(top)))
        if len(colour) == 3:
            colour += (255,)
        pixels.extend([colour] * width)
    image.putdata(pixels)
    return image


def radial(size, inner, outer, power=1.0):
    """A soft disc: colour inner at the centre fading to outer at the edge."""
    image = Image.new('RGBA', (size, size))
    pixels = []
    half = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            d = min(1.0, math.hypot(x - half, y - half) / (size / 2.0))
            t = d ** power
            pixels.append(tuple(int(round(inner[c] + (outer[c] - inner[c]) * t)) for c in range(4)))
    image.putdata(pixels)
    return image


def blur(image, radius):
    return image.filter(ImageFilter.GaussianBlur(radius))
