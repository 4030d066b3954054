#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How much each tool's text art looks like the picture it was made from.

Every tool's art is made 80 terminal columns wide, drawn as a terminal shows
it (DejaVu Sans Mono, cells of 1:2, block elements filling their part of the
cell) and laid beside the picture scaled to the same size, its transparent
pixels over the page colour. Two figures, each from 0 to 1 (1 = the same):

  tone       the correlation, over the cells, of the art's mean brightness
             in a cell with the picture's mean brightness under that cell;
  structure  the mean SSIM (7 x 7 window) of the two at a quarter-cell scale,
             2 x 4 samples a cell.

Brightness is taken as the eye sees it from a little way off: the pixels are
averaged in linear light and the luminance is then encoded as sRGB, so that
equal steps look equal.

Pages: light (dark ink on white) and dark (light ink on black); plain text,
and colour (terminal escapes with their foreground and background colours).
Each tool is run as a user on that page would run it.

Usage: artLikeness.py BUILD_FOLDER [--keep FOLDER]
"""

import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

import numpy as np
from PIL import Image, ImageDraw, ImageFont

COLUMNS = 80
CELL_WIDTH, CELL_HEIGHT = 8, 16  # 1:2, 4 x 4 pixels to each quarter-cell sample
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
SANS_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PAGES = {
    "light": {"paper": (255, 255, 255), "ink": (0, 0, 0)},
    "dark": {"paper": (0, 0, 0), "ink": (255, 255, 255)},
}


# --- light -----------------------------------------------------------------

def to_linear(srgb):
    """sRGB values 0..1 to linear light."""
    return np.where(srgb <= 0.04045, srgb / 12.92, ((srgb + 0.055) / 1.055) ** 2.4)


def to_srgb(linear):
    linear = np.clip(linear, 0.0, 1.0)
    return np.where(linear <= 0.0031308, linear * 12.92, 1.055 * linear ** (1 / 2.4) - 0.055)


def luminance(linear_rgb):
    return linear_rgb @ np.array([0.2126, 0.7152, 0.0722])


def block_mean(plane, block_width, block_height):
    rows, columns = plane.shape[0] // block_height, plane.shape[1] // block_width
    plane = plane[: rows * block_height, : columns * block_width]
    return plane.reshape(rows, block_height, columns, block_width).mean(axis=(1, 3))


def picture_luminance(path, paper, width, height):
    """The picture over the paper, scaled by area to width x height, in linear luminance."""
    picture = Image.open(path)
    picture.seek(0)
    picture = picture.convert("RGBA")
    rgba = np.asarray(picture, dtype=np.float64) / 255.0
    alpha = rgba[..., 3:4]
    linear = to_linear(rgba[..., :3]) * alpha + to_linear(np.array(paper) / 255.0) * (1 - alpha)
    plane = Image.fromarray(luminance(linear).astype(np.float32), "F")
    return np.asarray(plane.resize((width, height), Image.BOX), dtype=np.float64)


# --- reading art -----------------------------------------------------------

BASIC_SHADES = [
    (0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205),
    (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
CUBE_LEVELS = [0, 95, 135, 175, 215, 255]


def palette_shade(index):
    if index < 16:
        return BASIC_SHADES[index]
    if index < 232:
        cube = index - 16
        return (CUBE_LEVELS[cube // 36], CUBE_LEVELS[cube // 6 % 6], CUBE_LEVELS[cube % 6])
    grey = 8 + 10 * (index - 232)
    return (grey, grey, grey)


def apply_sgr(parameters, state):
    """Updates state (fg, bg, reverse) from one SGR sequence's numbers."""
    numbers = [int(p) if p else 0 for p in parameters.split(";")] if parameters else [0]
    i = 0
    while i < len(numbers):
        code = numbers[i]
        if code == 0:
            state.update(fg=None, bg=None, reverse=False)
        elif code == 7:
            state["reverse"] = True
        elif code == 27:
            state["reverse"] = False
        elif 30 <= code <= 37 or 90 <= code <= 97:
            state["fg"] = BASIC_SHADES[code - 30 if code < 90 else code - 90 + 8]
        elif 40 <= code <= 47 or 100 <= code <= 107:
            state["bg"] = BASIC_SHADES[code - 40 if code < 100 else code - 100 + 8]
        elif code == 39:
            state["fg"] = None
        elif code == 49:
            state["bg"] = None
        elif code in (38, 48) and i + 1 < len(numbers):
            key = "fg" if code == 38 else "bg"
            if numbers[i + 1] == 5 and i + 2 < len(numbers):
                state[key] = palette_shade(numbers[i + 2])
                i += 2
            elif numbers[i + 1] == 2 and i + 4 < len(numbers):
                state[key] = tuple(numbers[i + 2 : i + 5])
                i += 4
        i += 1


ESCAPE = re.compile(r"\x1b\[([0-9;?]*)([@-~])|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[@-Z\\-_]")


def parse_art(text):
    """Lines of cells (glyph, fg, bg), a colour None where the page's is meant."""
    state = {"fg": None, "bg": None, "reverse": False}
    lines = []
    for raw in text.replace("\r\n", "\n").rstrip("\n").split("\n"):
        cells = []
        position = 0
        for match in list(ESCAPE.finditer(raw)) + [None]:
            end = match.start() if match else len(raw)
            for glyph in raw[position:end]:
                if unicodedata.combining(glyph) or glyph == "\r":
                    continue
                fg, bg = state["fg"], state["bg"]
                if state["reverse"]:
                    fg, bg = bg, fg
                cells.append((glyph, fg, bg, state["reverse"]))
                if unicodedata.east_asian_width(glyph) in "WF":
                    cells.append(("", fg, bg, state["reverse"]))
            if match is None:
                break
            if match.group(2) == "m" and not (match.group(1) or "").startswith("?"):
                apply_sgr(match.group(1), state)
            position = match.end()
        lines.append(cells)
    while lines and not lines[-1]:
        lines.pop()
    return lines


# --- drawing art -----------------------------------------------------------

def block_element_mask(code):
    """Block elements as a terminal draws them: exact parts of the cell."""
    mask = np.zeros((CELL_HEIGHT, CELL_WIDTH))
    h, w = CELL_HEIGHT, CELL_WIDTH
    if code == 0x2580:
        mask[: h // 2] = 1
    elif 0x2581 <= code <= 0x2588:
        mask[h - h * (code - 0x2580) // 8 :] = 1
    elif 0x2589 <= code <= 0x258F:
        mask[:, : w * (0x2590 - code) // 8] = 1
    elif code == 0x2590:
        mask[:, w // 2 :] = 1
    elif 0x2591 <= code <= 0x2593:
        mask[:] = (code - 0x2590) / 4
    elif code == 0x2594:
        mask[: h // 8] = 1
    elif code == 0x2595:
        mask[:, w - w // 8 :] = 1
    else:  # quadrants: upper left, upper right, lower left, lower right
        quadrants = {
            0x2596: "0010", 0x2597: "0001", 0x2598: "1000", 0x2599: "1011", 0x259A: "1001",
            0x259B: "1110", 0x259C: "1101", 0x259D: "0100", 0x259E: "0110", 0x259F: "0111",
        }[code]
        for bit, (top, left) in zip(quadrants, [(0, 0), (0, 1), (1, 0), (1, 1)]):
            if bit == "1":
                mask[top * h // 2 : (top + 1) * h // 2, left * w // 2 : (left + 1) * w // 2] = 1
    return mask


class GlyphCoverage:
    """Each glyph's ink, 0..1 a pixel, in a cell of CELL_WIDTH x CELL_HEIGHT."""

    def __init__(self):
        self.scale = 8  # drawn large, then averaged down to the cell
        size = CELL_HEIGHT * self.scale
        probe = ImageFont.truetype(FONT_FILE, 100)
        ascent, descent = probe.getmetrics()
        self.font = ImageFont.truetype(FONT_FILE, round(size * 100 / (ascent + descent)))
        self.ascent, _ = self.font.getmetrics()
        self.cache = {}

    def __call__(self, glyph):
        if glyph not in self.cache:
            self.cache[glyph] = self.draw(glyph)
        return self.cache[glyph]

    def draw(self, glyph):
        if glyph in ("", " ", "\u00a0"):
            return np.zeros((CELL_HEIGHT, CELL_WIDTH))
        if 0x2580 <= ord(glyph) <= 0x259F:
            return block_element_mask(ord(glyph))
        big_width, big_height = CELL_WIDTH * self.scale, CELL_HEIGHT * self.scale
        tile = Image.new("L", (big_width, big_height), 0)
        advance = self.font.getlength(glyph)
        # The font's advance is a little wider than half its line; centre the glyph.
        ImageDraw.Draw(tile).text(((big_width - advance) / 2, 0), glyph, fill=255, font=self.font)
        big = np.asarray(tile, dtype=np.float64) / 255.0
        return block_mean(big, self.scale, self.scale)


def draw_art(lines, columns, rows, page, coverage):
    """The art as linear RGB, CELL_WIDTH x CELL_HEIGHT pixels a cell."""
    paper = to_linear(np.array(PAGES[page]["paper"]) / 255.0)
    ink = to_linear(np.array(PAGES[page]["ink"]) / 255.0)
    picture = np.empty((rows * CELL_HEIGHT, columns * CELL_WIDTH, 3))
    picture[:] = paper
    for y, cells in enumerate(lines[:rows]):
        for x, (glyph, fg, bg, reverse) in enumerate(cells[:columns]):
            fore = to_linear(np.array(fg) / 255.0) if fg else (paper if reverse else ink)
            back = to_linear(np.array(bg) / 255.0) if bg else (ink if reverse else paper)
            mask = coverage(glyph)[..., None]
            picture[y * CELL_HEIGHT : (y + 1) * CELL_HEIGHT, x * CELL_WIDTH : (x + 1) * CELL_WIDTH] = (
                fore * mask + back * (1 - mask))
    return picture


# --- the two figures -------------------------------------------------------

def correlation(a, b):
    a, b = a.ravel() - a.mean(), b.ravel() - b.mean()
    spread = math.sqrt((a * a).sum() * (b * b).sum())
    return float((a * b).sum() / spread) if spread > 0 else 0.0


def window_mean(plane, size=7):
    summed = np.pad(plane, ((1, 0), (1, 0))).cumsum(0).cumsum(1)
    total = summed[size:, size:] - summed[:-size, size:] - summed[size:, :-size] + summed[:-size, :-size]
    return total / (size * size)


def mean_ssim(a, b):
    c1, c2 = 0.01 ** 2, 0.03 ** 2
    mean_a, mean_b = window_mean(a), window_mean(b)
    var_a = window_mean(a * a) - mean_a ** 2
    var_b = window_mean(b * b) - mean_b ** 2
    covariance = window_mean(a * b) - mean_a * mean_b
    ssim = ((2 * mean_a * mean_b + c1) * (2 * covariance + c2)) / (
        (mean_a ** 2 + mean_b ** 2 + c1) * (var_a + var_b + c2))
    return float(ssim.mean())


def likeness(art_text, picture_path, page, coverage):
    lines = parse_art(art_text)
    rows = len(lines)
    columns = max((len(cells) for cells in lines), default=0)
    if rows == 0 or columns == 0:
        return None
    art = luminance(draw_art(lines, columns, rows, page, coverage))
    picture_cells = to_srgb(picture_luminance(picture_path, PAGES[page]["paper"], columns, rows))
    picture_quarters = to_srgb(picture_luminance(picture_path, PAGES[page]["paper"], columns * 2, rows * 4))
    art_cells = to_srgb(block_mean(art, CELL_WIDTH, CELL_HEIGHT))
    art_quarters = to_srgb(block_mean(art, CELL_WIDTH // 2, CELL_HEIGHT // 4))
    return correlation(art_cells, picture_cells), mean_ssim(art_quarters, picture_quarters)


# --- the pictures ----------------------------------------------------------

def smooth_noise(rng, width, height, cells):
    coarse = rng.random((cells, cells)).astype(np.float32)
    return np.asarray(Image.fromarray(coarse, "F").resize((width, height), Image.BICUBIC))


def make_pictures(folder):
    """Pictures of the kinds users convert, made here so nothing is fetched."""
    rng = np.random.default_rng(37)
    width, height = 640, 480
    y, x = np.mgrid[0:height, 0:width] / np.array([height, width])[:, None, None]
    made = {}

    # Landscape: a sky gradient, hills of smooth noise, a sun, some grain.
    sky = np.stack([0.45 + 0.4 * y, 0.6 + 0.3 * y, 0.95 - 0.1 * y], axis=-1)
    ground = 0.55 + 0.25 * smooth_noise(rng, width, height, 6)[..., None] * np.array([0.5, 0.8, 0.3])
    horizon = 0.55 + 0.12 * smooth_noise(rng, width, 1, 5)[0]
    photo = np.where((y > horizon)[..., None], ground * (1.2 - y[..., None]), sky)
    sun = ((x - 0.75) ** 2 * 1.8 + (y - 0.25) ** 2) < 0.006
    photo[sun] = (1.0, 0.95, 0.7)
    photo = photo + rng.normal(0, 0.03, photo.shape)
    save_rgb(made, folder, "landscape", photo)

    # Portrait-like: a lit oval face in front of a dark, blurred room.
    room = 0.15 + 0.25 * smooth_noise(rng, width, height, 8)
    face = ((x - 0.5) / 0.2) ** 2 + ((y - 0.5) / 0.35) ** 2
    light = np.clip(1.0 - face, 0, 1) ** 0.5 * (0.6 + 0.4 * (0.6 - x))
    shade = np.where(face < 1, 0.35 + 0.6 * light, room)
    eyes = (((x - 0.43) / 0.03) ** 2 + ((y - 0.42) / 0.02) ** 2 < 1) | (
        ((x - 0.57) / 0.03) ** 2 + ((y - 0.42) / 0.02) ** 2 < 1)
    shade[eyes] = 0.1
    portrait = shade[..., None] * np.array([1.0, 0.82, 0.7])
    save_rgb(made, folder, "portrait", portrait)

    # Silhouette: a black figure against an evening sky.
    silhouette = np.stack([0.95 - 0.3 * y, 0.6 - 0.2 * y, 0.3 + 0.3 * y], axis=-1)
    figure = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(figure)
    draw.ellipse((290, 90, 350, 160), fill=255)
    draw.polygon([(270, 170), (370, 170), (400, 480), (240, 480)], fill=255)
    draw.line([(270, 180), (190, 300)], fill=255, width=22)
    draw.line([(370, 180), (460, 120)], fill=255, width=22)
    silhouette[np.asarray(figure) > 0] = 0.02
    save_rgb(made, folder, "silhouette", silhouette)

    # A page of text, as scanned: black type on white.
    page = Image.new("L", (600, 800), 255)
    draw = ImageDraw.Draw(page)
    draw.text((40, 30), "Chapter One", fill=0, font=ImageFont.truetype(SANS_FONT_FILE, 44))
    body = ImageFont.truetype(SANS_FONT_FILE, 18)
    words = "the quick brown fox jumps over a lazy dog while text art keeps its shape".split()
    for line in range(28):
        text = " ".join(words[(line * 3 + i) % len(words)] for i in range(8))
        draw.text((40, 110 + line * 24), text, fill=0, font=body)
    made["text page"] = save(folder, "textPage", page)

    # A logo on a transparent background.
    logo = Image.new("RGBA", (400, 400), (0, 0, 0, 0))
    draw = ImageDraw.Draw(logo)
    draw.ellipse((40, 40, 360, 360), fill=(200, 40, 60, 255))
    draw.ellipse((110, 110, 290, 290), fill=(0, 0, 0, 0))
    draw.rectangle((180, 20, 220, 380), fill=(30, 60, 160, 255))
    draw.text((130, 170), "TA", fill=(250, 200, 40, 255), font=ImageFont.truetype(SANS_FONT_FILE, 60))
    made["logo"] = save(folder, "logo", logo)

    # A line drawing: thin black strokes on white in every direction.
    drawing = Image.new("L", (640, 480), 255)
    draw = ImageDraw.Draw(drawing)
    draw.rectangle((60, 200, 300, 420), outline=0, width=3)
    draw.polygon([(50, 200), (180, 80), (310, 200)], outline=0)
    draw.line([(180, 80), (180, 200)], fill=0, width=3)
    draw.ellipse((380, 120, 580, 320), outline=0, width=3)
    for step in range(8):
        draw.line([(360, 440 - step * 12), (620, 340 + step * 12)], fill=0, width=2)
    draw.arc((100, 260, 260, 400), 200, 340, fill=0, width=3)
    made["line drawing"] = save(folder, "lineDrawing", drawing)

    made["sample"] = os.path.join(SOURCE, "docs", "sample.png")
    made["icon"] = os.path.join(SOURCE, "data", "icons", "tessarine-256.png")
    return made


def save_rgb(made, folder, name, linear_looking):
    values = (np.clip(linear_looking, 0, 1) * 255 + 0.5).astype(np.uint8)
    made[name] = save(folder, name, Image.fromarray(values, "RGB"))


def save(folder, name, picture):
    path = os.path.join(folder, name + ".png")
    picture.save(path)
    return path


# --- the tools -------------------------------------------------------------

def converter_rows(converter):
    """(name, kind, command for a page and a picture) for our converter."""
    background = {"light": "white", "dark": "black"}

    def ours(options, page_options=None):
        def command(page, picture):
            page_choice = page_options(page) if page_options else ["--page=" + page]
            return [converter, "--columns=%d" % COLUMNS, "--background=" + background[page],
                    *page_choice, *options, "-o", "-", picture]
        return command

    listed = subprocess.run([converter, "--list-gradients"], capture_output=True, text=True, check=True)
    presets = [line.split()[0] for line in listed.stdout.splitlines() if line.strip()]
    rows = [("dialog style", "plain", ours(["--format=text"]))]
    for preset in presets:
        if preset == "default":
            continue
        if preset.startswith("dark-"):
            # Made for a dark page as it stands: on the dark page it is taken
            # as it is, and turned around for the light page.
            turn = lambda page: ["--page=light"] if page == "dark" else ["--page=dark"]
            rows.append(("dialog style, " + preset, "plain", ours(["--format=text", "--gradient=" + preset], turn)))
        else:
            rows.append(("dialog style, " + preset, "plain", ours(["--format=text", "--gradient=" + preset])))
    rows.append(("dialog style", "colour", ours(["--format=ansi", "--colors=truecolor"])))
    if accepts(converter, ["--style=fine"]):
        rows.append(("fine style", "plain", ours(["--style=fine", "--format=text"])))
        rows.append(("fine style", "colour", ours(["--style=fine", "--format=ansi", "--colors=truecolor"])))
        for symbols in ("blocks", "all"):
            if accepts(converter, ["--style=fine", "--symbols=" + symbols]):
                chosen = ["--style=fine", "--symbols=" + symbols]
                rows.append(("fine style, " + symbols, "plain", ours(chosen + ["--format=text"])))
                rows.append(("fine style, " + symbols, "colour",
                             ours(chosen + ["--format=ansi", "--colors=truecolor"])))
    return rows


def accepts(converter, options):
    probe = Image.new("RGB", (4, 4), (128, 128, 128))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "probe.png")
        probe.save(path)
        done = subprocess.run([converter, *options, "-w", "2", "-o", "-", path], capture_output=True)
    return done.returncode == 0


def peer_rows():
    rows = []
    if shutil.which("jp2a"):
        rows.append(("jp2a", "plain",
                     lambda page, picture: ["jp2a", "--width=%d" % COLUMNS, "--background=" + page, picture]))
        rows.append(("jp2a --colors", "colour",
                     lambda page, picture: ["jp2a", "--width=%d" % COLUMNS, "--colors", "--color-depth=24",
                                            "--background=" + page, picture]))
    if shutil.which("chafa"):
        common = ["chafa", "--format=symbols", "--size=%dx1000" % COLUMNS, "--scale=max",
                  "--optimize=0", "--animate=off", "--polite=on"]
        rows.append(("chafa, ASCII", "plain",
                     lambda page, picture: common + ["--symbols=ascii", "--colors=none"]
                     + (["--invert"] if page == "light" else []) + [picture]))
        rows.append(("chafa, default", "colour",
                     lambda page, picture: common + ["--colors=full",
                                                     "--bg=" + ("ffffff" if page == "light" else "000000"),
                                                     "--fg=" + ("000000" if page == "light" else "ffffff"),
                                                     picture]))
    if shutil.which("img2txt"):
        rows.append(("img2txt", "colour",
                     lambda page, picture: ["img2txt", "--width=%d" % COLUMNS, "--font-width=1",
                                            "--font-height=2", "--format=utf8", picture]))
    return rows


def run_art(command):
    done = subprocess.run(command, capture_output=True)
    if done.returncode != 0:
        return None
    return done.stdout.decode("utf-8", errors="replace")


# --- the table -------------------------------------------------------------

def table(title, rows, pictures, results):
    names = list(pictures)
    print("\n### %s\n" % title)
    print("tone / structure, 1 = the same as the picture\n")
    print("| art | " + " | ".join(names) + " | mean |")
    print("|---|" + "---|" * (len(names) + 1))
    best = {}
    for name in names:
        figures = [results[row][name] for row in rows if results[row][name]]
        # Ties as printed are all best.
        best[name] = (round(max(f[0] for f in figures), 2), round(max(f[1] for f in figures), 2)) if figures else (None, None)
    for row in rows:
        cells, tones, structures = [], [], []
        for name in names:
            figures = results[row][name]
            if figures is None:
                cells.append("failed")
                continue
            tones.append(figures[0])
            structures.append(figures[1])
            tone = ("**%.2f**" if round(figures[0], 2) == best[name][0] else "%.2f") % figures[0]
            structure = ("**%.2f**" if round(figures[1], 2) == best[name][1] else "%.2f") % figures[1]
            cells.append(tone + " / " + structure)
        mean = "%.2f / %.2f" % (np.mean(tones), np.mean(structures)) if tones else "-"
        print("| %s | %s | %s |" % (row, " | ".join(cells), mean))


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("build", help="build folder holding src/tessarine-convert")
    arguments.add_argument("--keep", help="also write each art into this folder")
    options = arguments.parse_args()
    converter = os.path.join(options.build, "src", "tessarine-convert")
    if not os.access(converter, os.X_OK):
        sys.exit("no %s; build tessarine-convert first" % converter)

    coverage = GlyphCoverage()
    rows = converter_rows(converter) + peer_rows()
    with tempfile.TemporaryDirectory(prefix="tessarine-likeness-") as folder:
        pictures = make_pictures(folder)
        for kind, kind_title in (("plain", "plain text"), ("colour", "colour")):
            for page in PAGES:
                chosen = [row for row in rows if row[1] == kind]
                results = {}
                for name, _, command in chosen:
                    results[name] = {}
                    for picture_name, path in pictures.items():
                        art = run_art(command(page, path))
                        if options.keep and art is not None:
                            os.makedirs(options.keep, exist_ok=True)
                            slug = re.sub(r"[^a-z0-9]+", "-", ("%s %s %s %s" % (name, kind, page, picture_name)).lower())
                            with open(os.path.join(options.keep, slug + ".txt"), "w") as kept:
                                kept.write(art)
                        results[name][picture_name] = likeness(art, path, page, coverage) if art else None
                table("%s page, %s" % (page.capitalize(), kind_title), [r[0] for r in chosen], pictures, results)


if __name__ == "__main__":
    main()
