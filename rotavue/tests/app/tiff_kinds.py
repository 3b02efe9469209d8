# The TIFFs of the program tests of TIFF kinds (tiff_kinds_program_test.cpp), written by the writers
# on this machine (tifffile, tiffcp, ImageMagick) and, for layouts none of them writes, here:
#   tiff_kinds.py decoded FOLDER JUDGES   kinds the program shows, each with what it should show
#                                         (a PNG or libtiff's RGBA reading) under its name in JUDGES
#   tiff_kinds.py named FOLDER            kinds it names as not supported, pictures too large to
#                                         hold and files of which no row decodes
# Quarters of 61 x 41 (the points judged lie inside them) unless a file says otherwise.
import shutil, struct, subprocess, sys, zlib, numpy, tifffile
from PIL import Image

W, H = 61, 41


def quarters(values, w=W, h=H):
    values = [numpy.atleast_1d(numpy.asarray(v, numpy.float64)) for v in values]
    picture = numpy.zeros((h, w, len(values[0])))
    for i, value in enumerate(values):
        picture[slice(0, h // 2) if i < 2 else slice(h // 2, h), slice(0, w // 2) if i % 2 == 0 else slice(w // 2, w)] = value
    return picture


GREYS = quarters([0.2, 0.5, 0.8, 0.65])
COLOUR = quarters([(1, 0, 0), (0, 1, 0), (0.2, 0.4, 0.9), (1, 1, 0)])
ALPHA = quarters([1, 1, 0.5, 1])

# A TIFF written here, as TIFF defines it, where no writer on this machine writes the layout: the
# samples of `values` (rows, columns, samples) of `bits` each, of `form` (1 unsigned, 2 signed, 3
# floating point), in strips of `rows` rows or tiles of `tile` (width, rows; the edge ones padded),
# in one plane or in planes of their own (planar 2), stored or deflated (compression 8; 'lzw' is
# deflated data under the tag of LZW, which no decoder reads), in the byte order `order`;
# `photometric` None leaves the tag out. Samples of 8, 16, 32 and 64 bits (and 24 in floating point)
# are numbers in the file's byte order, the others packed from the most significant bit on, each row
# of a strip or tile ended at a byte.
def tiff_written_here(path, values, bits, photometric, form=1, extras=(), rows=None, tile=None, planar=1,
                      compression=1, order='<', colormap=None, subsampling=None, more_tags=()):
    height, width, samples = values.shape
    def packed(block):
        h, w, s = block.shape
        if form == 3 and bits in (16, 32, 64):
            return block.astype(numpy.dtype('f%d' % (bits // 8)).newbyteorder(order)).tobytes()
        if form == 3 and bits == 24:
            # Sign, 7 bits of exponent (bias 63), 16 of mantissa, as libtiff reads them.
            out = bytearray()
            for v in block.astype(numpy.float64).reshape(-1):
                m, e = numpy.frexp(v)
                word = 0 if v == 0 else ((int(e) + 62) << 16) | (int(round((abs(m) * 2 - 1) * 65536)) & 0xFFFF)
                word |= (1 << 23) if v < 0 else 0
                out += word.to_bytes(3, 'little' if order == '<' else 'big')
            return bytes(out)
        if bits in (8, 16, 32, 64):
            kind = numpy.dtype(('u' if form == 1 else 'i') + str(bits // 8)).newbyteorder(order)
            return block.astype(numpy.int64).astype(kind).tobytes()
        stored = block.astype(numpy.int64) & ((1 << bits) - 1)
        bit_planes = (stored[:, :, :, None] >> numpy.arange(bits - 1, -1, -1)) & 1
        return numpy.packbits(bit_planes.reshape(h, -1).astype(numpy.uint8), axis=1).tobytes()
    planes = [values] if planar == 1 else [values[:, :, s:s + 1] for s in range(samples)]
    blocks = []
    for plane in planes:
        if tile:
            tw, th = tile
            across, down = -(-width // tw), -(-height // th)
            padded = numpy.zeros((down * th, across * tw, plane.shape[2]), plane.dtype)
            padded[:height, :width] = plane
            for ty in range(down):
                for tx in range(across):
                    blocks.append(packed(padded[ty * th:(ty + 1) * th, tx * tw:(tx + 1) * tw]))
        else:
            step = rows or height
            for top in range(0, height, step):
                blocks.append(packed(plane[top:top + step]))
    if compression in (8, 'lzw'):
        blocks = [zlib.compress(b) for b in blocks]
    offsets, at = [], 8
    for b in blocks:
        offsets.append(at)
        at += len(b) + len(b) % 2
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * samples),
               (259, 3, [5 if compression == 'lzw' else compression]), (277, 3, [samples]), (284, 3, [planar]),
               (339, 3, [form] * samples)]
    entries += [(262, 3, [photometric])] if photometric is not None else []
    entries += [(322, 4, [tile[0]]), (323, 4, [tile[1]]), (324, 4, offsets), (325, 4, [len(b) for b in blocks])] if tile \
        else [(273, 4, offsets), (278, 4, [rows or height]), (279, 4, [len(b) for b in blocks])]
    entries += [(338, 3, list(extras))] if extras else []
    entries += [(320, 3, list(colormap))] if colormap is not None else []
    entries += [(530, 3, list(subsampling))] if subsampling else []
    entries += list(more_tags)
    entries.sort()
    after = at + 2 + 12 * len(entries) + 4
    directory, more = b'', b''
    for tag, kind, items in entries:
        data = bytes(items) if kind == 7 else struct.pack(order + '%d%s' % (len(items), 'I' if kind == 4 else 'H'), *items)
        if len(data) > 4:
            directory += struct.pack(order + 'HHII', tag, kind, len(items), after + len(more))
            more += data + b'\0' * (len(data) % 2)
        else:
            directory += struct.pack(order + 'HHI', tag, kind, len(items)) + data.ljust(4, b'\0')
    with open(path, 'wb') as out:
        out.write((b'II*\0' if order == '<' else b'MM\0*') + struct.pack(order + 'I', at) +
                  b''.join(b + b'\0' * (len(b) % 2) for b in blocks) + struct.pack(order + 'H', len(entries)) +
                  directory + b'\0\0\0\0' + more)


# L*a*b* (D50) of colours in sRGB (0 to 1), by CIE's formulas: the sRGB primaries adapted to D50 by
# Bradford, as Little CMS's sRGB profile holds them.
def lab_of(rgb):
    linear = numpy.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    to_xyz = numpy.array([[0.4360747, 0.3850649, 0.1430804], [0.2225045, 0.7168786, 0.0606169],
                          [0.0139322, 0.0971045, 0.7141733]])
    t = linear @ to_xyz.T / numpy.array([0.9642, 1.0, 0.8249])
    e = 6 / 29
    f = numpy.where(t > e ** 3, numpy.cbrt(t), t / (3 * e ** 2) + 4 / 29)
    return numpy.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], axis=2)


def decoded(folder, judges):
    greys, colour, alpha = GREYS, COLOUR, ALPHA
    def judge(name, shown):
        # What the file should show, 0 to 1 a channel (grey, RGB or RGBA), as a PNG under its name.
        mode = {1: 'L', 3: 'RGB', 4: 'RGBA'}[shown.shape[2]]
        Image.fromarray(numpy.round(numpy.clip(shown, 0, 1) * 255).astype(numpy.uint8).squeeze(), mode).save(
            '%s/%s.png' % (judges, name))
    def judged_by_libtiff(name):
        subprocess.check_call(['tiff2rgba', '-c', 'none', '%s/%s.tif' % (folder, name), '%s/%s.tif' % (judges, name)])
    def stored(values, bits, form=1):
        return values * ((1 << bits) - 1) if form == 1 else values * ((1 << (bits - 1)) - 1) if form == 2 else values
    def here(name, values, bits, photometric, shown, form=1, **layout):
        tiff_written_here('%s/%s.tif' % (folder, name), numpy.round(stored(values, bits, form)) if form != 3 else values,
                          bits, photometric, form, **layout)
        judge(name, shown)
    # The issue's: 1- and 4-bit grey and indexed colours in tiles whose rows do not end at a byte.
    bilevel = quarters([1, 0, 0, 1], 4000, 64)
    here('grey 1 bit tiles 9 wide', bilevel, 1, 1, bilevel, tile=(9, 64))
    here('grey 1 bit white is zero tiles 17 wide', quarters([1, 0, 0, 1]), 1, 0, 1 - quarters([1, 0, 0, 1]), tile=(17, 16))
    two = [0xFFFF, 0, 0, 0, 0, 0xFFFF]  # red, then blue
    here('indexed 1 bit tiles 15 wide', quarters([1, 0, 0, 1]), 1, 3, quarters([(0, 0, 1), (1, 0, 0), (1, 0, 0), (0, 0, 1)]),
         tile=(15, 16), colormap=two)
    here('grey 4 bits tiles 3 wide', greys, 4, 1, numpy.round(greys * 15) / 15, tile=(3, 16))
    sixteen = [i * 4369 for i in range(16)] + [65535 - i * 4369 for i in range(16)] + [0] * 16
    index = quarters([3, 8, 12, 15])
    here('indexed 4 bits tiles 3 wide', index / 15, 4, 3, numpy.dstack([index / 15, 1 - index / 15, 0 * index]), tile=(3, 16),
         colormap=sixteen)
    # Half floats, three a pixel, in strips: no Photometric (libtiff's default: grey of the first
    # sample, the other two extra samples of no stated meaning), and the raw kinds shown by their samples.
    here('half float three samples no photometric', colour, 16, None, colour[:, :, :1], form=3)
    here('half float three samples linear raw', colour, 16, 34892, colour, form=3)
    here('half float three samples cfa', colour, 16, 32803, colour, form=3)
    # CMYK in tiles, without an extra sample: tifffile's and tiffcp's.
    inks = quarters([(0, 0, 0, 0), (1, 0, 0, 0), (0, 1, 1, 0), (0, 0, 0, 0.5)])
    tifffile.imwrite(folder + '/cmyk tiles tifffile.tif', numpy.round(inks * 255).astype(numpy.uint8), photometric='separated',
                     tile=(16, 16))
    judged_by_libtiff('cmyk tiles tifffile')
    tifffile.imwrite(judges + '/cmyk strips.tif', numpy.round(inks * 255).astype(numpy.uint8), photometric='separated')
    subprocess.check_call(['tiffcp', '-t', '-w', '32', '-l', '32', judges + '/cmyk strips.tif', folder + '/cmyk tiles tiffcp.tif'])
    judged_by_libtiff('cmyk tiles tiffcp')
    # RGB with one extra sample of unspecified meaning (the picture's negative): no alpha.
    def rgb_and_extra(name, kind, **options):
        top = 1.0 if numpy.dtype(kind).kind == 'f' else numpy.iinfo(kind).max
        values = numpy.dstack([colour, 1 - alpha]) * top
        if options.get('planarconfig') == 'separate':
            values = numpy.moveaxis(values, 2, 0)
        tifffile.imwrite('%s/%s.tif' % (folder, name), values.astype(kind), photometric='rgb', extrasamples=['unspecified'],
                         **options)
        judge(name, colour)
    rgb_and_extra('rgb extra 8 bits strips', numpy.uint8)
    rgb_and_extra('rgb extra 16 bits tiles', numpy.uint16, tile=(16, 16))
    rgb_and_extra('rgb extra float planes', numpy.float32, planarconfig='separate')
    subprocess.check_call(['tiffcp', '-c', 'jpeg:r', '-r', '16', '%s/rgb extra 8 bits strips.tif' % folder, folder + '/rgb extra jpeg.tif'])
    judge('rgb extra jpeg', colour)
    # RGB of half floats in strips with alpha, or with one or three extra samples of unspecified meaning.
    half = numpy.float16
    tifffile.imwrite(folder + '/rgb half float alpha.tif', numpy.dstack([colour, alpha]).astype(half), photometric='rgb',
                     extrasamples=['unassalpha'])
    judge('rgb half float alpha', numpy.dstack([colour, alpha]))
    for extras in (1, 2, 3):
        name = 'rgb half float %d extras' % extras
        tifffile.imwrite('%s/%s.tif' % (folder, name), numpy.dstack([colour] + [1 - alpha] * extras).astype(half),
                         photometric='rgb', extrasamples=['unspecified'] * extras)
        judge(name, colour)
    # Uncompressed YCbCr in tiles of 16, without subsampling.
    rgb = numpy.round(colour * 255)
    y = 0.299 * rgb[:, :, 0] + 0.587 * rgb[:, :, 1] + 0.114 * rgb[:, :, 2]
    ycbcr = numpy.dstack([y, (rgb[:, :, 2] - y) / 1.772 + 128, (rgb[:, :, 0] - y) / 1.402 + 128])
    tifffile.imwrite(folder + '/ycbcr tiles.tif', numpy.clip(numpy.round(ycbcr), 0, 255).astype(numpy.uint8),
                     photometric='ycbcr', subsampling=(1, 1), tile=(16, 16))
    judged_by_libtiff('ycbcr tiles')
    # Kinds named before, which GDAL and tifffile read: grey of 24 and 64 bits, CMYK of 32 bits,
    # 16-bit indexed colours; RGB of 32-bit unsigned and signed integers, of 64-bit floats, half
    # floats in tiles and planes, half float grey, indexed colours of 2 bits.
    here('grey 24 bits', greys, 24, 1, greys, order='>')
    tifffile.imwrite(folder + '/grey 64 bits.tif', numpy.round(greys[:, :, 0] * 18446744073709551615.0).astype(numpy.uint64),
                     photometric='minisblack')
    judge('grey 64 bits', greys)
    tifffile.imwrite(folder + '/cmyk 32 bits.tif', numpy.round(inks * 4294967295.0).astype(numpy.uint32), photometric='separated')
    tifffile.imwrite(judges + '/cmyk 32 bits.tif', numpy.round(inks * 255).astype(numpy.uint8), photometric='separated')
    map16 = numpy.zeros((3, 65536), numpy.uint16)
    map16[0, 1000], map16[1, 40000], map16[2, 65535], map16[:2, 7] = 65535, 65535, 65535, 65535
    tifffile.imwrite(folder + '/indexed 16 bits.tif', quarters([1000, 40000, 65535, 7])[:, :, 0].astype(numpy.uint16),
                     photometric='palette', colormap=map16)
    judge('indexed 16 bits', quarters([(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0)]))
    for name, kind, top, options in (('rgb 32 bits', numpy.uint32, 4294967295.0, {}), ('rgb signed 16 bits', numpy.int16, 32767, {}),
                                     ('rgb float 64 bits', numpy.float64, 1, {}), ('rgb half float tiles', half, 1, {'tile': (16, 16)}),
                                     ('rgb half float planes', half, 1, {'planarconfig': 'separate'})):
        values = colour * top
        if options.get('planarconfig') == 'separate':
            values = numpy.moveaxis(values, 2, 0)
        tifffile.imwrite('%s/%s.tif' % (folder, name), numpy.round(values).astype(kind) if top != 1 else values.astype(kind),
                         photometric='rgb', **options)
        judge(name, colour)
    tifffile.imwrite(folder + '/grey half float.tif', greys[:, :, 0].astype(half), photometric='minisblack')
    judge('grey half float', greys)
    tifffile.imwrite(folder + '/grey half float tiles.tif', greys[:, :, 0].astype(half), photometric='minisblack',
                     tile=(16, 16))
    judge('grey half float tiles', greys)
    subprocess.check_call(['convert', '%s/rgb extra 8 bits strips.tif' % folder, '-alpha', 'off', '-colors', '4', '-type',
                           'Palette', folder + '/indexed 2 bits imagemagick.tif'])
    shutil.copy(folder + '/indexed 2 bits imagemagick.tif', judges)
    # And more: RGB of 4 bits a sample and indexed colours with alpha (ImageMagick's), 24-bit floats,
    # signed and floating point grey with alpha, CIE L*a*b* (ImageMagick's), YCbCr in JPEG (tiffcp's).
    subprocess.check_call(['convert', '%s/rgb extra 8 bits strips.tif' % folder, '-alpha', 'off', '-depth', '4',
                           folder + '/rgb 4 bits imagemagick.tif'])
    shutil.copy(folder + '/rgb 4 bits imagemagick.tif', judges)
    judge('source rgba', numpy.dstack([colour, alpha]))
    subprocess.check_call(['convert', judges + '/source rgba.png', '-type', 'PaletteAlpha', folder + '/indexed alpha imagemagick.tif'])
    shutil.copy(folder + '/indexed alpha imagemagick.tif', judges)
    here('rgb 24 bits float', colour, 24, 2, colour, form=3)
    here('grey signed 16 bits alpha', numpy.dstack([greys, alpha]), 16, 1, numpy.dstack([greys] * 3 + [alpha]), form=2,
         extras=[2])
    here('grey float alpha tiles', numpy.dstack([greys, alpha]), 32, 1, numpy.dstack([greys] * 3 + [alpha]), form=3, extras=[2],
         tile=(16, 16))
    # L*a*b*: ImageMagick's CIE L*a*b* (its white point D65, in the file), and the source's colours
    # in each encoding as TIFF lays it (CIE: a* and b* signed; ICC: offset by half the range; ITU:
    # over RFC 2301's default ranges), with unassociated alpha too: each shows the source's colours.
    subprocess.check_call(['convert', judges + '/source rgba.png', '-alpha', 'off', '-colorspace', 'Lab', folder + '/lab imagemagick.tif'])
    judge('lab imagemagick', colour)
    lab = lab_of(colour)
    lightness = lab[:, :, :1] / 100
    tiff_written_here(folder + '/cie lab 16 bits alpha.tif',
                      numpy.dstack([numpy.round(lightness * 65535), numpy.round(lab[:, :, 1:] * 256) % 65536,
                                    numpy.round(alpha * 65535)]), 16, 8, extras=[2])
    judge('cie lab 16 bits alpha', numpy.dstack([colour, alpha]))
    tiff_written_here(folder + '/icc lab.tif', numpy.dstack([numpy.round(lightness * 255), numpy.round(lab[:, :, 1:]) + 128]),
                      8, 9)
    judge('icc lab', colour)
    itu = numpy.dstack([lightness, (lab[:, :, 1:2] + 85) / 170, (lab[:, :, 2:] + 75) / 200])
    tiff_written_here(folder + '/itu lab tiles.tif', numpy.round(itu * 65535), 16, 10, tile=(16, 16))
    judge('itu lab tiles', colour)
    tifffile.imwrite(judges + '/rgb.tif', numpy.round(colour * 255).astype(numpy.uint8), photometric='rgb')
    subprocess.check_call(['tiffcp', '-c', 'jpeg', '-r', '16', judges + '/rgb.tif', folder + '/ycbcr jpeg tiffcp.tif'])
    judged_by_libtiff('ycbcr jpeg tiffcp')


def named(folder):
    colour = COLOUR
    # Kinds no rule shows: CMYK with alpha (the storage of inks holds none), inks of another set,
    # colour models libtiff does not convert, samples of forms no picture is made of.
    def here(name, values, bits, photometric, form=1, **layout):
        top = 1 if form == 3 else (1 << (bits - (1 if form == 2 else 0))) - 1
        tiff_written_here('%s/%s.tif' % (folder, name), numpy.round(values * top) if form != 3 else values, bits, photometric,
                          form, **layout)
    tifffile.imwrite(folder + '/cmyk alpha.tif', numpy.full((H, W, 5), 100, numpy.uint8), photometric='separated',
                     extrasamples=['unassalpha'])
    here('two inks', colour[:, :, :2], 8, 5, more_tags=[(332, 3, [2])])
    here('transparency mask half floats', colour, 16, 4, form=3)
    here('logl half floats', colour, 16, 32844, form=3)
    here('logluv half floats', colour, 16, 32845, form=3)
    here('cie lab associated alpha', numpy.dstack([colour, colour[:, :, :1]]), 8, 8, extras=[1])
    here('icc lab 12 bits', colour, 12, 9)
    here('itu lab two samples', colour[:, :, :2], 8, 10)
    here('ycbcr 16 bits', colour, 16, 6, subsampling=(1, 1))
    here('cfa two samples', colour[:, :, :2], 16, 32803)
    here('linear raw two samples', colour[:, :, :2], 16, 34892)
    here('indexed colours floating point', colour[:, :, :1], 16, 3, form=3, colormap=[0] * 3 * 65536)
    here('grey floating point 8 bits', colour[:, :, :1], 8, 1, form=3)
    here('rgb of two samples', colour[:, :, :2], 8, 2)
    here('rgb in jpeg 2000 coding', colour, 8, 2, compression=34712)
    Image.new('L', (W, H), 128).save(folder + '/a readable photograph.png')
    # YCbCr and CIE L*a*b* of 65536 × 65537 pixels in strips of 64 rows, each deflated to some 14 KB
    # (within what deflate reaches, more than a 1032nd of the picture's samples): legal, too large to hold.
    def too_large(name, photometric, more_tags):
        width, height, rows = 65536, 65537, 64
        raw = bytearray(width * rows * 3)
        raw[:4096] = bytes((i * 7919) % 251 for i in range(4096))
        strip = zlib.compress(bytes(raw), 9)
        strips = -(-height // rows)
        entries = sorted([(256, 4, [width]), (257, 4, [height]), (258, 3, [8] * 3), (259, 3, [8]), (262, 3, [photometric]),
                          (273, 4, [0] * strips), (277, 3, [3]), (278, 4, [rows]), (279, 4, [len(strip)] * strips),
                          (284, 3, [1])] + list(more_tags))
        values = 8 + 2 + 12 * len(entries) + 4
        first = values + 4 * strips * 2 + 64
        offsets = [first + i * len(strip) for i in range(strips)]
        directory, more = b'', b''
        for tag, kind, items in entries:
            items = offsets if tag == 273 else items
            data = struct.pack('<%d%s' % (len(items), 'I' if kind == 4 else 'H'), *items)
            if len(data) > 4:
                directory += struct.pack('<HHII', tag, kind, len(items), values + len(more))
                more += data
            else:
                directory += struct.pack('<HHI', tag, kind, len(items)) + data.ljust(4, b'\0')
        assert values + len(more) <= first
        with open('%s/%s.tif' % (folder, name), 'wb') as out:
            out.write(b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', len(entries)) + directory + b'\0' * 4 + more +
                      b'\0' * (first - values - len(more)))
            for _ in range(strips):
                out.write(strip)
    too_large('ycbcr too large', 6, [(530, 3, [1, 1])])
    too_large('cie lab too large', 8, [])
    # RGB of 8 bits and grey of 16 in strips whose data is deflated under the tag of LZW: no row decodes.
    here('rgb deflate under lzw', colour, 8, 2, rows=8, compression='lzw')
    here('grey 16 bits deflate under lzw', colour[:, :, :1], 16, 1, rows=8, compression='lzw')


if __name__ == '__main__':
    if sys.argv[1] == 'decoded':
        decoded(sys.argv[2], sys.argv[3])
    else:
        named(sys.argv[2])
