#!/usr/bin/python3
"""Legal pictures of every format the load takes, written by every writer this machine has, exported
through the real program and judged against an independent decoder of the same file.

Usage: scripts/picture_sweep.py PROGRAM [--slice] [--only REGEX] [--keep FOLDER] [--jobs N]
       scripts/picture_sweep.py --seeds FOLDER [--only REGEX] [--jobs N]

  PROGRAM      the built rotavue (build/rotavue/rotavue)
  --slice      a representative slice (every format and every writer at least once, and the cases
               of the faults mended before): a couple of minutes on two cores
  --only REGEX only the cases whose name matches
  --keep DIR   keeps the files, the exports and the table there (else a temporary folder)
  --jobs N     programs run side by side, each in a home of its own (default: the cores, at most 6)
  --seeds DIR  exports nothing: writes every case's file at 7 x 6, followed by the byte that names
               its suffix, as seeds of the load road's fuzzing (scripts/fuzz.sh)

Each file is exported twice. First as the second photograph after a PNG of 128 x 128 whose full
size box is its own size: every photograph's full size picture is then the decoded picture saved
again as PNG at its own size (never a copy of its bytes: the files under test are never named
.png), with its transparency kept. Every "ok" is compared over all pixels with the reference
decoder of its format (REFERENCES below, with the reasons of each choice); every refusal with what
is true of the file: a legal file refused as damaged is a finding, and so is one named as not
supported unless the README names its kind so (NOT_SUPPORTED below). Then alone, as the first
photograph, whose size the program reads from its header without decoding its pixels: a crash, a
hang (no answer while the program makes no progress), another answer than after the PNG, a
size other than the decoded picture's fitted into the box, or other colours is a finding. Prints a
table of every file and the findings; exits with 1 when there is a finding, 77 when a tool it
needs is missing.
"""

import argparse
import fractions
import io
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

try:
    import numpy as np
    from PIL import Image
    import tifffile
except ImportError as missing:  # install-deps.sh installs them
    print(f"picture_sweep: skipped, {missing.name} is missing (scripts/install-deps.sh installs it)")
    sys.exit(77)

TOOLS = ["convert", "pngtopam", "pamtopam", "ppmtopcx", "pcxtoppm", "pnmtorast", "rasttopnm", "ppmtobmp",
         "pnmtotiff", "pamtogif", "pbmtoxbm", "pbmtowbmp", "ppmtotga", "pnmtosgi", "pamtopfm", "ppmtoilbm",
         "ppmtoxpm", "pamtowinicon", "tiffcp", "tiff2rgba", "opj_compress", "opj_decompress", "cwebp", "dwebp",
         "cjpeg", "djpeg", "vips", "vipsheader", "pfsinpfm", "pfsoutexr", "exrmaketiled", "pamtojpeg2k"]

# ---------------------------------------------------------------------------------------------
# Source pictures: four flat quadrants, made in code.

COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]  # red, green, blue, yellow
GREYS = [51, 128, 204, 255]  # 20, 50, 80 and 100 %
ALPHAS = [255, 255, 128, 0]  # the third quadrant half transparent, the fourth wholly

SIZES = [(1, 5), (7, 6), (9, 10), (61, 11), (301, 201)]
SLICE_SIZE = (9, 10)
TILES_ACROSS_SIZE = (61, 11)  # four tiles of 16 across, the last partial


def source_pixels(kind, width, height):
    """RGBA pixels of a source picture: 'rgb', 'grey', 'rgba', 'greya', 'bw' (black and white)."""
    pixels = np.zeros((height, width, 4), np.uint8)
    for y in range(height):
        for x in range(width):
            q = (2 if y * 2 >= height else 0) + (1 if x * 2 >= width else 0)
            if kind in ("rgb", "rgba"):
                colour = COLOURS[q]
            elif kind in ("grey", "greya"):
                colour = (GREYS[q],) * 3
            else:
                colour = (0,) * 3 if q in (0, 3) else (255,) * 3
            alpha = ALPHAS[q] if kind in ("rgba", "greya") else 255
            pixels[y, x] = colour + (alpha,)
    return pixels


class Sources:
    """The source pictures of one size as files: PNG (RGBA, RGB or L), PPM/PGM/PAM of any maxval."""

    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()

    def pixels(self, kind, size):
        return source_pixels(kind, *size)

    def png(self, kind, size):
        path = os.path.join(self.folder, f"src_{kind}_{size[0]}x{size[1]}.png")
        with self.lock:
            if not os.path.exists(path):
                p = self.pixels(kind, size)
                if kind in ("grey",):
                    image = Image.fromarray(p[:, :, 0], "L")
                elif kind == "bw":
                    image = Image.fromarray(p[:, :, 0], "L").convert("1")
                elif kind == "greya":
                    image = Image.fromarray(p[:, :, [0, 3]], "LA")
                elif kind == "rgb":
                    image = Image.fromarray(p[:, :, :3], "RGB")
                else:
                    image = Image.fromarray(p, "RGBA")
                image.save(path)
        return path

    def pnm(self, kind, size, maxval=255):
        """A raw PNM (P4 for 'bw', P5 for greys, P6 for colours, P7 with alpha) at `maxval`."""
        suffix = {"bw": "pbm", "grey": "pgm", "rgb": "ppm"}.get(kind, "pam")
        path = os.path.join(self.folder, f"src_{kind}_{size[0]}x{size[1]}_{maxval}.{suffix}")
        with self.lock:
            if not os.path.exists(path):
                write_pnm(path, self.pixels(kind, size), kind, maxval)
        return path


def write_pnm(path, pixels, kind, maxval):
    height, width = pixels.shape[:2]
    if kind == "bw":
        bits = (pixels[:, :, 0] < 128).astype(np.uint8)
        data = np.packbits(bits, axis=1).tobytes()
        header = f"P4\n{width} {height}\n".encode()
    else:
        channels = {"grey": [0], "rgb": [0, 1, 2], "greya": [0, 3], "rgba": [0, 1, 2, 3]}[kind]
        values = np.round(pixels[:, :, channels].astype(np.float64) * maxval / 255).astype(np.uint32)
        data = values.astype(">u2" if maxval > 255 else np.uint8).tobytes()
        if kind in ("grey", "rgb"):
            header = f"P{5 if kind == 'grey' else 6}\n{width} {height}\n{maxval}\n".encode()
        else:
            tupltype = "GRAYSCALE_ALPHA" if kind == "greya" else "RGB_ALPHA"
            header = (f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH {len(channels)}\nMAXVAL {maxval}\n"
                      f"TUPLTYPE {tupltype}\nENDHDR\n").encode()
    with open(path, "wb") as out:
        out.write(header + data)


def write_pfm(path, pixels, kind, little_endian=True):
    """A PFM of the source's values (0 to 1), bottom row first as the format stores them."""
    height, width = pixels.shape[:2]
    grey = kind in ("grey", "greya")
    values = pixels[:, :, [0] if grey else [0, 1, 2]].astype(np.float32) / 255
    values = values[::-1]
    data = values.astype("<f4" if little_endian else ">f4").tobytes()
    header = f"{'Pf' if grey else 'PF'}\n{width} {height}\n{-1.0 if little_endian else 1.0}\n".encode()
    with open(path, "wb") as out:
        out.write(header + data)


# ---------------------------------------------------------------------------------------------
# Cases: one file each, its writer and options, how it is made and what is true of it.

class Case:
    def __init__(self, fmt, writer, options, kind, size, suffix, make, lossy=False, item=None, expect="ok",
                 float_values=False, decoders=None):
        self.fmt = fmt
        self.writer = writer
        self.options = options
        self.kind = kind
        self.size = size
        self.suffix = suffix
        self.make = make  # make(path): writes the file
        self.lossy = lossy
        self.item = item  # the fault this case shows, where it is one: an item of issue 68, or "72 item N" (", what")
        # "ok"; "damaged" for a file cut on purpose; "undecodable" for one no decoder reads; "ok or
        # named" for one shown as its decoders show it or named as not supported or not decoding;
        # judged by the answer alone, "answer" for one whose display its format does not define
        # (shown, or named), "shown" for one no decoder here reads (shown)
        self.expect = expect
        self.float_values = float_values
        self.decoders = decoders  # its judges, where they are not its format's (decoders_of)
        self.name = re.sub(r"[^A-Za-z0-9_.=+-]+", "_", f"{fmt}-{writer}-{options}-{kind}-{size[0]}x{size[1]}")
        self.path = None
        self.reproduce = ""

    def reproducer(self):
        return self.reproduce or f"{self.writer} {self.options}"


def run(command, stdin=None, timeout=60):
    completed = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=timeout)
    if completed.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, command))}: {completed.stderr.decode(errors='replace')[-300:]}")
    return completed.stdout


def shell(command):
    """`command` run by sh, with PATH and pipes: the case's reproducer too."""
    completed = subprocess.run(["sh", "-c", command], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if completed.returncode != 0:
        raise RuntimeError(f"{command}: {completed.stderr.decode(errors='replace')[-300:]}")


def cmd_case(fmt, writer, options, kind, size, suffix, template, sources, src="png", maxval=255, **extra):
    """A case written by a command line: {src} the source file, {out} the file written."""
    case = Case(fmt, writer, options, kind, size, suffix, None, **extra)

    def make(path):
        source = sources.png(kind, size) if src == "png" else sources.pnm(kind, size, maxval)
        command = template.format(src=source, out=path)
        case.reproduce = command
        shell(command)

    case.make = make
    return case


def py_case(fmt, writer, options, kind, size, suffix, function, sources, **extra):
    """A case written in Python: function(path, pixels)."""
    case = Case(fmt, writer, options, kind, size, suffix, None, **extra)

    def make(path):
        case.reproduce = f"python3: {writer} {options}"
        function(path, sources.pixels(kind, size))

    case.make = make
    return case


def cut_case(base, suffix_note, cut, item=None):
    """A file of `base` cut short by `cut(bytes) -> bytes`: damaged, to be named so."""
    case = Case(base.fmt, base.writer, base.options + " " + suffix_note, base.kind, base.size, base.suffix, None,
                item=item, expect="damaged")

    def make(path):
        whole_path = path + ".whole." + base.suffix
        base.make(whole_path)
        with open(whole_path, "rb") as whole:
            data = whole.read()
        with open(path, "wb") as out:
            out.write(cut(data))
        case.reproduce = f"{base.reproduce or base.reproducer()}  then {suffix_note}"

    case.make = make
    return case


def imagemagick_cases(sizes, s):
    cases = []

    def im(fmt, options, kind, suffix, prefix="", note="", **extra):
        label = " ".join(part for part in (options, prefix, note) if part) or "(default)"
        for size in sizes:
            cases.append(cmd_case(fmt, "convert", label, kind, size, suffix,
                                  f"convert {{src}} {options} {prefix}{{out}}", s, **extra))

    for kind in ("rgb", "grey", "rgba", "bw"):
        im("PNG", "", kind, "PNG")
    for options in ("-define png:color-type=0 -define png:bit-depth=1", "-define png:color-type=0 -define png:bit-depth=2",
                    "-define png:color-type=0 -define png:bit-depth=4", "-define png:color-type=0 -define png:bit-depth=16",
                    "-define png:color-type=3 -define png:bit-depth=8", "-define png:color-type=2 -define png:bit-depth=16",
                    "-define png:color-type=4", "-define png:color-type=6 -define png:bit-depth=16", "-interlace PNG"):
        im("PNG", options, "grey" if "color-type=0" in options or "color-type=4" in options else "rgba", "PNG")
    for prefix in ("PNG8:", "PNG24:", "PNG32:", "PNG48:", "PNG64:", "PNG00:"):
        im("PNG", "", "rgba" if prefix in ("PNG32:", "PNG64:", "PNG8:") else "rgb", "PNG", prefix)
    for prefix in ("BMP2:", "BMP3:", "BMP:"):
        for kind in ("rgb", "rgba", "grey", "bw"):
            if prefix == "BMP2:" and kind == "rgba":
                continue
            im("BMP", "", kind, "bmp", prefix)
        im("BMP", "-type Palette", "rgb", "bmp", prefix)
    im("BMP", "-define bmp3:alpha=true", "rgba", "bmp", "BMP3:")
    im("BMP", "-type TrueColorAlpha", "rgb", "bmp", "BMP:", "(alpha all 255)")
    im("BMP", "-compress RLE -type Palette", "rgb", "bmp", "BMP3:")
    for compress in ("None", "LZW", "Zip", "RLE", "JPEG", "LZMA", "Zstd", "WebP"):
        for kind in ("rgb", "grey", "rgba"):
            im("TIFF", f"-compress {compress}", kind, "tif", lossy=compress in ("JPEG", "WebP"))
    for options in ("-depth 16", "-depth 16 -define quantum:format=floating-point", "-depth 32 -define quantum:format=floating-point",
                    "-depth 32", "-depth 4", "-depth 2", "-type Palette", "-type PaletteAlpha", "-type Bilevel",
                    "-type Grayscale -depth 4", "-type GrayscaleAlpha -depth 16", "-interlace Plane",
                    "-interlace Plane -define tiff:tile-geometry=16x16", "-define tiff:tile-geometry=16x16",
                    "-define tiff:predictor=2 -compress LZW", "-define tiff:predictor=2 -compress Zip -depth 16",
                    "-define tiff:rows-per-strip=1", "-endian MSB", "-endian LSB -depth 16", "-compress Group4",
                    "-compress Fax", "-colorspace CMYK", "-define tiff:alpha=associated", "-define tiff:alpha=unassociated",
                    # Depths between bytes and words, and CMYK with an extra sample that is no alpha (issue 72, item 3).
                    "-type TrueColor -depth 10", "-type TrueColor -depth 12", "-type TrueColorAlpha -depth 12",
                    "-type Grayscale -depth 12", "-type GrayscaleAlpha -depth 14",
                    "-colorspace CMYK -define tiff:alpha=unspecified",
                    # CMYK between bytes and words, with an extra sample that is no alpha or not (issue 77, item 2).
                    "-colorspace CMYK -depth 12", "-colorspace CMYK -depth 10 -define tiff:alpha=unspecified"):
        kind = "rgba" if "Alpha" in options or "alpha=" in options else "rgb"
        if "Group4" in options or "Fax" in options or "Bilevel" in options:
            kind = "bw"
        if "Grayscale" in options:
            kind = "greya" if "Alpha" in options else "grey"
        im("TIFF", options, kind, "tif", float_values="floating-point" in options,
           item="77 item 2" if "CMYK -depth" in options else None)
    for options in ("-quality 95 -sampling-factor 4:4:4", "-quality 90 -sampling-factor 4:2:2",
                    "-quality 90 -sampling-factor 4:2:0", "-quality 90 -interlace JPEG", "-colorspace Gray -quality 95",
                    "-colorspace CMYK -quality 95"):
        im("JPEG", options, "grey" if "Gray" in options else "rgb", "jpg", lossy=True)
    for options, kind in (("", "rgb"), ("", "rgba"), ("-interlace GIF", "rgb"), ("", "grey"), ("", "bw")):
        im("GIF", options, kind, "gif")
    im("GIF", "", "rgb", "gif", "GIF87:")
    for options in ("-compress None", "-compress RLE"):
        for kind in ("rgb", "rgba", "grey"):
            im("TGA", options, kind, "tga")
        im("TGA", options + " -type Palette", "rgb", "tga")
    for kind in ("rgb", "grey", "bw"):
        im("PCX", "", kind, "pcx")
    im("PCX", "-type Palette", "rgb", "pcx")
    for kind in ("rgb", "rgba"):
        im("ICO", "", kind, "ico")
    for options in ("-compress RLE", "-compress None", "-depth 16", "-depth 16 -compress RLE"):
        for kind in ("rgb", "grey", "rgba"):
            im("SGI", options, kind, "sgi")
    for options, kind in (("", "rgb"), ("", "rgba"), ("", "grey"), ("", "bw"), ("-type Palette", "rgb")):
        im("SUN", options, kind, "ras", item=5 if kind == "rgba" else None)
    im("SUN", "-type TrueColorAlpha", "rgb", "ras", note="(alpha all 255)", item=5)
    for kind in ("rgb", "rgba"):
        im("XPM", "", kind, "xpm")
    im("XBM", "", "bw", "xbm")
    im("WBMP", "", "bw", "wbmp")
    for kind, suffix in (("bw", "pbm"), ("grey", "pgm"), ("rgb", "ppm")):
        im("PNM", "", kind, suffix)
        im("PNM", "-compress none", kind, suffix)
        if kind != "bw":
            im("PNM", "-depth 16", kind, suffix)
    for options in ("", "-compress RLE", "-depth 16", "-colorspace CMYK"):
        for kind in ("rgb", "grey", "rgba"):
            im("PSD", options, kind, "psd")
    im("PSD", "-type Palette", "rgb", "psd", item="72 item 5")
    im("PSD", "", "rgb", "psb", "PSB:")
    im("HDR", "", "rgb", "pic", "HDR:")
    im("PFM", "", "rgb", "pfm", float_values=True)
    im("PFM", "-colorspace Gray", "grey", "pfm", float_values=True)
    for options in ("", "-quality 50", "-depth 16", "-define jp2:tilewidth=16 -define jp2:tileheight=16"):
        for kind in ("rgb", "grey", "rgba"):
            im("JP2", options, kind, "jp2", lossy="quality" in options)
    im("J2K", "", "rgb", "j2k", "J2K:")
    for options in ("-define webp:lossless=true", "-quality 90", "-define webp:lossless=true -define webp:exact=true"):
        for kind in ("rgb", "rgba"):
            im("WEBP", options, kind, "webp", lossy="lossless" not in options)
    for options in ("-define dds:compression=none", "-define dds:compression=dxt1", "-define dds:compression=dxt5"):
        for kind in ("rgb", "rgba"):
            im("DDS", options + " -define dds:mipmaps=0", kind, "dds", lossy="dxt" in options)
    for kind in ("rgb", "rgba"):
        im("MNG", "", kind, "mng")
        im("JNG", "-quality 95", kind, "jng", lossy=True)
    return cases


def netpbm_cases(sizes, s):
    cases = []

    def pbm(fmt, writer, options, kind, suffix, maxval=255, **extra):
        """`writer` given `options` (a "(...)" note in them names the source only) and the source
        as a PNM of `maxval`."""
        given = re.sub(r"\(.*?\)", "", options).strip()
        for size in sizes:
            cases.append(cmd_case(fmt, writer, options or "(default)", kind, size, suffix,
                                  f"{writer} {given} {{src}} > {{out}}", s, src="pnm", maxval=maxval, **extra))

    for options in ("", "-8bit", "-24bit", "-planes 1", "-planes 4", "-stdpalette"):
        kind = "bw" if options == "-planes 1" else "rgb"
        pbm("PCX", "ppmtopcx", options, kind, "pcx", item=7 if options == "-planes 4" else None)
    for options in ("", "-standard", "-rle"):
        for kind in ("rgb", "grey", "bw"):
            pbm("SUN", "pnmtorast", options, kind, "ras")
    for options in ("-bpp 24", "-bpp 8", "-bpp 4", "-bpp 1", "-windows -bpp 24", "-os2 -bpp 24", "-os2 -bpp 8"):
        kind = "bw" if options.endswith("-bpp 1") else "rgb"
        pbm("BMP", "ppmtobmp", options, kind, "bmp")
    for options in ("", "-lzw", "-flate", "-packbits", "-predictor 2 -lzw", "-msb2lsb", "-minisblack", "-truecolor",
                    "-rowsperstrip 1", "-g4", "-g3", "-color"):
        kind = "bw" if options in ("-g4", "-g3", "-msb2lsb", "-minisblack") else "rgb"
        pbm("TIFF", "pnmtotiff", options, kind, "tif")
    pbm("TIFF", "pnmtotiff", "(16 bits)", "rgb", "tif", maxval=65535)
    for options in ("", "-interlace", "-sort"):
        pbm("GIF", "pamtogif", options, "rgb", "gif")
    pbm("GIF", "pamtogif", "(alpha)", "rgba", "gif")
    for options in ("-x10", "-x11"):
        pbm("XBM", "pbmtoxbm", options, "bw", "xbm")
    pbm("WBMP", "pbmtowbmp", "", "bw", "wbmp")
    for options in ("-rgb", "-cmap", "-mono", "-norle -rgb"):
        kind = "grey" if options == "-mono" else "rgb"
        pbm("TGA", "ppmtotga", options, kind, "tga")
    for options in ("-rle", "-verbatim"):
        pbm("SGI", "pnmtosgi", options, "rgb", "sgi")
        pbm("SGI", "pnmtosgi", options + " (16 bits)", "rgb", "sgi", maxval=65535)
    pbm("PFM", "pamtopfm", "", "rgb", "pfm", float_values=True)
    pbm("PFM", "pamtopfm", "-endian little", "grey", "pfm", float_values=True)
    for options in ("", "-compress", "-24if", "-hamif"):
        pbm("IFF", "ppmtoilbm", options, "rgb", "iff")
    pbm("XPM", "ppmtoxpm", "", "rgb", "xpm")
    pbm("ICO", "pamtowinicon", "", "rgba", "ico")
    pbm("ICO", "pamtowinicon", "-pngthreshold 1", "rgba", "ico")
    pbm("PNG", "pnmtopng", "", "rgb", "PNG")
    pbm("PNG", "pnmtopng", "-interlace", "grey", "PNG")
    pbm("PNG", "pnmtopng", "(16 bits)", "rgb", "PNG", maxval=65535)
    for maxval in (1, 3, 15, 255, 1023, 4095, 65535):
        for kind, suffix in (("grey", "pgm"), ("rgb", "ppm")):
            pbm("PNM", "pamtopnm", f"(maxval {maxval})", kind, suffix, maxval=maxval)
            pbm("PNM", "pnmtoplainpnm", f"(maxval {maxval})", kind, suffix, maxval=maxval)
    pbm("PNM", "pamtopnm", "(P4)", "bw", "pbm")
    pbm("PNM", "pnmtoplainpnm", "(P1)", "bw", "pbm")
    pbm("JPEG", "pnmtojpeg", "-quality 95", "rgb", "jpg", lossy=True)
    pbm("JPEG", "pnmtojpeg", "-quality 95 -progressive", "grey", "jpg", lossy=True)
    return cases


def pillow_cases(sizes, s):
    cases = []

    def pil(fmt, options, kind, suffix, mode, params=None, sizes=sizes, **extra):
        params = params or {}

        def write(path, pixels, mode=mode, params=params, kind=kind, fmt=fmt):
            image = Image.fromarray(pixels, "RGBA")
            if kind in ("grey", "greya", "bw"):
                image = Image.fromarray(pixels[:, :, 0], "L") if kind != "greya" else \
                    Image.fromarray(pixels[:, :, [0, 3]], "LA")
            if mode == "I;16":
                image = Image.fromarray((pixels[:, :, 0].astype(np.uint16) * 257), "I;16")
            elif mode == "I":
                image = Image.fromarray((pixels[:, :, 0].astype(np.int32) * 257), "I")
            elif mode == "F":
                image = Image.fromarray(pixels[:, :, 0].astype(np.float32) / 255, "F")
            elif mode == "P" and kind == "rgba":
                image = image.quantize(8)
            elif mode == "P":
                image = image.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=8) if image.mode != "L" \
                    else image.convert("P")
            elif mode == "PA":
                image = image.convert("PA")
            else:
                image = image.convert(mode)
            if fmt == "ICO":  # Pillow writes only the icon sizes asked for that fit the picture: none by default
                params = dict(params, sizes=[image.size])
            image.save(path, **params)

        for size in sizes:
            label = " ".join([f"mode={mode}"] + [f"{k}={v}" for k, v in params.items()])
            cases.append(py_case(fmt, "Pillow", label, kind, size, suffix, write, s, **extra))

    for mode, kind in (("1", "bw"), ("L", "grey"), ("LA", "greya"), ("I;16", "grey"), ("I", "grey"), ("P", "rgb"),
                       ("RGB", "rgb"), ("RGBA", "rgba")):
        pil("PNG", "", kind, "PNG", mode)
    pil("PNG", "", "rgb", "PNG", "P", {"bits": 4})
    pil("PNG", "", "rgba", "PNG", "P")
    for mode, kind in (("1", "bw"), ("L", "grey"), ("P", "rgb"), ("RGB", "rgb"), ("RGBA", "rgba")):
        pil("BMP", "", kind, "bmp", mode)
    tiff_modes = (("1", "bw"), ("L", "grey"), ("LA", "greya"), ("P", "rgb"), ("RGB", "rgb"), ("RGBA", "rgba"),
                  ("CMYK", "rgb"), ("I;16", "grey"), ("I", "grey"), ("F", "grey"), ("YCbCr", "rgb"), ("LAB", "rgb"))
    for compression in (None, "tiff_lzw", "tiff_adobe_deflate", "packbits", "tiff_jpeg"):
        for mode, kind in tiff_modes:
            if compression == "tiff_jpeg" and mode not in ("L", "RGB", "YCbCr", "CMYK"):
                continue
            params = {"compression": compression} if compression else {}
            item = 1 if mode in ("L", "P") else None
            # Pillow's L*a*b* is CIELab, judged as lab_cases judges it (libtiff's RGBA reading does not
            # adapt its white point).
            lab = {"decoders": [decode_lab]} if mode == "LAB" else {}
            pil("TIFF", "", kind, "tif", mode, params, item=item, lossy=compression == "tiff_jpeg",
                float_values=mode == "F", **lab)
    for compression in ("group3", "group4"):
        pil("TIFF", "", "bw", "tif", "1", {"compression": compression})
    for mode, kind in (("1", "bw"), ("L", "grey"), ("P", "rgb"), ("RGB", "rgb"), ("RGBA", "rgba")):
        pil("GIF", "", kind, "gif", mode)
    pil("GIF", "", "rgb", "gif", "RGB", {"interlace": True})
    for mode, kind in (("1", "bw"), ("L", "grey"), ("P", "rgb"), ("RGB", "rgb")):
        pil("PCX", "", kind, "pcx", mode)
    small = [size for size in sizes if max(size) <= 256]  # an icon holds at most 256 a side
    for mode, kind in (("RGBA", "rgba"), ("RGB", "rgb"), ("P", "rgb")):
        pil("ICO", "", kind, "ico", mode, sizes=small)
    pil("ICO", "", "rgba", "ico", "RGBA", {"bitmap_format": "bmp"}, sizes=small)
    for mode, kind in (("L", "grey"), ("RGB", "rgb"), ("RGBA", "rgba")):
        pil("SGI", "", kind, "sgi", mode)
    for mode, kind in (("L", "grey"), ("LA", "greya"), ("P", "rgb"), ("RGB", "rgb"), ("RGBA", "rgba")):
        pil("TGA", "", kind, "tga", mode)
        pil("TGA", "", kind, "tga", mode, {"compression": "tga_rle"})
    for mode, kind in (("1", "bw"), ("L", "grey"), ("I", "grey"), ("RGB", "rgb")):
        pil("PNM", "", kind, {"1": "pbm", "RGB": "ppm"}.get(mode, "pgm"), mode)
    pil("XBM", "", "bw", "xbm", "1")
    for mode, kind in (("RGB", "rgb"), ("RGBA", "rgba")):
        pil("WEBP", "", kind, "webp", mode, {"lossless": True})
        pil("WEBP", "", kind, "webp", mode, {"lossless": True, "exact": True})
        pil("WEBP", "", kind, "webp", mode, {"quality": 90}, lossy=True)
    for mode, kind in (("L", "grey"), ("RGB", "rgb"), ("CMYK", "rgb")):
        pil("JPEG", "", kind, "jpg", mode, {"quality": 95}, lossy=True)
    pil("JPEG", "", "rgb", "jpg", "RGB", {"quality": 95, "subsampling": 0, "progressive": True}, lossy=True)
    for mode, kind in (("L", "grey"), ("LA", "greya"), ("RGB", "rgb"), ("RGBA", "rgba"), ("I;16", "grey")):
        pil("JP2", "", kind, "jp2", mode)
    pil("J2K", "", "rgb", "j2k", "RGB", {"no_jp2": True})
    pil("JP2", "", "rgb", "jp2", "RGB", {"irreversible": True, "quality_mode": "rates", "quality_layers": [20]},
        lossy=True)
    pil("JP2", "", "rgb", "jp2", "RGB", {"tile_size": (4, 4)})
    for mode, kind in (("RGBA", "rgba"), ("RGB", "rgb")):
        pil("DDS", "", kind, "dds", mode)
    return cases


def tiff_layout_cases(sizes, s):
    """tiffcp's and tifffile's layouts: compressions, predictors, planes, tiles, sample formats, depths."""
    cases = []
    for size in sizes:
        for kind, base in (("rgb", "rgb"), ("grey", "grey"), ("rgba", "rgba")):
            for compression in ("none", "lzw", "lzw:2", "zip", "zip:2", "packbits", "jpeg", "lzma", "zstd", "webp"):
                if compression == "jpeg" and kind == "rgba":
                    continue
                for planar in ("contig", "separate"):
                    if compression == "webp" and planar == "separate":
                        continue  # "TIFF WEBP requires data to be stored contiguously": tiffcp's file is not legal
                    for tiles in ("", "-t -w 16 -l 16"):
                        options = f"-c {compression} -p {planar} {tiles}".strip()
                        item = 8 if planar == "separate" and tiles and kind == "rgb" and compression == "none" else None
                        cases.append(cmd_case("TIFF", "tiffcp", options, kind, size, "tif",
                                              f"convert {{src}} -compress None {{out}}.in.tif && tiffcp {options} {{out}}.in.tif {{out}}",
                                              s, item=item, lossy=compression in ("jpeg", "webp")))
        cases.append(cmd_case("TIFF", "tiffcp", "-c none -s -r 1 (16 bits)", "rgb", size, "tif",
                              "convert {src} -depth 16 -compress None {out}.in.tif && tiffcp -c none -s -r 1 {out}.in.tif {out}", s))
        cases.append(cmd_case("TIFF", "tiffcp", "-c zip:2 -p separate -t (16 bits)", "rgb", size, "tif",
                              "convert {src} -depth 16 -compress None {out}.in.tif && tiffcp -c zip:2 -p separate -t {out}.in.tif {out}", s))
        cases.append(cmd_case("TIFF", "tiffcp", "-c lzw (Pillow L, no SamplesPerPixel)", "grey", size, "tif",
                              sys.executable + " -c \"from PIL import Image; Image.open('{src}').convert('L').save('{out}.in.tif')\" && tiffcp -c lzw {out}.in.tif {out}",
                              s, item=1))

        for dtype in ("uint8", "uint16", "uint32", "int8", "int16", "float16", "float32", "float64"):
            for photometric, kind in (("minisblack", "grey"), ("rgb", "rgb")):
                for planar in ("contig", "separate"):
                    for tiled in (False, True):
                        for compression in (None, "zlib"):
                            for predictor in ((None, True) if compression else (None,)):
                                options = f"dtype={dtype} photometric={photometric} planarconfig={planar}"
                                options += " tile=(16,16)" if tiled else ""
                                options += f" compression={compression}" if compression else ""
                                options += " predictor" if predictor else ""

                                def write(path, pixels, dtype=dtype, photometric=photometric, planar=planar, tiled=tiled,
                                          compression=compression, predictor=predictor, kind=kind):
                                    data = pixels[:, :, 0] if kind == "grey" else pixels[:, :, :3]
                                    values = scaled_to(data, dtype)
                                    if planar == "separate" and values.ndim == 3:
                                        values = np.moveaxis(values, 2, 0)
                                    kw = {"photometric": photometric, "planarconfig": planar}
                                    if tiled:
                                        kw["tile"] = (16, 16)
                                    if compression:
                                        kw["compression"] = compression
                                        if predictor:
                                            kw["predictor"] = True
                                    tifffile.imwrite(path, values, **kw)

                                item = 8 if dtype == "uint8" and kind == "rgb" and planar == "separate" and tiled else None
                                cases.append(py_case("TIFF", "tifffile", options, kind, size, "tif", write, s, item=item,
                                                     float_values=dtype.startswith("float")))

        def palette(path, pixels):
            colours = [tuple(c) for c in COLOURS]
            index = np.zeros(pixels.shape[:2], np.uint8)
            for i, c in enumerate(colours):
                index[np.all(pixels[:, :, :3] == c, axis=2)] = i
            colormap = np.zeros((3, 256), np.uint16)
            for i, c in enumerate(colours):
                colormap[:, i] = [v * 257 for v in c]
            tifffile.imwrite(path, index, photometric="palette", colormap=colormap)

        cases.append(py_case("TIFF", "tifffile", "photometric=palette", "rgb", size, "tif", palette, s))
        # Grey below a byte, black or white as 0 (2 bits: issue 72, item 3).
        for options in ("--bitdepth 2", "--bitdepth 2 --miniswhite", "--bitdepth 4 --miniswhite", "--bitdepth 1 --miniswhite"):
            cases.append(cmd_case("TIFF", "vips", f"tiffsave {options}", "grey", size, "tif",
                                  f"vips tiffsave {{src}} {{out}} {options}", s))

        # Grey deeper than a byte stored white as 0, whose samples FreeImage hands on as stored (16
        # bits: issue 77, item 1).
        cases.append(cmd_case("TIFF", "vips", "tiffsave --miniswhite (16 bits)", "grey", size, "tif",
                              "convert {src} -depth 16 -define png:bit-depth=16 {out}.in.png && "
                              "vips tiffsave {out}.in.png {out} --miniswhite", s, item="77 item 1"))
        # Floating point grey stored white as 0 is shown as stored, as every reader here shows it
        # (64 bits: issue 82, item 4).
        for dtype in ("uint8", "uint16", "uint32", "float32", "float64"):
            for tiled in (False, True):
                def white_is_zero(path, pixels, dtype=dtype, tiled=tiled):
                    values = scaled_to(pixels[:, :, 0], dtype)
                    values = values if dtype.startswith("float") else np.iinfo(dtype).max - values
                    tifffile.imwrite(path, values, photometric="miniswhite",
                                     **({"tile": (16, 16), "compression": "zlib"} if tiled else {}))

                options = f"dtype={dtype} photometric=miniswhite" + (" tile=(16,16) compression=zlib" if tiled else "")
                item = "77 item 1" if dtype == "uint16" and not tiled else "82 item 4" if dtype == "float64" else None
                cases.append(py_case("TIFF", "tifffile", options, "grey", size, "tif", white_is_zero, s, item=item,
                                     float_values=dtype.startswith("float")))
        cases.append(cmd_case("TIFF", "vips", "tiffsave --miniswhite (double)", "grey", size, "tif",
                              "vips cast {src} {out}.double.v double && vips linear {out}.double.v {out}.v 0.00392156862745098 0 && "
                              "vips tiffsave {out}.v {out} --miniswhite", s, item="82 item 4", float_values=True))

        def bilevel(path, pixels):
            tifffile.imwrite(path, pixels[:, :, 0] >= 128, photometric="minisblack")

        cases.append(py_case("TIFF", "tifffile", "dtype=bool photometric=minisblack", "bw", size, "tif", bilevel, s))

        def rgba_extra(path, pixels):
            tifffile.imwrite(path, pixels, photometric="rgb", extrasamples=["unassalpha"])

        cases.append(py_case("TIFF", "tifffile", "photometric=rgb extrasamples=unassalpha", "rgba", size, "tif",
                             rgba_extra, s))

        # Associated alpha: the colour stored multiplied by the alpha.
        for dtype in ("uint8", "uint16"):
            for planar in ("contig", "separate"):
                for compression in (None, "zlib"):
                    def associated(path, pixels, dtype=dtype, planar=planar, compression=compression):
                        top = float(np.iinfo(dtype).max)
                        alpha = pixels[:, :, 3:4].astype(np.float64) / 255
                        values = np.concatenate([pixels[:, :, :3] * alpha, pixels[:, :, 3:4]], axis=2) / 255 * top
                        values = np.round(values).astype(dtype)
                        if planar == "separate":
                            values = np.ascontiguousarray(np.moveaxis(values, 2, 0))
                        kw = {"compression": compression} if compression else {}
                        tifffile.imwrite(path, values, photometric="rgb", planarconfig=planar,
                                         extrasamples=["assocalpha"], **kw)

                    options = f"dtype={dtype} photometric=rgb extrasamples=assocalpha planarconfig={planar}"
                    options += f" compression={compression}" if compression else ""
                    cases.append(py_case("TIFF", "tifffile", options, "rgba", size, "tif", associated, s))
    return cases


def scaled_to(data, dtype):
    """8-bit source values as `dtype`: the full range of an integer type, 0 to 1 in floating point."""
    unit = data.astype(np.float64) / 255
    if dtype.startswith("float"):
        return unit.astype(dtype)
    info = np.iinfo(dtype)
    # Signed samples hold 0 to their largest value: libtiff and every reader take negatives as below black.
    return np.round(unit * info.max).astype(dtype)


def jpeg2000_cases(sizes, s):
    """opj_compress at every precision from 1 to 16 (from a PGM/PPM of that maxval), and its options."""
    cases = []
    for size in sizes:
        # A codestream's 6 resolution levels (the default) need 32 pixels a side.
        smaller = min(size)
        levels = "" if smaller >= 32 else f"-n {max(1, smaller.bit_length())}"
        for precision in range(1, 17):
            maxval = (1 << precision) - 1
            for kind in ("grey", "rgb"):
                for suffix in ("jp2", "j2k"):
                    item = 2 if 8 < precision < 16 else None
                    cases.append(cmd_case("JP2" if suffix == "jp2" else "J2K", "opj_compress",
                                          f"(precision {precision}) {levels}".strip(), kind, size, suffix,
                                          f"opj_compress -i {{src}} {levels} -o {{out}}", s, src="pnm", maxval=maxval,
                                          item=item))
        for options in ("-I -r 20", "-n 1", "-t 4,4", "-p RPCL -SOP -EPH", "-b 4,4 -c [8,8]", "-mct 0", "-TP R",
                        "-M 63", "-r 40,20,10"):
            for kind in ("rgb", "rgba"):
                src = "png" if kind == "rgba" else "pnm"
                given = options if "-n " in options else f"{options} {levels}".strip()
                cases.append(cmd_case("JP2", "opj_compress", given, kind, size, "jp2",
                                      f"opj_compress -i {{src}} {given} -o {{out}}", s, src=src,
                                      lossy=options.startswith("-I") or "-r 40" in options))
        for options in ("", "-mode=real -compression=4"):
            cases.append(cmd_case("J2K", "pamtojpeg2k", options or "(default)", "rgb", size, "j2k",
                                  f"pamtojpeg2k {options} {{src}} > {{out}}", s, src="pnm", lossy=bool(options)))
    return cases


def webp_cases(sizes, s):
    cases = []
    for size in sizes:
        for options in ("-lossless", "-lossless -exact", "-q 90", "-near_lossless 60", "-q 90 -sharp_yuv",
                        "-lossless -z 9", "-q 90 -alpha_q 50", "-q 90 -m 6"):
            for kind in ("rgb", "rgba"):
                cases.append(cmd_case("WEBP", "cwebp", options, kind, size, "webp",
                                      f"cwebp -quiet {options} {{src}} -o {{out}}", s,
                                      lossy="lossless" not in options or "near" in options))
    return cases


def jpeg_cases(sizes, s):
    cases = []
    for size in sizes:
        for options in ("-quality 95", "-quality 95 -progressive", "-quality 95 -arithmetic", "-quality 95 -optimize",
                        "-quality 95 -sample 1x1", "-quality 95 -restart 1", "-quality 95 -dct float",
                        "-quality 95 -grayscale", "-quality 100 -sample 2x2"):
            cases.append(cmd_case("JPEG", "cjpeg", options, "rgb", size, "jpg",
                                  f"cjpeg {options} {{src}} > {{out}}", s, src="pnm", lossy=True))
    return cases


def openexr_cases(sizes, s):
    """pfstools' OpenEXR writer (on OpenEXR's library) in every compression it offers, and OpenEXR's
    exrmaketiled in every compression; from a PFM of the source's values."""
    cases = []
    compressions = ("NO", "RLE", "ZIPS", "ZIP", "PIZ", "PXR24")
    for size in sizes:
        for kind in ("rgb", "grey"):
            for compression in compressions:
                for depth in ("", "--float32"):
                    options = f"--compression {compression} {depth}".strip()

                    def write(path, pixels, options=options, kind=kind):
                        pfm = path + ".in.pfm"
                        write_pfm(pfm, pixels, "rgb")
                        shell(f"pfsinpfm {pfm} | pfsoutexr {options} {path}")

                    cases.append(py_case("EXR", "pfsoutexr", options, kind, size, "exr", write, s,
                                         lossy=compression == "PXR24",
                                         float_values=True))
            for compression in ("none", "rle", "zip", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"):
                def tiled(path, pixels, compression=compression):
                    pfm = path + ".in.pfm"
                    write_pfm(pfm, pixels, "rgb")
                    shell(f"pfsinpfm {pfm} | pfsoutexr --compression NO {path}.in.exr && "
                          f"exrmaketiled -z {compression} -t 16 16 {path}.in.exr {path}")

                cases.append(py_case("EXR", "exrmaketiled", f"-z {compression} -t 16 16", kind, size, "exr", tiled, s,
                                     lossy=compression in ("b44", "b44a", "dwaa", "dwab", "pxr24"), float_values=True))
    return cases


def own_cases(sizes, s):
    """Files for which no tool on the machine is a writer: PFM written here, and cut files."""
    cases = []
    for size in sizes:
        for little in (True, False):
            for kind in ("rgb", "grey"):
                def write(path, pixels, little=little, kind=kind):
                    write_pfm(path, pixels, kind, little)

                cases.append(py_case("PFM", "picture_sweep", f"{'little' if little else 'big'}-endian", kind, size,
                                     "pfm", write, s, float_values=True))
    return cases


SHORT, LONG, RATIONAL = 3, 4, 5  # TIFF's field types


def tiff_bytes(entries, blocks, tiled=False):
    """A big-endian TIFF of one directory: the fields `entries` ((tag, type, values) of SHORT,
    LONG or RATIONAL values) and the strips, or with `tiled` the tiles, `blocks`, one after another
    from the header on, each at an even offset, with their offsets and byte counts."""
    data, offsets = b"", []
    for block in blocks:
        offsets.append(8 + len(data))
        data += block + b"\0" * (len(block) % 2)
    entries = sorted(list(entries) + [(324 if tiled else 273, LONG, offsets),
                                      (325 if tiled else 279, LONG, [len(block) for block in blocks])])
    directory_at = 8 + len(data)
    after = directory_at + 2 + 12 * len(entries) + 4
    directory, more = b"", b""
    for tag, kind, items in entries:
        if kind == RATIONAL:
            fractions_of = [fractions.Fraction(str(item)) for item in items]
            value = b"".join(struct.pack(">II", f.numerator, f.denominator) for f in fractions_of)
        else:
            value = struct.pack(">%d%s" % (len(items), "I" if kind == LONG else "H"), *items)
        if len(value) > 4:
            directory += struct.pack(">HHII", tag, kind, len(items), after + len(more))
            more += value
        else:
            directory += struct.pack(">HHI", tag, kind, len(items)) + value.ljust(4, b"\0")
    return b"MM\0\x2a" + struct.pack(">I", directory_at) + data + struct.pack(">H", len(entries)) + directory + \
        b"\0\0\0\0" + more


def packed_rows(values, bits):
    """Samples (rows x columns x samples, integers) packed at `bits` as TIFF packs them, big-endian:
    each row's samples one after another from the most significant bit on, the row ended at a byte."""
    bit_planes = (values.astype(np.int64)[..., None] >> np.arange(bits - 1, -1, -1)) & 1
    return np.packbits(bit_planes.reshape(values.shape[0], -1).astype(np.uint8), axis=1).tobytes()


def tiles_of(values, tile_width, tile_length):
    """The tiles of `values` (rows x columns x samples), row after row of tiles, those over the
    right and bottom edges filled up with zeros."""
    height, width = values.shape[:2]
    across, down = -(-width // tile_width), -(-height // tile_length)
    padded = np.zeros((down * tile_length, across * tile_width) + values.shape[2:], values.dtype)
    padded[:height, :width] = values
    return [padded[y * tile_length:(y + 1) * tile_length, x * tile_width:(x + 1) * tile_width]
            for y in range(down) for x in range(across)]


def write_packed_tiff(path, values, bits, photometric, extras=(), deflated=False, predictor=1):
    """A big-endian TIFF of `values` (height x width x samples) packed at `bits` a sample, in one
    strip, stored or deflated, with horizontal differencing (predictor 2: each sample less the one
    of the pixel before, modulo its depth) or not, with no tag beyond those needed: as GDAL's
    gdal_translate -co NBITS=N writes them."""
    height, width, samples = values.shape
    stored = values.astype(np.int64)
    if predictor == 2:
        stored[:, 1:] = (stored[:, 1:] - stored[:, :-1]) % (1 << bits)
    rows = packed_rows(stored, bits)
    rows = zlib.compress(rows) if deflated else rows
    entries = [(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [bits] * samples),
               (259, SHORT, [8 if deflated else 1]), (262, SHORT, [photometric]), (277, SHORT, [samples]),
               (278, LONG, [height]), (284, SHORT, [1])] + ([(317, SHORT, [predictor])] if predictor != 1 else []) + \
              ([(338, SHORT, list(extras))] if extras else [])
    with open(path, "wb") as out:
        out.write(tiff_bytes(entries, [rows]))


def packed_cmyk_cases(sizes, s):
    """CMYK packed between bytes and words, which no writer here writes but ImageMagick (GDAL's
    gdal_translate -co NBITS=12 -co PHOTOMETRIC=CMYK does), with an extra sample that is no alpha
    or not, in one strip stored or deflated (decoded a row at a time: issue 82, item 3): the source's
    colours as ink without black (issue 77, item 2). And grey and CMYK of 12 bits deflated with
    horizontal differencing (gdal_translate -co PREDICTOR=2), which libtiff does not undo at that
    depth (nor GDAL, ImageMagick or tiffcp): not one row decodes, and the file is named as one that
    does not decode (issue 82, item 5)."""
    cases = []
    for size in sizes:
        for bits, extra, deflated in ((12, False, False), (10, True, False), (14, False, False), (12, False, True),
                                      (10, True, True)):
            def write(path, pixels, bits=bits, extra=extra, deflated=deflated):
                samples = [inks_of(pixels)] + ([pixels[:, :, 3:4]] if extra else [])
                values = np.round(np.concatenate(samples, axis=2) * ((1 << bits) - 1) / 255)
                write_packed_tiff(path, values, bits, 5, [0] if extra else (), deflated)

            options = f"NBITS={bits} PHOTOMETRIC=CMYK" + (" and an extra sample" if extra else "") + \
                (" COMPRESS=DEFLATE" if deflated else "")
            item = ("82 item 3" if deflated else "77 item 2") if bits == 12 else None
            cases.append(py_case("TIFF", "picture_sweep", options + " (packed here, as gdal_translate writes)",
                                 "rgba" if extra else "rgb", size, "tif", write, s, item=item))
        for photometric, name in ((1, "MINISBLACK"), (5, "CMYK")):
            def differenced(path, pixels, photometric=photometric):
                grey = pixels[:, :, :1].astype(np.float64)
                values = grey if photometric == 1 else np.concatenate([255 - pixels[:, :, :3], grey * 0], axis=2)
                write_packed_tiff(path, np.round(values * 4095 / 255), 12, photometric, deflated=True, predictor=2)

            cases.append(py_case("TIFF", "picture_sweep", f"NBITS=12 PHOTOMETRIC={name} COMPRESS=DEFLATE PREDICTOR=2 "
                                 "(packed here, as gdal_translate writes)", "grey" if photometric == 1 else "rgb", size,
                                 "tif", differenced, s, item="82 item 5", expect="undecodable"))
    return cases


EXTRA_SAMPLES = [["unspecified"], ["unassalpha"], ["assocalpha"], ["unspecified", "unassalpha"]]
CMYK_EXTRA_SAMPLES = [["unspecified"], ["unspecified", "unspecified"], ["unspecified", "unassalpha"],
                      ["assocalpha", "unspecified"]]


def with_extra_samples(colour, alpha, extras, telling=False):
    """`colour` (0 to 255, height x width x channels) followed by a sample for each of `extras`:
    the alpha (0 to 255), the colour multiplied by it where it is associated, and where the
    sample's meaning is unspecified the greatest value (a reader that takes it for alpha shows the
    same picture) or, `telling`, the alpha's complement (one that takes it for alpha shows another)."""
    colour = colour.astype(np.float64)
    samples = []
    for extra in extras:
        if extra == "assocalpha":
            colour = colour * alpha / 255
        unspecified = 255 - alpha if telling else np.full(alpha.shape, 255.0)
        samples.append(alpha if "alpha" in extra else unspecified)
    return np.concatenate([colour] + samples, axis=2)


def inks_of(pixels):
    """The picture's colours as CMYK ink without black, 0 to 255."""
    ink = 255 - pixels[:, :, :3].astype(np.float64)
    return np.concatenate([ink, np.zeros(ink.shape[:2] + (1,))], axis=2)


def extra_samples_cases(sizes, s):
    """tifffile's pictures with extra samples in tiles of 16 x 16, in every sample format: grey
    and RGB with an extra sample of unspecified meaning, with unassociated or associated alpha, or
    with one of each; CMYK of 8 and 16 bits with one or two extra samples, alpha among them or
    not, in tiles and in strips. FreeImage's tile reader copied the tiles of such layouts into a
    bitmap of narrower pixels, past its end (issue 82, item 1: the sizes wider than a tile hold
    several across and partial ones at the right and bottom edges; the issue's files are made at
    61 x 11 also where no size is as wide), and exported CMYK with alpha among two extra samples
    opaque (item 2)."""

    def grey_or_rgb(size, dtype, photometric, extras, item=None):
        colours = "grey" if photometric == "minisblack" else "rgb"
        alpha = any("alpha" in e for e in extras)
        kind = colours + ("a" if alpha else "") if colours == "grey" else ("rgba" if alpha else "rgb")

        def write(path, pixels):
            colour = pixels[:, :, :1] if colours == "grey" else pixels[:, :, :3]
            values = with_extra_samples(colour, pixels[:, :, 3:4].astype(np.float64), extras)
            tifffile.imwrite(path, scaled_to(values, dtype), photometric=photometric, planarconfig="contig",
                             tile=(16, 16), extrasamples=extras)

        options = f"dtype={dtype} photometric={photometric} planarconfig=contig tile=(16,16) extrasamples={'+'.join(extras)}"
        return py_case("TIFF", "tifffile", options, kind, size, "tif", write, s, item=item,
                       float_values=dtype.startswith("float"))

    def cmyk(size, dtype, extras, tiled, item=None):
        alpha = any("alpha" in e for e in extras)

        def write(path, pixels):
            values = with_extra_samples(inks_of(pixels), pixels[:, :, 3:4].astype(np.float64), extras)
            tifffile.imwrite(path, scaled_to(values, dtype), photometric="separated", planarconfig="contig",
                             extrasamples=extras, **({"tile": (16, 16)} if tiled else {}))

        options = (f"dtype={dtype} photometric=separated" + (" tile=(16,16)" if tiled else "") +
                   f" extrasamples={'+'.join(extras)}")
        return py_case("TIFF", "tifffile", options, "rgba" if alpha else "rgb", size, "tif", write, s, item=item)

    issue_cases = [(grey_or_rgb, ("float32", "minisblack", ["unspecified"])),
                   (cmyk, ("uint16", ["unspecified", "unassalpha"], True))]
    cases = []
    for size in sizes:
        for dtype in ("uint8", "uint16", "uint32", "int8", "int16", "int32", "float16", "float32", "float64"):
            for photometric in ("minisblack", "rgb"):
                for extras in EXTRA_SAMPLES:
                    wide_issue_case = size[0] > 16 and (grey_or_rgb, (dtype, photometric, extras)) in issue_cases
                    cases.append(grey_or_rgb(size, dtype, photometric, extras, "82 item 1" if wide_issue_case else None))
        for dtype in ("uint8", "uint16"):
            for extras in CMYK_EXTRA_SAMPLES:
                for tiled in (True, False):
                    item = None
                    if size[0] > 16 and (cmyk, (dtype, extras, tiled)) in issue_cases:
                        item = "82 item 1"
                    elif size == SLICE_SIZE and not tiled and extras == ["unspecified", "unassalpha"]:
                        item = "82 item 2"
                    cases.append(cmyk(size, dtype, extras, tiled, item))
    if not any(size[0] > 16 for size in sizes):
        cases += [make(TILES_ACROSS_SIZE, *arguments, item="82 item 1") for make, arguments in issue_cases]
    return cases


# ---------------------------------------------------------------------------------------------
# The TIFF kinds FreeImage's reader killed the program with, read past its strips on or showed in
# wrong colours (issue 88), and those it refuses that the README does not name.

LAYOUTS = ("strips", "tiles", "planes")


def tifffile_in(path, values, layout, **fields):
    """`values` (height x width x samples) written by tifffile in `layout`: strips, tiles of 16 or
    separate planes (in strips)."""
    if layout == "planes":
        tifffile.imwrite(path, np.ascontiguousarray(np.moveaxis(values, 2, 0)), planarconfig="separate", **fields)
    else:
        tifffile.imwrite(path, values, planarconfig="contig", **({"tile": (16, 16)} if layout == "tiles" else {}),
                         **fields)


def layout_words(layout):
    """tifffile's options of `layout`, in the words of the other tifffile cases (NOT_SUPPORTED reads them)."""
    return {"strips": "planarconfig=contig", "tiles": "planarconfig=contig tile=(16,16)",
            "planes": "planarconfig=separate"}[layout]


def tiled_cmyk_cases(sizes, s):
    """8-bit CMYK without extra samples in tiles of 16 to 64, by tifffile and by tiffcp -t from
    ImageMagick's CMYK strips: FreeImage's tile reader swapped their red and blue (issue 88, item
    3). Judged by libtiff's RGBA reading, as every CMYK TIFF."""
    cases = []
    item = "88 item 3: CMYK in tiles"
    for size in sizes:
        for side in (16, 32, 48, 64):
            def write(path, pixels, side=side):
                tifffile.imwrite(path, inks_of(pixels).astype(np.uint8), photometric="separated", tile=(side, side))

            cases.append(py_case("TIFF", "tifffile", f"dtype=uint8 photometric=separated tile=({side},{side})", "rgb",
                                 size, "tif", write, s, item=item))
            options = f"-c none -t -w {side} -l {side}"
            cases.append(cmd_case("TIFF", "tiffcp", f"{options} (CMYK)", "rgb", size, "tif",
                                  f"convert {{src}} -colorspace CMYK -compress None {{out}}.in.tif && "
                                  f"tiffcp {options} {{out}}.in.tif {{out}}", s, item=item))
    return cases


def unspecified_extra_cases(sizes, s):
    """RGB with one extra sample of unspecified meaning that holds the alpha's complement, so that
    a reader that takes it for alpha shows another picture: tifffile's of 8 and 16 bits and of
    32-bit floats in strips, tiles and planes, tiffcp's JPEG of the 8-bit one (jpeg:r, the RGB
    kept: its YCbCr takes three samples only) in strips and tiles, and ImageMagick's -define
    tiff:alpha=unspecified at 8 and 16 bits. TIFF 6.0 makes such a sample no part of the picture;
    FreeImage showed it as alpha (issue 88, item 3). Judged by tifffile's samples, which leave it
    out (the JPEG ones decompressed by libtiff first), and Pillow, which reads it as RGBX padding;
    libtiff's RGBA reading and ImageMagick take it for alpha."""
    cases = []
    item = "88 item 3: RGB with an unspecified extra"
    note = "(the extra the alpha's complement)"

    def samples(pixels, dtype):
        return scaled_to(with_extra_samples(pixels[:, :, :3], pixels[:, :, 3:4].astype(np.float64), ["unspecified"],
                                            telling=True), dtype)

    for size in sizes:
        for dtype in ("uint8", "uint16", "float32"):
            for layout in LAYOUTS:
                def write(path, pixels, dtype=dtype, layout=layout):
                    tifffile_in(path, samples(pixels, dtype), layout, photometric="rgb", extrasamples=["unspecified"])

                cases.append(py_case("TIFF", "tifffile", f"dtype={dtype} photometric=rgb {layout_words(layout)} "
                                     f"extrasamples=unspecified {note}", "rgba", size, "tif", write, s, item=item,
                                     float_values=dtype.startswith("float"), decoders=[decode_tifffile]))
        for layout in ("-r 16", "-t -w 16 -l 16"):  # JPEG's strips hold a multiple of 8 rows
            def jpeg(path, pixels, layout=layout):
                tifffile.imwrite(path + ".in.tif", samples(pixels, "uint8"), photometric="rgb",
                                 extrasamples=["unspecified"])
                shell(f"tiffcp -c jpeg:r {layout} {path}.in.tif {path}")

            cases.append(py_case("TIFF", "tiffcp", f"-c jpeg:r {layout} (tifffile's RGB, extrasamples=unspecified {note})",
                                 "rgba", size, "tif", jpeg, s, item=item, lossy=True,
                                 decoders=[decode_tifffile_of_libtiff_copy, decode_pillow]))
        for depth in ("", " -depth 16"):
            cases.append(cmd_case("TIFF", "convert", f"-define tiff:alpha=unspecified{depth} (RGBA source)", "rgba",
                                  size, "tif", f"convert {{src}} -define tiff:alpha=unspecified{depth} {{out}}", s,
                                  item=item, decoders=[decode_tifffile, decode_pillow]))
    return cases


def half_float_cases(sizes, s):
    """RGB in 16-bit floating point (tifffile) with alpha, with one or with three extra samples of
    unspecified meaning (the alpha's complement), in strips, tiles and planes, and with two extra
    samples, alpha among them or not, in strips: FreeImage exported them black in strips, and
    refused two or more extras in strips by name (issue 88, items 3 and 4). Judged by tifffile's
    samples."""
    cases = []
    for size in sizes:
        for extras in (["unassalpha"], ["unspecified"], ["unspecified"] * 3, ["unspecified", "unassalpha"],
                       ["unspecified", "unspecified"]):
            for layout in LAYOUTS if len(extras) != 2 else ("strips",):
                if layout == "tiles" and extras == ["unassalpha"]:
                    continue  # extra_samples_cases writes it
                def write(path, pixels, extras=extras, layout=layout):
                    values = with_extra_samples(pixels[:, :, :3], pixels[:, :, 3:4].astype(np.float64), extras,
                                                telling=True)
                    tifffile_in(path, scaled_to(values, "float16"), layout, photometric="rgb", extrasamples=extras)

                cases.append(py_case("TIFF", "tifffile", f"dtype=float16 photometric=rgb {layout_words(layout)} "
                                     f"extrasamples={'+'.join(extras)} (unspecified ones the alpha's complement)",
                                     "rgba", size, "tif", write, s,
                                     item="88 item 3: half floats in strips" if layout == "strips" else None,
                                     float_values=True, decoders=[decode_tifffile]))
    return cases


def ycbcr_of(pixels):
    """The colours as YCbCr of ITU-R BT.601 over the full range (ReferenceBlackWhite 0 255 128 255
    128 255, as tifffile writes it and libtiff takes it where a file gives none)."""
    rgb = pixels[:, :, :3].astype(np.float64)
    luma = rgb @ np.array([0.299, 0.587, 0.114])
    return np.stack([luma, (rgb[:, :, 2] - luma) / 1.772 + 128, (rgb[:, :, 0] - luma) / 1.402 + 128], axis=2)


def write_subsampled_ycbcr(path, pixels, horizontal, vertical):
    """YCbCr subsampled `horizontal` x `vertical`, stored, in strips of two rows of data units:
    each unit's luma samples row after row, then its mean Cb and Cr."""
    height, width = pixels.shape[:2]
    across, down = -(-width // horizontal), -(-height // vertical)
    ycc = np.pad(ycbcr_of(pixels), ((0, down * vertical - height), (0, across * horizontal - width), (0, 0)), "edge")
    units = ycc.reshape(down, vertical, across, horizontal, 3)
    luma = units[..., 0].transpose(0, 2, 1, 3).reshape(down, across, vertical * horizontal)
    data = np.clip(np.round(np.concatenate([luma, units[..., 1:].mean(axis=(1, 3))], axis=2)), 0, 255).astype(np.uint8)
    entries = [(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [8] * 3), (259, SHORT, [1]),
               (262, SHORT, [6]), (277, SHORT, [3]), (278, LONG, [2 * vertical]), (284, SHORT, [1]),
               (529, RATIONAL, [0.299, 0.587, 0.114]), (530, SHORT, [horizontal, vertical]), (531, SHORT, [1]),
               (532, RATIONAL, [0, 255, 128, 255, 128, 255])]
    with open(path, "wb") as out:
        out.write(tiff_bytes(entries, [data[row:row + 2].tobytes() for row in range(0, down, 2)]))


def ycbcr_cases(sizes, s):
    """YCbCr: tifffile's, 1 x 1 subsampled and stored, in strips and in tiles of 16 (FreeImage
    refused the tiles as not decoding: issue 88, item 4), and strips subsampled 2 x 2 and 2 x 1
    written here (no writer here subsamples but in JPEG). Judged by libtiff's RGBA reading, with
    ImageMagick beside it where it reads them (Pillow reads neither tiles of YCbCr nor strips
    stored subsampled, ImageMagick not the latter); the subsampled ones as lossy codings, since
    TIFF leaves the reconstruction of the chroma to the reader (libtiff repeats each unit's)."""
    cases = []
    for size in sizes:
        for layout in ("strips", "tiles"):
            def write(path, pixels, layout=layout):
                values = np.clip(np.round(ycbcr_of(pixels)), 0, 255).astype(np.uint8)
                tifffile_in(path, values, layout, photometric="ycbcr")

            item = "88 item 4: YCbCr in tiles" if layout == "tiles" else None
            cases.append(py_case("TIFF", "tifffile", f"photometric=ycbcr {layout_words(layout)}", "rgb", size, "tif",
                                 write, s, item=item, decoders=[decode_tiff2rgba, decode_imagemagick]))
        for horizontal, vertical in ((2, 2), (2, 1)):
            def subsampled(path, pixels, horizontal=horizontal, vertical=vertical):
                write_subsampled_ycbcr(path, pixels, horizontal, vertical)

            cases.append(py_case("TIFF", "picture_sweep", f"YCbCr subsampled {horizontal}x{vertical} in strips",
                                 "rgb", size, "tif", subsampled, s, lossy=True, decoders=[decode_tiff2rgba]))
    return cases


# CIE's colorimetry: sRGB's primaries under D50 (adapted by Bradford, as Little CMS keeps them),
# the white points and Bradford's cone response.
SRGB_TO_XYZ_D50 = np.array([[0.4360747, 0.3850649, 0.1430804], [0.2225045, 0.7168786, 0.0606169],
                            [0.0139322, 0.0971045, 0.7141733]])
D50 = np.array([0.9642, 1.0, 0.8249])
BRADFORD = np.array([[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]])
LAB_EPSILON = 6 / 29


def lab_of(pixels):
    """L*a*b* (D50) of the colours in sRGB."""
    rgb = pixels[:, :, :3].astype(np.float64) / 255
    linear = np.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    t = linear @ SRGB_TO_XYZ_D50.T / D50
    f = np.where(t > LAB_EPSILON ** 3, np.cbrt(t), t / (3 * LAB_EPSILON ** 2) + 4 / 29)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], axis=2)


def srgb_of_lab(lab, white):
    """sRGB (0 to 1) of L*a*b* relative to the white point `white` (XYZ), adapted to D50 by
    Bradford where it is another, as Little CMS converts a Lab profile's colours into sRGB."""
    fy = (lab[..., 0] + 16) / 116
    f = np.stack([fy + lab[..., 1] / 500, fy, fy - lab[..., 2] / 200], axis=-1)
    xyz = np.where(f > LAB_EPSILON, f ** 3, 3 * LAB_EPSILON ** 2 * (f - 4 / 29)) * white
    adapt = np.linalg.inv(BRADFORD) @ np.diag((BRADFORD @ D50) / (BRADFORD @ white)) @ BRADFORD
    linear = np.clip(xyz @ adapt.T @ np.linalg.inv(SRGB_TO_XYZ_D50).T, 0, 1)
    return np.where(linear <= 0.0031308, linear * 12.92, 1.055 * linear ** (1 / 2.4) - 0.055)


# The photometric interpretations of L*a*b*, with how each lays L*, a* and b* into 8 or 16 bits:
# L* over the whole range; a* and b* signed (CIELab), offset by half the range (ICCLab, as the ICC
# and Adobe's TIFF notes encode them: 128 at 8 bits, 32768 at 16), or over RFC 2301's default
# Decode ranges (ITULab: a* -85 to 85, b* -75 to 125).
LAB_KINDS = {8: "cielab", 9: "icclab", 10: "itulab"}
ITU_RANGES = ((0.0, 100.0), (-85.0, 85.0), (-75.0, 125.0))


def lab_samples(lab, photometric, bits):
    """The stored samples of L*a*b* values in `photometric` (8, 9 or 10) at `bits`."""
    greatest = (1 << bits) - 1
    if photometric == 10:
        ranges = np.array(ITU_RANGES)
        return np.round((np.clip(lab, ranges[:, 0], ranges[:, 1]) - ranges[:, 0]) / (ranges[:, 1] - ranges[:, 0]) *
                        greatest).astype(np.int64)
    scale = 256 if bits == 16 else 1
    chroma = np.round(np.clip(lab[..., 1:], -128, 127) * scale).astype(np.int64)
    chroma = chroma + 128 * scale if photometric == 9 else chroma % (1 << bits)  # two's complement where signed
    return np.concatenate([np.round(lab[..., :1] / 100 * greatest).astype(np.int64), chroma], axis=2)


def lab_values(samples, photometric, bits):
    """L*a*b* of the stored samples: lab_samples undone."""
    greatest = (1 << bits) - 1
    samples = samples.astype(np.float64)
    if photometric == 10:
        ranges = np.array(ITU_RANGES)
        return samples / greatest * (ranges[:, 1] - ranges[:, 0]) + ranges[:, 0]
    scale = 256 if bits == 16 else 1
    chroma = samples[..., 1:]
    chroma = chroma - 128 * scale if photometric == 9 else np.where(chroma >= 1 << (bits - 1), chroma - (1 << bits),
                                                                     chroma)
    return np.concatenate([samples[..., :1] / greatest * 100, chroma / scale], axis=-1)


def lab_cases(sizes, s):
    """CIE L*a*b* of 8 and 16 bits in strips: tifffile's CIELab, ICCLab and ITULab of the source's
    colours under D50, and ImageMagick's -colorspace Lab. Judged by their samples through CIE's
    formulas (decode_lab, within a fifth of a level of Little CMS's unoptimised conversion). The
    decoders here disagree: libtiff's RGBA reading converts CIELab without adapting its white point
    (L* 100 shows as 255 252 222) and reads neither ICCLab nor ITULab, ImageMagick reads those as
    RGB, and Pillow's 8-bit Lab through Little CMS is off by up to 20 levels at the gamut's edge.
    As L*a*b* is defined, L* 100 with a* and b* 0 is its reference white, shown white."""
    cases = []
    for size in sizes:
        for photometric, name in LAB_KINDS.items():
            for bits in (8, 16):
                def write(path, pixels, photometric=photometric, bits=bits):
                    values = lab_samples(lab_of(pixels), photometric, bits).astype(np.uint8 if bits == 8 else np.uint16)
                    tifffile.imwrite(path, values, photometric=photometric)

                cases.append(py_case("TIFF", "tifffile", f"dtype=uint{bits} photometric={name}", "rgb", size, "tif",
                                     write, s, decoders=[decode_lab]))
        for depth in ("", " -depth 16"):
            cases.append(cmd_case("TIFF", "convert", f"-colorspace Lab{depth}", "rgb", size, "tif",
                                  f"convert {{src}} -colorspace Lab{depth} {{out}}", s, decoders=[decode_lab]))
    return cases


def odd_tile_cases(sizes, s):
    """1-bit grey and palette in tiles 9, 15 and 17 wide and 4-bit ones in tiles 3 wide (16 high),
    whose rows end within a byte: TIFF asks for tile widths of multiples of 16, and libtiff reads
    them with a warning. FreeImage placed each tile column at a whole byte, so that the columns
    drifted and the last was written past the bitmap (issue 88, item 1: the picture 61 wide holds
    several tiles across, made also where no size is as wide). Only a byte-exact writer writes
    them, here. Judged by ImageMagick (libtiff's tiles, unpacked by ImageMagick) and tifffile;
    libtiff's RGBA reading drifts itself in tiles clipped at the right edge (it skips the rest of
    a clipped tile's row in whole bytes)."""
    palettes = {1: [(200, 30, 40), (20, 60, 220)], 4: COLOURS}

    def case(size, bits, tile_width, palette, item=None):
        kind = ("rgb" if palette else "grey") if bits == 4 else "bw"

        def write(path, pixels):
            if bits == 1:
                values = (pixels[:, :, :1] >= 128).astype(np.int64)
            elif palette:
                values = np.zeros(pixels.shape[:2] + (1,), np.int64)
                for index, colour in enumerate(COLOURS):
                    values[np.all(pixels[:, :, :3] == colour, axis=2)] = index
            else:
                values = np.round(pixels[:, :, :1].astype(np.float64) * 15 / 255).astype(np.int64)
            height, width = values.shape[:2]
            entries = [(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [bits]), (259, SHORT, [1]),
                       (262, SHORT, [3 if palette else 1]), (277, SHORT, [1]), (284, SHORT, [1]),
                       (322, LONG, [tile_width]), (323, LONG, [16])]
            if palette:
                colours = np.zeros((1 << bits, 3), np.int64)
                colours[:len(palettes[bits])] = palettes[bits]
                entries.append((320, SHORT, list((colours.T * 257).reshape(-1))))
            tiles = [packed_rows(tile, bits) for tile in tiles_of(values, tile_width, 16)]
            with open(path, "wb") as out:
                out.write(tiff_bytes(entries, tiles, tiled=True))

        return py_case("TIFF", "picture_sweep", f"{bits}-bit {'palette' if palette else 'grey'} in tiles of "
                       f"{tile_width} x 16", kind, size, "tif", write, s, item=item,
                       decoders=[decode_imagemagick, decode_tifffile])

    cases = []
    layouts = [(1, 9), (1, 15), (1, 17), (4, 3)]
    for size in sizes:
        for bits, tile_width in layouts:
            for palette in (False, True):
                cases.append(case(size, bits, tile_width, palette, "88 item 1: tiles of rows within a byte"
                                  if size[0] > tile_width else None))
    if not any(size[0] > 17 for size in sizes):
        cases += [case(TILES_ACROSS_SIZE, 1, 9, False, "88 item 1: tiles of rows within a byte")]
    return cases


def untagged_half_float_cases(sizes, s):
    """Three 16-bit floating point samples a pixel in strips of 4 rows, written here: without a
    Photometric tag, and with Photometric 4 (a transparency mask, which TIFF defines of 1 bit), CFA
    (32803), LogL (32844, defined for SGILog data alone) and LinearRaw (34892). FreeImage copied
    12 bytes a pixel while it stepped 6, past the strip (issue 88, item 2). TIFF gives the tag no
    default; without it libtiff, the format's own library, reads one colour sample, grey black as 0,
    and takes the other two for extra samples (tiff2rgba shows an 8-bit red as white), while
    ImageMagick and Pillow refuse the file: the first sample as grey judges (decode_first_sample_grey).
    CFA and LinearRaw (TIFF/EP's and
    DNG's camera samples, which need the camera's colour matrices) are shown by their samples, as
    tifffile's RGB, or named as not supported; the mask and LogL have no display defined for such
    samples and no decoder here (libtiff's RGBA reading refuses all four): their answer alone is
    judged (shown, or named as not supported or as not decoding)."""
    cases = []
    for size in sizes:
        for photometric in (None, 4, 32803, 32844, 34892):
            def write(path, pixels, photometric=photometric):
                height, width = pixels.shape[:2]
                values = (pixels[:, :, :3] / 255).astype(">f2")
                entries = [(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [16] * 3), (259, SHORT, [1]),
                           (277, SHORT, [3]), (278, LONG, [4]), (284, SHORT, [1]), (339, SHORT, [3] * 3)]
                entries += [(262, SHORT, [photometric])] if photometric is not None else []
                with open(path, "wb") as out:
                    out.write(tiff_bytes(entries, [values[row:row + 4].tobytes() for row in range(0, height, 4)]))

            cases.append(py_case("TIFF", "picture_sweep", "three half floats, Photometric " +
                                 ("absent" if photometric is None else str(photometric)), "rgb", size, "tif", write, s,
                                 item="88 item 2: half floats read past" if photometric is None else None,
                                 float_values=True,
                                 decoders=[decode_first_sample_grey if photometric is None else decode_tifffile],
                                 expect={None: "ok", 32803: "ok or named", 34892: "ok or named"}.get(photometric,
                                                                                                     "answer")))
    return cases


def wide_integer_cases(sizes, s):
    """Grey of 64-bit unsigned integers, CMYK of 32-bit ones and indexed colours of 16 bits
    (tifffile), and grey of 24-bit ones (written here: no writer here writes them): FreeImage
    refuses them, and the README names none of them (issue 88, item 4). Judged by tifffile's
    samples over the depth they declare (indexed ones through their colour map, CMYK as the ink's
    complement, as libtiff's RGBA reading shows CMYK of fewer bits), ImageMagick beside it; the
    24-bit grey by its answer alone, as no decoder here reads it (tifffile needs imagecodecs for
    it, ImageMagick misplaces its samples, libtiff's RGBA reading refuses it): it must be shown."""
    item = "88 item 4: refused by name"
    cases = []
    for size in sizes:
        def grey24(path, pixels):
            height, width = pixels.shape[:2]
            values = np.round(pixels[:, :, :1].astype(np.float64) * ((1 << 24) - 1) / 255)
            entries = [(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [24]), (259, SHORT, [1]),
                       (262, SHORT, [1]), (277, SHORT, [1]), (278, LONG, [height]), (284, SHORT, [1])]
            with open(path, "wb") as out:
                out.write(tiff_bytes(entries, [packed_rows(values, 24)]))

        def grey64(path, pixels):
            # 8 bits repeated: the greatest value exactly, which a float does not hold
            tifffile.imwrite(path, pixels[:, :, 0].astype(np.uint64) * np.uint64(0x0101010101010101),
                             photometric="minisblack")

        def cmyk32(path, pixels):
            tifffile.imwrite(path, scaled_to(inks_of(pixels), "uint32"), photometric="separated")

        def palette16(path, pixels):
            index = np.full(pixels.shape[:2], 40000, np.uint16)
            colormap = np.zeros((3, 65536), np.uint16)
            for i, colour in enumerate(COLOURS):
                index[np.all(pixels[:, :, :3] == colour, axis=2)] = 1000 * i + 40000
                colormap[:, 1000 * i + 40000] = [v * 257 for v in colour]
            tifffile.imwrite(path, index, photometric="palette", colormap=colormap)

        for writer, options, kind, write in (("tifffile", "dtype=uint64 photometric=minisblack", "grey", grey64),
                                             ("tifffile", "dtype=uint32 photometric=separated", "rgb", cmyk32),
                                             ("tifffile", "dtype=uint16 photometric=palette", "rgb", palette16),
                                             ("picture_sweep", "grey of 24 bits", "grey", grey24)):
            cases.append(py_case("TIFF", writer, options, kind, size, "tif", write, s, item=item,
                                 expect="shown" if write is grey24 else "ok",
                                 decoders=[decode_tifffile, decode_imagemagick]))
    return cases


def undecodable_strip_cases(sizes, s):
    """RGB of 8 bits and grey of 16 bits in strips of 4 rows whose data is deflated under a
    Compression tag that says LZW, written here: not one row decodes (libtiff, and so tiffcp and
    ImageMagick, fail on every strip), and the file must be named as one that does not decode;
    FreeImage exported them blank, read only in part (issue 88, item 3)."""
    cases = []
    for size in sizes:
        for kind, bits, samples in (("rgb", 8, 3), ("grey", 16, 1)):
            def write(path, pixels, bits=bits, samples=samples):
                height, width = pixels.shape[:2]
                values = np.round(pixels[:, :, :samples].astype(np.float64) * ((1 << bits) - 1) / 255)
                rows = [zlib.compress(packed_rows(values[row:row + 4], bits)) for row in range(0, height, 4)]
                entries = [(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [bits] * samples),
                           (259, SHORT, [5]), (262, SHORT, [2 if samples == 3 else 1]), (277, SHORT, [samples]),
                           (278, LONG, [4]), (284, SHORT, [1])]
                with open(path, "wb") as out:
                    out.write(tiff_bytes(entries, rows))

            cases.append(py_case("TIFF", "picture_sweep", f"{bits}-bit {kind}, deflated strips under Compression LZW",
                                 kind, size, "tif", write, s, item="88 item 3: no row decodes", expect="undecodable"))
    return cases


def write_bmp32(path, pixels, header_size, alpha_mask, alpha_byte=None):
    """A 32-bit BMP in bit fields (red 00FF0000, green 0000FF00, blue 000000FF, `alpha_mask`) with a
    header of `header_size` bytes (40: the masks after it, 52: the three masks in it, 56 and more:
    the alpha mask too); its fourth bytes `alpha_byte`, else the picture's alpha."""
    height, width = pixels.shape[:2]
    rows = pixels[::-1][:, :, [2, 1, 0, 3]].copy()
    if alpha_byte is not None:
        rows[:, :, 3] = alpha_byte
    data = rows.tobytes()
    masks = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    header = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, 32, 3, len(data), 2835, 2835, 0, 0)
    if header_size == 40:
        header += masks
        extra = b""
    else:
        header += masks
        if header_size >= 56:
            header += struct.pack("<I", alpha_mask)
        extra = b""
        if header_size >= 108:
            extra += b"BGRs" + bytes(36) + bytes(12)  # LCS_WINDOWS_COLOR_SPACE, no end points or gammas
        if header_size == 124:
            extra += struct.pack("<IIII", 4, 0, 0, 0)  # LCS_GM_IMAGES, no profile
    info = header + extra
    offset = 14 + len(info)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + data)


def write_sun32(path, pixels, fourth_byte):
    """A 32-bit Sun raster (standard type, no colour map): each pixel a byte before blue, green and
    red; rows already a whole number of 16-bit words."""
    height, width = pixels.shape[:2]
    rows = np.zeros((height, width, 4), np.uint8)
    rows[:, :, 0] = pixels[:, :, 3] if fourth_byte is None else fourth_byte
    rows[:, :, 1:] = pixels[:, :, [2, 1, 0]]
    data = rows.tobytes()
    with open(path, "wb") as out:
        out.write(struct.pack(">8I", 0x59A66A95, width, height, 32, len(data), 1, 0, 0) + data)


def bmp_and_sun_cases(sizes, s):
    """32-bit BMPs in bit fields with every header, with and without an alpha mask, their fourth
    bytes all 0 or holding alpha; 32-bit Sun rasters whose fourth byte is 0 or 255."""
    cases = []
    for size in sizes:
        for header_size in (40, 52, 56, 108, 124):
            for alpha_mask, alpha_byte, kind in ((0, 0, "rgb"), (0, 255, "rgb"), (0xFF000000, 0, "rgb"),
                                                 (0xFF000000, None, "rgba")):
                if header_size < 56 and alpha_mask:
                    continue
                options = f"header {header_size} bitfields alpha mask {alpha_mask:08X} fourth bytes " + \
                          ("alpha" if alpha_byte is None else str(alpha_byte))
                item = 3 if header_size < 56 and alpha_byte == 0 else 4 if alpha_mask and alpha_byte == 0 else None

                def write(path, pixels, header_size=header_size, alpha_mask=alpha_mask, alpha_byte=alpha_byte):
                    write_bmp32(path, pixels, header_size, alpha_mask, alpha_byte)

                cases.append(py_case("BMP", "picture_sweep", options, kind, size, "bmp", write, s, item=item))
        # At the odd width and one more: an even width shows the fourth byte's reading alone.
        for width in (size[0], size[0] + 1):
            for fourth in (0, 255):
                def write(path, pixels, fourth=fourth):
                    write_sun32(path, pixels, fourth)

                item = 5 if width % 2 else 4 if fourth == 0 else None
                cases.append(py_case("SUN", "picture_sweep", f"32 bits fourth byte {fourth}", "rgb", (width, size[1]),
                                     "ras", write, s, item=item))
    return cases


def cut_cases(cases):
    """An 8-bit PCX cut exactly before its 256-colour palette (the marker byte 12 and 768 bytes)."""
    cut = []
    for case in cases:
        if case.fmt == "PCX" and case.writer in ("ppmtopcx", "convert") and \
                case.options in ("-8bit", "-type Palette") and case.expect == "ok":
            cut.append(cut_case(case, "cut before its palette", lambda data: data[:-769], item=6))
    return cut


def write_lossless_jpeg(path, pixels):
    """A lossless JPEG (SOF3, Huffman-coded, the coding of ffmpeg's ljpeg encoder) of the picture's
    colours: each sample predicted by the one to its left (the first column's by the one above, the
    first sample's by 128), the differences in the JPEG standard's luminance DC table."""
    counts = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    codes, code = [], 0
    for length, count in enumerate(counts, 1):
        codes += [(code + n, length) for n in range(count)]
        code = (code + count) << 1
    samples = pixels[:, :, :3].astype(np.int32)
    predicted = np.empty_like(samples)
    predicted[:, 1:] = samples[:, :-1]
    predicted[1:, 0] = samples[:-1, 0]
    predicted[0, 0] = 128
    bits = []
    for difference in (samples - predicted).reshape(-1):
        category = int(abs(difference)).bit_length()
        code, length = codes[category]
        bits.append(format(code, f"0{length}b"))
        if category:
            bits.append(format(difference if difference > 0 else difference + (1 << category) - 1, f"0{category}b"))
    stream = "".join(bits)
    stream += "1" * (-len(stream) % 8)
    coded = bytes(int(stream[i:i + 8], 2) for i in range(0, len(stream), 8)).replace(b"\xff", b"\xff\x00")

    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    height, width = pixels.shape[:2]
    with open(path, "wb") as out:
        frame = struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0])
        out.write(b"\xff\xd8" + segment(0xC3, frame) + segment(0xC4, bytes([0]) + bytes(counts) + bytes(range(12))) +
                  segment(0xDA, bytes([3, 1, 0, 2, 0, 3, 0, 1, 0, 0])) + coded + b"\xff\xd9")


def fifth_round_cases(sizes, s):
    """Interlaced GIFs 2 to 4 rows high (no size above is so low), whose rows past the first
    FreeImage lost; lossless JPEGs, which no tool here writes (named as not supported)."""
    cases = []
    for height in (2, 3, 4):
        size = (SLICE_SIZE[0], height)
        cases.append(cmd_case("GIF", "convert", "-interlace GIF", "rgb", size, "gif",
                              "convert {src} -interlace GIF {out}", s, item="72 item 4"))
        cases.append(cmd_case("GIF", "pamtogif", "-interlace", "rgb", size, "gif",
                              "pamtogif -interlace {src} > {out}", s, src="pnm", item="72 item 4"))
    for size in sizes:
        cases.append(py_case("JPEG", "picture_sweep", "lossless (SOF3)", "rgb", size, "jpg", write_lossless_jpeg, s,
                             item="72 item 6" if size == SLICE_SIZE else None))
    return cases


def all_cases(sizes, s):
    cases = []
    for make in (imagemagick_cases, netpbm_cases, pillow_cases, tiff_layout_cases, jpeg2000_cases, webp_cases,
                 jpeg_cases, openexr_cases, own_cases, bmp_and_sun_cases, fifth_round_cases, packed_cmyk_cases,
                 extra_samples_cases, tiled_cmyk_cases, unspecified_extra_cases, half_float_cases, ycbcr_cases,
                 lab_cases, odd_tile_cases, untagged_half_float_cases, wide_integer_cases, undecodable_strip_cases):
        cases += make(sizes, s)
    cases += cut_cases(cases)
    return cases


# ---------------------------------------------------------------------------------------------
# Kinds the README names as not supported or not taken (its words), and the cases of them.

NOT_SUPPORTED = [
    # (case name pattern, the README's words)
    (r"^TIFF-tifffile-dtype=uint(8|16)_photometric=separated.*extrasamples=[a-z+]*alpha",
     "TIFFs of these kinds are named ...: \"CMYK with an alpha channel\""),
    (r"^SGI-.*(depth_16|16_bits)", "SGI images of 16 bits a channel (which FreeImage refuses)"),
    (r"^BMP-convert-.*RLE", "a BMP ... in RLE8 or RLE4 stored top row first"),
]


def documented_unsupported(case):
    if case.fmt == "PCX":
        with open(case.path, "rb") as f:
            header = f.read(128)
        bits, planes = header[3], header[65]
        if (bits == 1 and planes in (2, 3)) or (bits in (2, 4) and planes == 1):
            return "ppmtopcx's 2-plane, 3-plane and packed PCX, which FreeImage does not read (issue 68: kept)"
        left, top, right, bottom = struct.unpack_from("<4H", header, 4)
        if left == right or top == bottom:
            return "PCX files one pixel wide or high (which FreeImage refuses)"
    for pattern, words in NOT_SUPPORTED:
        if re.search(pattern, case.name):
            return words
    with open(case.path, "rb") as f:
        data = f.read()
    return unsupported_by_contents(case.fmt, data)


def unsupported_by_contents(fmt, data):
    """The README's words for a kind not supported that the file's own bytes show, or None."""
    if fmt == "TGA" and len(data) >= 18 and data[2] in (3, 11) and data[16] == 16:
        return "Targas of grey with alpha"
    if fmt in ("JP2", "J2K"):
        at = data.find(b"\xff\x4f\xff\x51")
        if at >= 0 and len(data) >= at + 4 + 38:
            count = struct.unpack(">H", data[at + 40:at + 42])[0]
            components = [tuple(data[at + 42 + 3 * c:at + 45 + 3 * c]) for c in range(count)]
            if count not in (1, 3, 4) or len(set((c[0] & 0x7F, c[1], c[2]) for c in components)) > 1:
                return ("JPEG 2000 pictures of grey with alpha, of two or more than four components, or whose "
                        "components differ in precision or size")
    if fmt == "XPM" and re.search(rb'"[^"\n]*\sc\s+none\b', data, re.IGNORECASE):
        return 'XPMs with the transparent colour "None"'
    if fmt == "PSD" and len(data) >= 26 and struct.unpack(">H", data[24:26])[0] == 4 and \
            struct.unpack(">H", data[12:14])[0] >= 5:
        # A layer count below 0: the first channel past the colours is the merged picture's transparency.
        at = 26
        for _ in range(2):
            at += 4 + struct.unpack(">I", data[at:at + 4])[0]
        wide = 8 if struct.unpack(">H", data[4:6])[0] == 2 else 4
        section, layers = (int.from_bytes(data[at + i * wide:at + (i + 1) * wide], "big") for i in range(2))
        if section and layers and struct.unpack(">h", data[at + 2 * wide:at + 2 * wide + 2])[0] < 0:
            return "CMYK Photoshop documents whose merged picture has transparency"
    if fmt == "JPEG" and re.search(rb"\xff[\xc3\xc5-\xc7\xcb\xcd-\xcf\xde]", data.split(b"\xff\xda")[0]):
        return "lossless and hierarchical JPEGs"
    return None


# ---------------------------------------------------------------------------------------------
# Independent decoders: each returns RGBA 8-bit pixels (height x width x 4) or raises.

def pnm_pixels(data):
    """Pixels of a PNM or PAM (P1-P7), scaled from its maxval to 8 bits, with alpha where it has it."""
    magic = data[:2]
    if magic == b"P7":
        header_end = data.index(b"ENDHDR\n") + 7
        fields = dict(line.split(None, 1) for line in data[3:header_end - 7].decode().splitlines()
                      if line and not line.startswith("#") and " " in line)
        width, height, depth, maxval = (int(fields[k]) for k in ("WIDTH", "HEIGHT", "DEPTH", "MAXVAL"))
        raw = data[header_end:]
        tupltype = fields.get("TUPLTYPE", "").strip()
        values = np.frombuffer(raw, ">u2" if maxval > 255 else np.uint8, width * height * depth)
        values = values.reshape(height, width, depth).astype(np.float64)
        if tupltype.startswith("BLACKANDWHITE"):
            maxval = 1
        return to_rgba8(values, maxval)
    at = 2
    needed = 3 if magic in (b"P1", b"P4") else 4
    tokens = [magic]
    while len(tokens) < needed:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        tokens.append(data[start:at])
    width, height = int(tokens[1]), int(tokens[2])
    maxval = 1 if magic in (b"P1", b"P4") else int(tokens[3])
    depth = 3 if magic in (b"P3", b"P6") else 1
    body = data[at + 1:]
    if magic in (b"P1", b"P2", b"P3"):
        text = data[at:].decode()
        if magic == b"P1":
            digits = [int(c) for c in text if c in "01"]
        else:
            digits = [int(t) for t in text.split()]
        values = np.array(digits[:width * height * depth], np.float64)
    elif magic == b"P4":
        bits = np.unpackbits(np.frombuffer(body, np.uint8)[:((width + 7) // 8) * height].reshape(height, -1), axis=1)
        values = bits[:, :width].astype(np.float64)
    else:
        values = np.frombuffer(body, ">u2" if maxval > 255 else np.uint8, width * height * depth).astype(np.float64)
    values = values.reshape(height, width, depth)
    if magic in (b"P1", b"P4"):
        values = 1 - values  # 1 is black
    return to_rgba8(values, maxval)


def to_rgba8(values, maxval):
    """Samples of 0 to maxval (grey, grey+alpha, RGB, RGBA) as RGBA of 8 bits, rounded."""
    v = np.round(np.clip(values, 0, maxval) * 255.0 / maxval).astype(np.uint8)
    h, w, depth = v.shape
    out = np.full((h, w, 4), 255, np.uint8)
    if depth in (1, 2):
        out[:, :, :3] = v[:, :, :1]
        if depth == 2:
            out[:, :, 3] = v[:, :, 1]
    else:
        out[:, :, :3] = v[:, :, :3]
        if depth >= 4:
            out[:, :, 3] = v[:, :, 3]
    return out


def open_image(path):
    """Pillow's image of the file's bytes: its TIFF reader hands a file descriptor to libtiff, which
    may close it, so that another thread's file is closed instead."""
    with open(path, "rb") as f:
        return Image.open(io.BytesIO(f.read()))


def decode_pillow(path, case, work):
    image = open_image(path)
    if image.format != "PSD":  # a Photoshop document opens on its merged picture; frames 1 and up are its layers
        image.seek(0)
    image.load()
    if image.mode in ("I;16", "I;16B", "I;16L", "I;16N"):
        return to_rgba8(np.array(image).astype(np.float64)[:, :, None], 65535)
    if image.mode == "I":
        return to_rgba8(np.array(image).astype(np.float64)[:, :, None], 65535)
    if image.mode == "F":
        return to_rgba8(np.array(image).astype(np.float64)[:, :, None], 1.0)
    return np.array(image.convert("RGBA"))


def decode_imagemagick(path, case, work):
    # Floating point pictures (PFM, Radiance, floating TIFF) hold their values as stored: declared
    # sRGB after the read, so that ImageMagick does not lay a tone curve over the linear values.
    declare = ["-set", "colorspace", "sRGB"] if case.float_values or case.fmt in ("HDR", "PFM") else []
    data = run(["convert", path + "[0]"] + declare + ["-alpha", "set", "-type", "TrueColorAlpha", "-depth", "8",
                                                       "pam:-"])
    return pnm_pixels(data)


def decode_imagemagick_ink_alone(path, case, work):
    # ImageMagick reads a CMYK picture's extra sample of unspecified meaning as its alpha: the ink
    # alone, as TIFF means it.
    data = run(["convert", path + "[0]", "-alpha", "off", "-alpha", "set", "-type", "TrueColorAlpha", "-depth", "8",
                "pam:-"])
    return pnm_pixels(data)


def netpbm_reader(command):
    def decode(path, case, work):
        return pnm_pixels(run(command + [path]))
    decode.__name__ = command[0]
    return decode


def decode_png_netpbm(path, case, work):
    return pnm_pixels(run(["pngtopam", "-alphapam", path]))


def decode_tiff2rgba(path, case, work):
    # libtiff's RGBA reading of every photometric, depth and layout (its 16-bit samples taken by
    # their high byte: within the rounding tolerance).
    out = os.path.join(work, "tiff2rgba.tif")
    run(["tiff2rgba", "-c", "none", path, out])
    return np.array(open_image(out).convert("RGBA"))


def decode_tifffile(path, case, work):
    """The samples as stored: floating point 0 to 1, integers over the depth they declare (TIFF's
    default MaxSampleValue, 2 to the BitsPerSample less 1); of the extra samples, the first that
    is alpha (the colour divided by it where it is associated), as TIFF defines ExtraSamples: one
    of unspecified meaning is no part of the picture. Indexed colours through their colour map,
    CMYK as the complement of its ink, as libtiff's RGBA reading shows them."""
    with tifffile.TiffFile(path) as tiff:
        page = tiff.pages[0]
        values = page.asarray()
        separate = page.planarconfig == 2
        photometric, bits, colormap = page.photometric, page.bitspersample, page.colormap
        extras = [int(e) for e in page.extrasamples]
    if separate and values.ndim == 3:
        values = np.moveaxis(values, 0, 2)
    if values.ndim == 2:
        values = values[:, :, None]
    floating = values.dtype.kind == "f"
    if photometric == tifffile.PHOTOMETRIC.PALETTE and colormap is not None:
        values, greatest = np.moveaxis(colormap[:, values[:, :, 0].astype(np.int64)], 0, 2), 65535.0
    elif floating:
        greatest = 1.0
    else:
        greatest = float(np.iinfo(values.dtype).max if values.dtype.itemsize * 8 == bits else (1 << bits) - 1)
    values = values.astype(np.float64)
    colours = values.shape[2] - len(extras)
    colour = values[:, :, :colours]
    alphas = [colours + i for i, kind in enumerate(extras) if kind in (1, 2)]
    alpha = values[:, :, alphas[0]:alphas[0] + 1] if alphas else None
    if alphas and extras[alphas[0] - colours] == 1:
        colour = np.where(alpha > 0, colour * greatest / np.where(alpha > 0, alpha, 1), 0)
    if photometric == tifffile.PHOTOMETRIC.SEPARATED and colours == 4:
        colour = (greatest - colour[:, :, :3]) * (greatest - colour[:, :, 3:]) / greatest
    elif photometric == tifffile.PHOTOMETRIC.MINISWHITE and not floating:
        # White as 0: the greatest value black, as TIFF defines it (libvips agrees; ImageMagick
        # shows 32-bit grey as if black were 0). Floating point grey is shown as stored, as every
        # reader here shows it.
        colour = greatest - colour
    return to_rgba8(colour if alpha is None else np.concatenate([colour, alpha], axis=2), greatest)


def decode_first_sample_grey(path, case, work):
    """The first sample of each pixel as grey, black as 0, the others no part of the picture: a
    directory without a Photometric tag as libtiff reads it (one colour sample, grey, the rest
    extra samples of no stated meaning)."""
    with tifffile.TiffFile(path) as tiff:
        values = tiff.pages[0].asarray()
    first = (values if values.ndim == 2 else values[:, :, 0])[:, :, None].astype(np.float64)
    return to_rgba8(first, 1.0 if values.dtype.kind == "f" else float(np.iinfo(values.dtype).max))


def decode_tifffile_of_libtiff_copy(path, case, work):
    """tifffile's samples (decode_tifffile) of libtiff's stored copy of the file (tiffcp -c none),
    for the codings tifffile does not decode here (JPEG)."""
    copy = os.path.join(work, "stored.tif")
    run(["tiffcp", "-c", "none", path, copy])
    return decode_tifffile(copy, case, work)


def decode_lab(path, case, work):
    """L*a*b* samples (tifffile's, lab_values) through CIE's formulas, relative to the file's
    WhitePoint or else D50 (libtiff's default, as Adobe's TIFF notes have it), shown in sRGB as
    Little CMS shows a Lab profile's colours (srgb_of_lab). A coding tifffile lacks here (LZW without
    imagecodecs) is stored first by tiffcp, which keeps the samples and tags as they are."""
    with tifffile.TiffFile(path) as tiff:
        coded = tiff.pages[0].compression != 1
    if coded:
        stored = os.path.join(work, "lab_stored.tif")
        run(["tiffcp", "-c", "none", path, stored])
        path = stored
    with tifffile.TiffFile(path) as tiff:
        page = tiff.pages[0]
        samples = page.asarray()
        photometric, bits = int(page.photometric), page.bitspersample
        white_point = page.tags.valueof(318)
    white = D50
    if white_point:
        x, y = (white_point[0] / white_point[1], white_point[2] / white_point[3]) if len(white_point) == 4 \
            else white_point
        white = np.array([x / y, 1.0, (1 - x - y) / y])
    rgb = srgb_of_lab(lab_values(samples[:, :, :3].astype(np.int64), photometric, bits), white)
    return to_rgba8(rgb, 1.0)


def decode_opj(path, case, work):
    out = os.path.join(work, "opj.pnm")  # P5/P6, or P7 with alpha
    run(["opj_decompress", "-i", path, "-o", out])
    with open(out, "rb") as f:
        return pnm_pixels(f.read())


def decode_dwebp(path, case, work):
    return pnm_pixels(run(["dwebp", path, "-pam", "-o", "-"]))


def decode_djpeg(path, case, work):
    return pnm_pixels(run(["djpeg", "-pnm", path]))


def decode_vips_exr(path, case, work):
    width, height, bands = (int(run(["vipsheader", "-f", f, path]).decode()) for f in ("width", "height", "bands"))
    raw = os.path.join(work, "vips.raw")
    run(["vips", "cast", path, raw + ".v", "float"])
    run(["vips", "rawsave", raw + ".v", raw])
    values = np.fromfile(raw, np.float32).reshape(height, width, bands).astype(np.float64)
    return to_rgba8(values, 1.0)


# The reference decoder of each format, then the others compared with it (their disagreements are
# noted, not findings). Decisions, where decoders disagree:
# - BMP: Pillow, which reads the fourth byte of a 32-bit pixel as alpha only where an alpha mask
#   says so (BITMAPINFOHEADER has no alpha mask in BI_BITFIELDS; ImageMagick reads it as alpha);
#   but a 32-bit BI_RGB BMP, whose header says its high byte is "not used", by ImageMagick: that
#   byte is alpha unless it is 0 everywhere, as web browsers show such BMPs and as writers that
#   put alpha there (Pillow's RGBA, ImageMagick's bmp3:alpha) mean it; and one of the 52-byte
#   header, which holds no alpha mask, by bmptopnm (Pillow reads no such header, ImageMagick reads
#   an alpha mask from the bytes after it).
# - Sun raster: netpbm's rasttopnm, which reads a 32-bit raster's fourth byte as the format's
#   padding byte (ImageMagick reads it as alpha), and which is the format's reference reader.
# - TIFF: libtiff's RGBA reading (tiff2rgba), which takes a missing SamplesPerPixel as its
#   default 1, as TIFF 6.0 says; floating point samples and integers of 32 bits, which it does not
#   take, by tifffile, over the type's whole range (TIFF's default MaxSampleValue).
# - JPEG 2000: opj_decompress, which scales each component by its declared precision.
# - PCX: pcxtoppm, the writer's own reader.
# - XBM: netpbm's xbmtopbm: a set bit is the foreground, black, as X11 draws a bitmap (ImageMagick
#   agrees; Pillow reads and writes a set bit as white).
# - ICO: ImageMagick, which lays a PNG icon's alpha as the PNG holds it (Pillow shows netpbm's PNG
#   icons opaque).
# - A reference outvoted: where the two other decoders agree with each other and both differ from
#   it, they judge (libtiff's RGBA reading reads 16-bit grey tiles as black; netpbm's pngtopam
#   lays a 16-bit PNG's transparent colour on other pixels than those of that colour).
# - PNG: libpng through pngtopam; JPEG: libjpeg's djpeg; WebP: libwebp's dwebp.
# - OpenEXR: libvips (OpenEXR's library), values as stored, 0 to 1 as black to white.
# - PFM and Radiance: netpbm's pfmtopam / ImageMagick with the values as stored (the program
#   exports them without a tone curve, as the README says).
# - A picture whose every alpha is 0 is taken as opaque (issue 68: many writers leave an unused
#   fourth byte at 0), whatever the decoder shows.
REFERENCES = {
    "PNG": [decode_png_netpbm, decode_pillow, decode_imagemagick],
    "JPEG": [decode_djpeg, decode_pillow, decode_imagemagick],
    "TIFF": [decode_tiff2rgba, decode_pillow, decode_imagemagick],
    "BMP": [decode_pillow, decode_imagemagick, netpbm_reader(["bmptopnm"])],
    "GIF": [decode_pillow, decode_imagemagick],
    "PCX": [netpbm_reader(["pcxtoppm"]), decode_pillow, decode_imagemagick],
    "SUN": [netpbm_reader(["rasttopnm"]), decode_pillow, decode_imagemagick],
    "SGI": [decode_imagemagick, decode_pillow],
    "TGA": [decode_pillow, decode_imagemagick],
    "ICO": [decode_imagemagick, decode_pillow],
    "XPM": [decode_imagemagick, netpbm_reader(["xpmtoppm"])],
    "XBM": [netpbm_reader(["xbmtopbm"]), decode_imagemagick, decode_pillow],
    "WBMP": [netpbm_reader(["wbmptopbm"]), decode_imagemagick],
    "PNM": [netpbm_reader(["pamtopam"]), decode_imagemagick, decode_pillow],
    "PSD": [decode_imagemagick, decode_pillow],
    "HDR": [decode_imagemagick],
    "PFM": [netpbm_reader(["pfmtopam", "-maxval", "65535"]), decode_imagemagick],
    "EXR": [decode_vips_exr],
    "JP2": [decode_opj, decode_imagemagick, decode_pillow],
    "J2K": [decode_opj, decode_imagemagick, decode_pillow],
    "WEBP": [decode_dwebp, decode_pillow, decode_imagemagick],
    "DDS": [decode_pillow, decode_imagemagick],
    "MNG": [decode_imagemagick],
    "JNG": [decode_imagemagick],
    "IFF": [netpbm_reader(["ilbmtoppm"]), decode_imagemagick],
}


def bmp_header(path):
    """The info header's size, bits a pixel and compression of a BMP; None for any other file."""
    with open(path, "rb") as file:
        header = file.read(34)
    if len(header) < 34 or header[:2] != b"BM":
        return None
    return struct.unpack_from("<I", header, 14)[0], *struct.unpack_from("<HI", header, 28)


def decoders_of(case):
    if case.decoders:
        return list(case.decoders)
    decoders = list(REFERENCES[case.fmt])
    header = bmp_header(case.path) if case.fmt == "BMP" else None
    if header and header[1:] == (32, 0):
        # BI_RGB of 32 bits: the fourth byte is alpha unless it is 0 everywhere, as web browsers
        # show it; Pillow and bmptopnm ignore it, so ImageMagick alone judges.
        decoders = [decode_imagemagick]
    elif header and header[0] == 52:
        # A V2 header holds no alpha mask; ImageMagick reads one from the bytes after it.
        decoders = [netpbm_reader(["bmptopnm"])]
    if case.fmt == "TIFF" and "extrasamples=" in case.options and "separated" not in case.options:
        # Grey and RGB with extra samples: libtiff's RGBA reading and ImageMagick take the first
        # extra sample for alpha whatever its kind, and Pillow reads few such layouts: tifffile's
        # samples, with ExtraSamples as TIFF defines them, judge.
        decoders = [decode_tifffile]
    elif case.fmt == "TIFF" and (case.float_values or re.search(r"uint32|int32|depth 32|mode=I\b", case.options)):
        decoders = [decode_tifffile] + decoders
    elif case.fmt == "TIFF" and re.search(r"uint16 photometric=miniswhite", case.options):
        # libtiff's RGBA reading reads 16-bit grey tiles that cross the picture's edge as zeros
        # (here white), and Pillow shows 16-bit grey stored white as 0 inverted: tifffile's
        # samples, with white as 0 as TIFF defines it, judge.
        decoders = [decode_tifffile] + decoders
    if case.fmt == "TIFF" and re.search(r"-depth (9|1[0-5])\b|NBITS=(9|1[0-5])\b", case.options):
        # Depths between bytes and words: libtiff's RGBA reading refuses them, Pillow reads grey
        # unscaled and refuses colour.
        decoders = [decode_imagemagick_ink_alone if "CMYK" in case.options and "extra" in case.options or
                    "alpha=unspecified" in case.options else decode_imagemagick]
    if case.fmt == "TIFF" and "PaletteAlpha" in case.options:
        # Indexed colours with alpha: ImageMagick shows a 1-bit one's colour map wrong, Pillow and
        # libtiff's RGBA reading refuse them; tifffile's samples through the colour map judge.
        decoders = [decode_tifffile, decode_imagemagick]
    if case.fmt == "TIFF" and case.kind == "greya" and "extrasamples=" not in case.options:
        # libtiff's RGBA reading drops a grey picture's alpha
        decoders = [decode_imagemagick] + [d for d in decoders if d is not decode_imagemagick]
    return decoders


# Tolerances (largest difference of a channel): 2 for lossless codings (16 bits to 8 rounded or
# cut, floating values rounded); lossy codings (JPEG, lossy WebP, irreversible JPEG 2000, DXT,
# OpenEXR's lossy compressions) are decoded by other IDCT, upsampling and filter choices: 48 on a
# pixel (quadrant edges), 4 on average.
LOSSLESS_TOLERANCE = 2
LOSSY_TOLERANCE = 48
LOSSY_MEAN_TOLERANCE = 4.0
# The first photograph's export is a JPEG scaled into the box: means of regions, within this.
FIRST_MEAN_TOLERANCE = 24


def difference(a, b):
    """The largest and the mean channel difference of two RGBA pictures; wholly transparent pixels
    in both are alike whatever colour they carry."""
    if a.shape != b.shape:
        return None, None
    d = np.abs(a.astype(np.int32) - b.astype(np.int32))
    both_clear = (a[:, :, 3] == 0) & (b[:, :, 3] == 0)
    d[both_clear] = 0
    return int(d.max()), float(d.mean())


def opaque_when_all_clear(pixels):
    if pixels is not None and pixels.shape[2] == 4 and not pixels[:, :, 3].any():
        pixels = pixels.copy()
        pixels[:, :, 3] = 255
    return pixels


# ---------------------------------------------------------------------------------------------
# The program, driven over its socket (the README's wire format).

def qstring(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def qvariant(value):
    if isinstance(value, str):
        return struct.pack(">IB", 10, 0) + qstring(value)
    if isinstance(value, int):
        return struct.pack(">IBi", 2, 0, value)
    return struct.pack(">IBI", 11, 0, len(value)) + b"".join(map(qstring, value))


def record(name, args):
    payload = struct.pack(">IBI", 8, 0, len(args))
    for key in sorted(args, reverse=True):
        payload += qstring(key) + qvariant(args[key])
    return qstring(name) + struct.pack(">I", len(payload)) + payload


def read_exact(sock, count, quiet):
    """`count` bytes; `quiet()` is called whenever none came for the socket's timeout, and raises
    where the wait should end."""
    data = b""
    while len(data) < count:
        try:
            chunk = sock.recv(count - len(data))
        except socket.timeout:
            quiet()
            continue
        if not chunk:
            raise ConnectionError("the program closed the connection")
        data += chunk
    return data


def read_record(sock, quiet):
    def text(data, at):
        (size,) = struct.unpack_from(">I", data, at)
        return data[at + 4:at + 4 + size].decode("utf-16-be"), at + 4 + size
    (size,) = struct.unpack(">I", read_exact(sock, 4, quiet))
    name = read_exact(sock, size, quiet).decode("utf-16-be")
    (size,) = struct.unpack(">I", read_exact(sock, 4, quiet))
    payload = read_exact(sock, size, quiet)
    (count,) = struct.unpack_from(">I", payload, 5)
    args, at = {}, 9
    for _ in range(count):
        key, at = text(payload, at)
        at += 5
        args[key], at = text(payload, at)
    return name, args


LEAD_SIDE = 128
PREVIEW_SIDE = 101
# An answer is waited for as long as the program works on it: one that has not run for a minute
# (its processes' time unchanged) while the answer is due has hung, however busy the machine; one
# that works for half an hour on one small file runs on for ever.
LOOK_EVERY_S = 5
NO_PROGRESS_S = 60
RUNS_ON_S = 1800


def cpu_seconds_of_group(group):
    """The processor time the processes of the group `group` have used, their ended children's too."""
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group:
            total += sum(int(f) for f in fields[11:15])
    return total / os.sysconf("SC_CLK_TCK")


class AnswerWait:
    """Called whenever no answer came for a while: ends the wait where the program ended, or has
    made no progress for NO_PROGRESS_S, or has run on for RUNS_ON_S."""

    def __init__(self, process):
        self.process = process
        self.started = self.progressed = time.monotonic()
        self.cpu = cpu_seconds_of_group(process.pid)

    def __call__(self):
        if self.process.poll() is not None:
            raise ConnectionError(f"the program ended (exit status {self.process.returncode})")
        now, cpu = time.monotonic(), cpu_seconds_of_group(self.process.pid)
        if cpu > self.cpu:
            self.cpu, self.progressed = cpu, now
        if now - self.progressed > NO_PROGRESS_S:
            raise TimeoutError(f"hung: no answer, and no progress for {NO_PROGRESS_S} s")
        if now - self.started > RUNS_ON_S:
            raise TimeoutError(f"runs on: no answer after {RUNS_ON_S} s of work")


class Program:
    """One running program in a home of its own, exporting one file at a time after a lead PNG."""

    def __init__(self, executable, home, lead_folder):
        self.executable = executable
        self.home = home
        self.process = None
        self.sock = None
        for sub in ("config/Quorvane", "tmp", "exports"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        # The preview box is below the lead's size (the photographs are scaled for the previews),
        # the full size box is the lead's own size: "100.00%", so every photograph's full size
        # picture is the photograph saved again at its own size; PNG, as the lead is a PNG. A file
        # exported alone is scaled into the full size box fitted to the size its header gives
        # where it is larger than the preview box, else saved as decoded; a JPEG.
        with open(os.path.join(home, "config/Quorvane/Rotavue v2.conf"), "w") as conf:
            conf.write(f"[General]\noutput_width={PREVIEW_SIDE}\noutput_height={PREVIEW_SIDE}\n"
                       f"output_full_width={LEAD_SIDE}\noutput_full_height={LEAD_SIDE}\nalways_export_jpeg=false\n")
        # The program keeps its photographs in natural order of their paths: the lead's folder
        # comes before every file's.
        self.lead = os.path.join(lead_folder, "lead.png")
        self.start()

    def start(self):
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   TMPDIR=os.path.join(self.home, "tmp"), QT_QPA_PLATFORM="offscreen")
        self.log = open(os.path.join(self.home, "program.log"), "ab")
        self.process = subprocess.Popen([self.executable, "--enable-remote"], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        socket_path = os.path.join(self.home, "tmp", "qv.rotavue.ipc")
        deadline = time.monotonic() + 120
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(socket_path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError(f"the program in {self.home} did not open its socket")
                time.sleep(0.2)
        self.sock.settimeout(LOOK_EVERY_S)

    def stop(self):
        if self.sock:
            self.sock.close()
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=30)
        self.log.close()

    def export(self, path, folder, first=False):
        """The answer ("ok" or "error", message) and the full size picture of `path` (or None):
        after the lead, or with `first` alone, as the first photograph, whose size the program
        reads from its header without its pixels (a JPEG then, fitted into the boxes)."""
        files = [path] if first else [self.lead, path]
        try:
            self.sock.sendall(record("DoAction", {"Name": "Reset"}) +
                              record("LoadFiles", {"Files": files}) +
                              record("SetPath", {"Name": "ExportLocation", "Value": folder}) +
                              record("SetPath", {"Name": "OutputFolder", "Value": "x"}) +
                              record("DoAction", {"Name": "Export", "VLayers": 1}))
            _, args = read_record(self.sock, AnswerWait(self.process))
        except (OSError, ConnectionError) as failed:  # TimeoutError is an OSError
            status = self.process.poll()
            ended = "" if status is None or "ended" in str(failed) else \
                f"; the program ended ({f'signal {-status}' if status < 0 else f'exit status {status}'})"
            self.stop()
            self.start()
            return "no answer", f"{failed}{ended}", None
        picture = os.path.join(folder, "x", "full_0_0.jpg" if first else "full_0_1.png")
        return args.get("Result", "?"), args.get("Message", ""), picture if os.path.exists(picture) else None


# ---------------------------------------------------------------------------------------------
# Judging.

def refusal_of(message, path):
    """The program's reason for leaving `path` out, from its answer."""
    at = message.find(path)
    if at < 0:
        return message
    return message[at + len(path):].split("; it was left out")[0].lstrip(": ")


def judge(case, answer, message, picture, work):
    """(verdict, worst difference, note); verdicts: pass, FINDING, documented (a kind the README
    names as not supported), illegal (no decoder reads the file), skipped (no decoder to judge),
    unjudged (pixels whose display the format leaves open)."""
    why = refusal_of(message, case.path)
    if case.expect == "damaged":
        if answer == "error" and "damaged" in why:
            return "pass", "", "named as damaged"
        return "FINDING", "", f"a damaged file answered {answer}: {why or 'exported'}"
    if case.expect == "undecodable":
        if answer == "error" and "does not decode" in why:
            return "pass", "", "named as one that does not decode"
        return "FINDING", "", f"a file no decoder reads answered {answer}: {why or 'exported'}"
    if answer == "no answer":
        return "FINDING", "", message
    if case.expect in ("answer", "shown"):
        alone = "its format defines no display of it" if case.expect == "answer" else "no decoder here reads it"
        if answer == "ok" and picture is not None:
            return "unjudged", "", f"shown ({alone}: only the answer is judged)"
        if case.expect == "answer" and answer == "error" and ("not supported" in why or "does not decode" in why):
            return "unjudged", "", f"{why} ({alone}: only the answer is judged)"
        return "FINDING", "", f"answered {answer}: {why or 'exported without a picture'} ({alone}, and it must be " + \
            ("shown or named)" if case.expect == "answer" else "shown)")
    if case.expect == "ok or named" and answer == "error" and ("not supported" in why or "does not decode" in why):
        return "pass", "", f"named: {why}"
    if answer != "ok" or picture is None:
        documented = documented_unsupported(case)
        if documented and ("not supported" in why or "does not decode" in why or "not taken" in why):
            return "documented", "", f"{why} (README: {documented})"
        readers = []
        for decoder in decoders_of(case):
            try:
                decoder(case.path, case, work)
                readers.append(decoder.__name__.replace("decode_", ""))
            except Exception:
                pass
        if not readers:  # a writer's slip (its own reader refuses the file): not a legal file
            return "illegal", "", f"{why}; no independent decoder reads the file either"
        return "FINDING", "", f"refused: {why} ({', '.join(readers)} read it)"
    if case.fmt == "TIFF" and re.search(r"dtype=int|mode=I\b", case.options):
        # Signed samples: TIFF leaves their display open (SMinSampleValue and SMaxSampleValue
        # default to the type's range), and libtiff, ImageMagick and Pillow each show them
        # otherwise: only the answer is judged.
        return "unjudged", "", "signed samples, whose display TIFF leaves open"
    with open(picture, "rb") as a, open(case.path, "rb") as b:
        if a.read() == b.read():  # never so when the setup holds: a copy would judge itself
            return "FINDING", "", "exported as a copy of its bytes: not judged"
    exported = np.array(open_image(picture).convert("RGBA"))
    pictures = []
    notes = []
    for decoder in decoders_of(case):
        try:
            pictures.append((decoder.__name__.replace("decode_", ""), opaque_when_all_clear(decoder(case.path, case, work))))
        except Exception as failed:  # a decoder that can't read it: the next one judges
            notes.append(f"{decoder.__name__.replace('decode_', '')} can't read it ({str(failed)[:80].strip()})")
    if not pictures:
        return "skipped", "", "; ".join(notes) or "no decoder"
    tolerance = LOSSY_TOLERANCE if case.lossy else LOSSLESS_TOLERANCE

    def agree(a, b):
        w, _ = difference(a, b)
        return w is not None and w <= tolerance

    reference_name, reference = pictures[0]
    if len(pictures) == 3 and agree(pictures[1][1], pictures[2][1]) and not agree(reference, pictures[1][1]):
        notes.append(f"{reference_name} outvoted")
        reference_name, reference = pictures[1]
    worst, mean = difference(exported, reference)
    for name, other in pictures:
        if name != reference_name and not agree(other, reference):
            w, _ = difference(other, reference)
            notes.append(f"{name} differs from {reference_name} ({'size' if w is None else w})")
    if worst is None:
        return "FINDING", "size", (f"exported {exported.shape[1]}x{exported.shape[0]}, {reference_name} shows "
                                   f"{reference.shape[1]}x{reference.shape[0]}; " + "; ".join(notes))
    if worst > tolerance or (case.lossy and mean > LOSSY_MEAN_TOLERANCE):
        return "FINDING", str(worst), describe_difference(exported, reference, reference_name) + \
            ("; " + "; ".join(notes) if notes else "")
    return "pass", str(worst), f"as {reference_name}" + ("; " + "; ".join(notes) if notes else "")


def fitted(width, height, box_width, box_height):
    """A picture's size fitted into a box, as the export fits its boxes to the first photograph."""
    ratio = width / height
    if ratio > box_width / box_height:
        fitted_width, fitted_height = box_width, int(box_width / ratio)
    else:
        fitted_width, fitted_height = int(ratio * box_height), box_height
    return max(fitted_width, 1), max(fitted_height, 1)


def over_white(pixels):
    """RGB of RGBA pixels laid over white, as a JPEG of a transparent picture shows them."""
    rgb = pixels[:, :, :3].astype(np.float64)
    alpha = pixels[:, :, 3:4].astype(np.float64) / 255
    return rgb * alpha + 255 * (1 - alpha)


def quadrant_means(rgb):
    """The mean colour of the middle half of each quadrant: away from the edges, where scaling and
    JPEG's blocks mix neighbouring quadrants."""
    h, w = rgb.shape[:2]
    means = []
    for top in (0, h / 2):
        for left in (0, w / 2):
            y0, y1 = int(top + h / 8), max(int(top + 3 * h / 8), int(top + h / 8) + 1)
            x0, x1 = int(left + w / 8), max(int(left + 3 * w / 8), int(left + w / 8) + 1)
            means.append(rgb[y0:y1, x0:x1].reshape(-1, 3).mean(axis=0))
    return means


def header_road(road_check, path):
    """What the load road's check (qv_image_load_road_check) says of the file: (the header's size
    or None, what the load contradicts itself with)."""
    try:
        printed = run([road_check, path], timeout=600).decode(errors="replace").splitlines()
    except (RuntimeError, subprocess.TimeoutExpired) as failed:
        return None, f"the load road's check failed: {str(failed)[-200:]}"
    # Its line, among what the libraries print.
    lines = [line.split("\t") for line in printed if line.startswith(path + "\t")]
    if not lines:
        return None, "the load road's check printed no line"
    line = lines[-1]
    stored = None if line[3] == "none" else tuple(int(v) for v in line[3].split("x"))
    return stored, line[4] if len(line) > 4 else ""


# Files loaded by one process of the sanitizer build's load road, whose start takes longer than
# most loads.
SANITIZER_BATCH = 24


def sanitizer_report(sanitizer_check, paths):
    """What the sanitizer build's load road (its qv_image_load_road_check) reports of the files: a
    dependency may read or write out of bounds on a legal file without crashing the program.
    Empty where it reports nothing."""
    try:
        completed = subprocess.run([sanitizer_check] + paths, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   timeout=120 * len(paths))
    except subprocess.TimeoutExpired:
        return f"the sanitizer build's load road did not end within {120 * len(paths)} s"
    errors = completed.stderr.decode(errors="replace")
    reported = re.findall(r"^(?:SUMMARY: \w+Sanitizer: .*|.*runtime error: .*)$", errors, re.M)
    if reported or completed.returncode != 0:
        return (f"the sanitizer build's load road: {reported[0].strip() if reported else ''}"
                f" (exit status {completed.returncode})")
    return ""


def sanitizer_reports(sanitizer_check, cases, jobs):
    """What the sanitizer build's load road reports of each case's file, by the case's name: the
    files loaded SANITIZER_BATCH at a time, those of a batch with a report again one by one, to
    tell which."""
    reports, lock = {}, threading.Lock()

    def load(_, batch):
        if not sanitizer_report(sanitizer_check, [case.path for case in batch]):
            return
        for case in batch:
            report = sanitizer_report(sanitizer_check, [case.path])
            if report:
                with lock:
                    reports[case.name] = report

    each_on_threads([cases[i:i + SANITIZER_BATCH] for i in range(0, len(cases), SANITIZER_BATCH)], jobs, load)
    return reports


def judge_first(case, lead_answer, lead_picture, answer, message, picture, road):
    """(verdict, note) of the file exported alone, as the first photograph, whose size the program
    reads from its header without its pixels, against its export after the lead: a crash, a hang,
    another answer, a size other than the decoded picture's (the header's, `road`, as the load
    road's check reads it; the export's picture, fitted into the box where the export scales it),
    or other colours (the brightness of the quadrants' middles and the whole picture's colour,
    against the decoded picture scaled likewise) is a finding."""
    if answer == "no answer":
        return "FINDING", f"as the first photograph: {message}"
    stored, contradiction = road
    if contradiction:
        return "FINDING", f"the load road: {contradiction}"
    decoded = lead_picture is not None and lead_answer == "ok"
    if not decoded:
        if answer == "ok":
            return "FINDING", "refused after another photograph, exported as the first"
        return "pass", ""
    if answer != "ok" or picture is None:
        return "FINDING", f"refused as the first photograph: {refusal_of(message, case.path) or message}"
    reference = np.array(open_image(lead_picture).convert("RGBA"))
    exported = np.array(open_image(picture).convert("RGB"))
    height, width = reference.shape[:2]
    if stored is not None and stored != (width, height):
        return "FINDING", f"its header gives {stored[0]}x{stored[1]}, the decoded picture is {width}x{height}"
    # The export scales photographs beyond the preview box, into the full size box fitted to the
    # first photograph's header; it saves smaller ones as they are decoded.
    scaled = width > PREVIEW_SIDE or height > PREVIEW_SIDE
    expected = fitted(width, height, LEAD_SIDE, LEAD_SIDE) if scaled else (width, height)
    if (exported.shape[1], exported.shape[0]) != expected:
        return "FINDING", (f"as the first photograph exported {exported.shape[1]}x{exported.shape[0]}; the decoded "
                           f"picture, {width}x{height}, fits the box as {expected[0]}x{expected[1]}")
    if case.fmt == "TIFF" and re.search(r"dtype=int|mode=I\b", case.options):
        return "pass", ""  # signed samples: only the answer is judged, as on the other road
    shown = over_white(np.array(Image.fromarray(reference, "RGBA").resize(expected, Image.BILINEAR)) if scaled
                       else reference)
    exported = exported.astype(np.float64)
    # JPEG keeps each pixel's brightness but shares colour between neighbours (a picture 2 pixels
    # wide has one colour across): the quadrants' brightness, and the whole picture's colour.
    luma = np.array([0.299, 0.587, 0.114])
    worst = max([abs(float(a @ luma - b @ luma)) for a, b in zip(quadrant_means(exported), quadrant_means(shown))] +
                [float(np.abs(exported.reshape(-1, 3).mean(axis=0) - shown.reshape(-1, 3).mean(axis=0)).max())])
    if worst > FIRST_MEAN_TOLERANCE:
        return "FINDING", f"as the first photograph its quadrants' brightness or its colour differ by up to {worst:.0f}"
    return "pass", ""


def describe_difference(exported, reference, reference_name):
    """Where the pictures differ most: the quadrant centres and the worst pixel."""
    h, w = reference.shape[:2]
    d = np.abs(exported.astype(np.int32) - reference.astype(np.int32)).max(axis=2)
    y, x = np.unravel_index(int(d.argmax()), d.shape)
    parts = [f"worst at ({x},{y}): program {tuple(exported[y, x])}, {reference_name} {tuple(reference[y, x])}"]
    centres = []
    for qy in (h // 4, (3 * h) // 4):
        for qx in (w // 4, (3 * w) // 4):
            centres.append(f"{tuple(exported[qy, qx])} vs {tuple(reference[qy, qx])}")
    parts.append("quadrants " + ", ".join(centres))
    return "; ".join(parts)


# ---------------------------------------------------------------------------------------------

def slice_of(cases):
    """Every format and every writer at least once at the slice's size, and every case of the faults
    of issue 68."""
    chosen, seen = [], set()
    for case in cases:
        if case.size != SLICE_SIZE and not case.item:
            continue
        key = (case.fmt, case.writer)
        if key not in seen or case.item:
            if key not in seen or (case.item, case.kind, case.fmt) not in seen:
                chosen.append(case)
                seen.add(key)
                seen.add((case.item, case.kind, case.fmt))
    return chosen


def each_on_threads(items, jobs, work):
    """work(number, item) for each of `items` (numbered from 0), on `jobs` threads that take them
    in turn."""
    queue, lock = list(enumerate(items)), threading.Lock()

    def worker():
        while True:
            with lock:
                if not queue:
                    return
                number, item = queue.pop(0)
            work(number, item)

    threads = [threading.Thread(target=worker) for _ in range(max(1, jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


SEED_SIZE = (7, 6)
# Of files in tiles (of 16 where the writer is asked for a size): wider than one, the second partial.
TILED_SEED_SIZE = (20, 6)


def seed_suffix_bytes():
    """The byte that names each suffix at the end of a load road fuzzing input, read from the
    fuzz target's own list (qv_toolkit/fuzz/load_road.h)."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qv_toolkit", "fuzz", "load_road.h")
    with open(header) as source:
        listed = re.search(r"suffixes = \{(.*?)\};", source.read(), re.S).group(1)
    return {suffix: number for number, suffix in enumerate(re.findall(r'"([^"]*)"', listed))}


def seeds_declaring_huge_pictures():
    """Seeds of no case, by their names: 8-bit YCbCr (subsampled 2 x 2) and CIE L*a*b* TIFFs,
    deflated, that declare 65536 x 65537 pixels in one strip and hold the data of two rows.
    FreeImage's RGBA road took such a picture's size in 32 bits and wrote its rows past a raster
    of 256 KiB (issue 88, item 1). No case is of this size: the picture would take 17 GB. The load
    road's own seeds (qv_image_load_road_seeds) are files that load whole; the fuzzer grows the
    data from these."""
    seeds = {}
    for name, photometric, fields in (("ycbcr", 6, [(530, SHORT, [2, 2])]), ("cielab", 8, [])):
        entries = [(256, LONG, [65536]), (257, LONG, [65537]), (258, SHORT, [8] * 3), (259, SHORT, [8]),
                   (262, SHORT, [photometric]), (277, SHORT, [3]), (278, LONG, [65537]), (284, SHORT, [1])] + fields
        two_rows = bytes(65536 * 3 * 2) if photometric == 8 else bytes(65536 // 2 * 6)
        seeds[f"TIFF-{name}-65536x65537.tif"] = tiff_bytes(entries, [zlib.compress(two_rows)])
    return seeds


def write_seeds(folder, jobs, only):
    """Every case's file at SEED_SIZE, and those in tiles also at TILED_SEED_SIZE, each followed by
    the byte that names its suffix (none where the fuzz target does not list it: the contents then
    tell the format, as qv_image_load_road_check names it), and those declaring huge pictures, into
    `folder`, as seeds of the load road's fuzzing. Returns the number written."""
    os.makedirs(folder, exist_ok=True)
    numbers = seed_suffix_bytes()
    work = tempfile.mkdtemp(prefix="picture_seeds.")
    sources = Sources(work)
    cases = all_cases([SEED_SIZE], sources) + [c for c in all_cases([TILED_SEED_SIZE], sources)
                                              if re.search(r"tile|-t\b", c.options)]
    cases = [c for c in cases if not only or re.search(only, c.name)]
    lock, written = threading.Lock(), []

    def write(number, case):
        path = os.path.join(work, f"{case.name}-{number}.{case.suffix}")
        try:
            case.make(path)
            with open(path, "rb") as made:
                data = made.read()
        except Exception:
            return  # a writer that does not write it: no seed
        with open(os.path.join(folder, f"sweep-{case.name}"), "wb") as seed:
            seed.write(data + bytes([numbers.get(case.suffix.lower(), numbers[""])]))
        with lock:
            written.append(case.name)

    each_on_threads(cases, jobs, write)
    shutil.rmtree(work, ignore_errors=True)
    for name, data in seeds_declaring_huge_pictures().items():
        if not only or re.search(only, name):
            with open(os.path.join(folder, f"sweep-{name.rsplit('.', 1)[0]}"), "wb") as seed:
                seed.write(data + bytes([numbers["tif"]]))
            written.append(name)
    return len(written)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?")
    parser.add_argument("--slice", action="store_true")
    parser.add_argument("--only")
    parser.add_argument("--keep")
    parser.add_argument("--jobs", type=int, default=min(os.cpu_count() or 2, 6))
    parser.add_argument("--seeds")
    parser.add_argument("--road-check")
    parser.add_argument("--sanitizer-road-check")
    options = parser.parse_args()

    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"picture_sweep: skipped, missing tools: {' '.join(missing)} (scripts/install-deps.sh installs them)")
        return 77
    if options.seeds:
        count = write_seeds(os.path.abspath(options.seeds), options.jobs, options.only)
        print(f"picture_sweep: {count} seeds written to {options.seeds}")
        return 0
    if not options.program or not os.access(options.program, os.X_OK):
        print(f"picture_sweep: no program at {options.program}")
        return 2
    # Built beside the program: <build>/rotavue/rotavue and <build>/qv_toolkit/tests/image/.
    road_check = options.road_check or os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(options.program))),
                                                    "qv_toolkit", "tests", "image", "qv_image_load_road_check")
    if not os.access(road_check, os.X_OK):
        print(f"picture_sweep: no load road check at {road_check} (cmake --build <build> --target qv_image_load_road_check)")
        return 2
    # The sanitizer build's, where it is built beside the program's build (build-sanitize).
    sanitizer_check = options.sanitizer_road_check or os.path.join(
        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(options.program)))), "build-sanitize",
        "qv_toolkit", "tests", "image", "qv_image_load_road_check")
    if not os.access(sanitizer_check, os.X_OK) or os.path.samefile(sanitizer_check, road_check):
        sanitizer_check = None
    print(f"picture_sweep: the sanitizer build's load road {'at ' + sanitizer_check if sanitizer_check else 'is not built'}",
          flush=True)

    root = os.path.abspath(options.keep) if options.keep else tempfile.mkdtemp(prefix="picture_sweep.")
    for sub in ("0lead", "sources", "files", "homes", "work"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    Image.new("RGB", (LEAD_SIDE, LEAD_SIDE), (128, 128, 128)).save(os.path.join(root, "0lead", "lead.png"))
    sources = Sources(os.path.join(root, "sources"))
    cases = all_cases([SLICE_SIZE] if options.slice else SIZES, sources)
    if options.slice:
        cases = slice_of(cases)
    if options.only:
        cases = [c for c in cases if re.search(options.only, c.name)]
    names = set()
    for i, case in enumerate(cases):
        if case.name in names:
            case.name += f"-{i}"
        names.add(case.name)
        case.path = os.path.join(root, "files", case.name + "." + case.suffix)

    # Each worker writes a file, exports it through its program and judges it, one case after
    # the other: writing and exporting run side by side.
    unwritten = []
    results = {}
    queue = list(cases)
    lock = threading.Lock()
    started = time.monotonic()

    def worker(number):
        home = os.path.join(root, "homes", f"program{number}")
        program = Program(os.path.abspath(options.program), home, os.path.join(root, "0lead"))
        work = os.path.join(root, "work", f"w{number}")
        os.makedirs(work, exist_ok=True)
        try:
            while True:
                with lock:
                    if not queue:
                        return
                    case = queue.pop(0)
                try:
                    case.make(case.path)
                except Exception as failed:
                    with lock:
                        unwritten.append((case, str(failed)))
                    continue
                folder = os.path.join(home, "exports", case.name)
                answer, message, picture = program.export(case.path, folder)
                first_folder = folder + ".first"
                first_answer, first_message, first_picture = program.export(case.path, first_folder, first=True)
                try:
                    verdict, worst, note = judge(case, answer, message, picture, work)
                    first_verdict, first_note = judge_first(case, answer, picture, first_answer, first_message,
                                                            first_picture, header_road(road_check, case.path))
                    if first_verdict == "FINDING":
                        verdict, note = "FINDING", "; ".join(n for n in (first_note, note) if n)
                    if options.keep:
                        for exported, suffix in ((picture, ".exported.png"), (first_picture, ".first.jpg")):
                            if exported:
                                shutil.copy(exported, os.path.join(root, "files", case.name + suffix))
                except Exception as failed:
                    verdict, worst, note = "FINDING", "", f"the judge failed: {failed}"
                answer = answer if first_answer == answer else f"{answer}/{first_answer}"
                shutil.rmtree(folder, ignore_errors=True)
                shutil.rmtree(first_folder, ignore_errors=True)
                with lock:
                    results[case.name] = (answer, verdict, worst, note)
        finally:
            program.stop()

    threads = [threading.Thread(target=worker, args=(n,)) for n in range(max(1, min(options.jobs, len(cases))))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    unwritten_names = {c.name for c, _ in unwritten}
    if sanitizer_check:
        written = [case for case in cases if case.name not in unwritten_names]
        for name, report in sanitizer_reports(sanitizer_check, written, options.jobs).items():
            answer, _, worst, note = results.get(name, ("?", "", "", ""))
            results[name] = (answer, "FINDING", worst, "; ".join(n for n in (report, note) if n))

    lines = [f"{'file':70} | {'writer':13} | {'options':50} | answer | verdict | worst | note"]
    findings = []
    counts = {}
    for case in cases:
        if case.name in unwritten_names:
            continue
        answer, verdict, worst, note = results.get(case.name, ("?", "FINDING", "", "not exported"))
        counts[verdict] = counts.get(verdict, 0) + 1
        lines.append(f"{case.name:70} | {case.writer:13} | {case.options[:50]:50} | {answer:6} | {verdict:7} | "
                     f"{worst:5} | {note}")
        if verdict == "FINDING":
            item = f"[issue {case.item if isinstance(case.item, str) else f'68 item {case.item}'}] " if case.item else ""
            findings.append(f"{item}{case.name}: {note}\n    made by: {case.reproducer()}\n    file: {case.path}")
    lines.append("")
    lines.append(f"{len(cases)} cases: " + ", ".join(f"{v} {n}" for v, n in sorted(counts.items())) +
                 f"; {len(unwritten)} not written by their writer; {time.monotonic() - started:.0f} s of exports")
    for case, why in unwritten:
        lines.append(f"not written: {case.name}: {why.strip()[:200]}")
    lines.append("")
    lines.append(f"Findings ({len(findings)}):" if findings else "No findings.")
    lines += findings
    report = "\n".join(lines)
    print(report)
    if options.keep:
        with open(os.path.join(root, "table.txt"), "w") as out:
            out.write(report + "\n")
    else:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
