#!/usr/bin/env python3
# Writes the small seed pictures in fuzz/seeds: one or two per format and
# layout the decoders know, so fuzzing starts somewhere useful even without
# the third-party pictures. JPEGs come from cjpeg (libjpeg-turbo-progs).
import os, struct, subprocess, zlib
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seeds')
os.makedirs(out, exist_ok=True)
def w(name, data):
    open(os.path.join(out, name), 'wb').write(bytes(data))

def pix(x, y):
    return ((x * 53 + y * 17) & 255, (x * 29 + 90) & 255, (y * 71 + 33) & 255)

# BMP
def bmp(width, height, bpp, rows, palette=b'', header=40, masks=None, compression=0, colors=0):
    if header == 12:
        info = struct.pack('<IHHHH', 12, width, abs(height), 1, bpp)
    else:
        info = struct.pack('<IiiHHIIiiII', header, width, height, 1, bpp, compression, 0, 2835, 2835, colors, 0)
        if masks:
            info += struct.pack('<III', *masks)
        info += b'\0' * (header - 40) if header > 40 else b''
    offset = 14 + len(info) + len(palette)
    data = b''.join(rows)
    return b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + info + palette + data

def pad(r):
    return r + b'\0' * (-len(r) % 4)

# 8-bit top-down with a short colour table
pal = b''.join(bytes((i * 60, 255 - i * 60, i * 20, 0)) for i in range(4))
rows = [pad(bytes((x + y) % 4 for x in range(5))) for y in range(3)]
w('bmp-8bit-topdown.bmp', bmp(5, -3, 8, rows, pal, colors=4))
# 32-bit bitfields, 5-6-5 style masks in a 32-bit word
rows = [pad(b''.join(struct.pack('<I', (x * 9) << 11 | (y * 20) << 5 | x * 3) for x in range(3))) for y in range(2)]
w('bmp-32bit-bitfields.bmp', bmp(3, 2, 32, rows, masks=(0xF800, 0x07E0, 0x001F), compression=3))
# OS/2 1.x header, 1 bit, 3-byte palette entries
rows = [pad(bytes((0b10110011, 0b10000000))) for y in range(2)]
w('bmp-1bit-os2.bmp', bmp(9, 2, 1, rows, b'\x00\x00\x00\xff\xff\xff', header=12))
# 4-bit v5 header
pal16 = b''.join(bytes((i * 16, i * 8, 255 - i * 16, 0)) for i in range(16))
rows = [pad(bytes(((x * 2 + y) % 16) << 4 | ((x * 2 + 1 + y) % 16) for x in range(4))) for y in range(3)]
w('bmp-4bit-v5.bmp', bmp(7, 3, 4, rows, pal16, header=124))
# RLE8 and RLE4: runs, absolute runs, a delta, end of line and of bitmap
rle8 = bytes((3, 1, 0, 4, 2, 3, 1, 0, 0, 0, 0, 2, 2, 1, 2, 3, 0, 0, 5, 2, 0, 1))
w('bmp-rle8-delta.bmp', bmp(6, 3, 8, [rle8], pal, compression=1, colors=4))
rle4 = bytes((5, 0x12, 0, 3, 0x32, 0x10, 0, 0, 0, 2, 1, 0, 2, 0x33, 0, 1))
w('bmp-rle4-delta.bmp', bmp(7, 2, 4, [rle4], pal16, compression=2))
# 16 bits: plain 5-5-5, 5-6-5 bit fields, and 32-bit ALPHABITFIELDS
rows = [pad(b''.join(struct.pack('<H', (x * 7 << 10 | y * 9 << 5 | x + y) & 0x7FFF) for x in range(3))) for y in range(2)]
w('bmp-16bit-555.bmp', bmp(3, 2, 16, rows))
rows = [pad(b''.join(struct.pack('<H', x * 5 << 11 | y * 20 << 5 | x * 6) for x in range(5))) for y in range(2)]
w('bmp-16bit-565.bmp', bmp(5, 2, 16, rows, masks=(0xF800, 0x07E0, 0x001F), compression=3))
rows = [b''.join(bytes((*pix(x, y), 128)) for x in range(2)) for y in range(2)]
w('bmp-32bit-alphabitfields.bmp', bmp(2, 2, 32, rows, struct.pack('<I', 0xFF000000),
                                      masks=(0xFF0000, 0xFF00, 0xFF), compression=6))

# ICO / CUR
def dib(width, height, bpp, xor_rows, mask_rows, palette=b''):
    info = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, bpp, 0, 0, 0, 0, 0, 0)
    return info + palette + b''.join(xor_rows) + b''.join(mask_rows)

def ico(kind, entries):
    head = struct.pack('<HHH', 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    dirs, blobs = b'', b''
    for (ew, eh, colors, bpp, blob) in entries:
        dirs += struct.pack('<BBBBHHII', ew & 255, eh & 255, colors, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
        blobs += blob
    return head + dirs + blobs

mask16 = [pad(bytes((0xF0, 0x0F))) for y in range(16)]
xor32 = [b''.join(bytes((*pix(x, y)[::-1], 0 if (x + y) % 5 == 0 else 255)) for x in range(16)) for y in range(16)]
e1 = dib(16, 16, 32, xor32, mask16)
xor4 = [pad(bytes(((x + y) % 16) << 4 | ((x + y + 1) % 16) for x in range(4))) for y in range(8)]
mask8 = [pad(bytes((0b11000011,))) for y in range(8)]
e2 = dib(8, 8, 4, xor4, mask8, pal16)
w('ico-32bit-and-4bit.ico', ico(1, [(16, 16, 0, 32, e1), (8, 8, 16, 4, e2)]))
xor8 = [pad(bytes((x * 40 + y) & 255 for x in range(4))) for y in range(4)]
mask4 = [pad(bytes((0b10010000,))) for y in range(4)]
pal256 = b''.join(bytes((i, 255 - i, (i * 7) & 255, 0)) for i in range(256))
w('cur-8bit.cur', ico(2, [(4, 4, 0, 8, dib(4, 4, 8, xor8, mask4, pal256))]))

# GIF
def lzw(indices, min_size):
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    nxt, width = eoi + 1, min_size + 1
    bits, count, outb = 0, 0, bytearray()
    def put(code):
        nonlocal bits, count
        bits |= code << count
        count += width
        while count >= 8:
            outb.append(bits & 255); bits >>= 8; count -= 8
    put(clear)
    cur = b''
    for i in indices:
        c = cur + bytes([i])
        if c in table:
            cur = c
            continue
        put(table[cur])
        if nxt < 4096:
            table[c] = nxt; nxt += 1
            if nxt > (1 << width) and width < 12:
                width += 1
        cur = bytes([i])
    put(table[cur])
    put(eoi)
    if count: outb.append(bits & 255)
    return bytes(outb)

def blocks(data):
    o = b''
    for i in range(0, len(data), 255):
        o += bytes([len(data[i:i + 255])]) + data[i:i + 255]
    return o + b'\0'

gct = b''.join(bytes(pix(i, i)) for i in range(8))
wd, ht = 5, 9
order = list(range(0, ht, 8)) + list(range(4, ht, 8)) + list(range(2, ht, 4)) + list(range(1, ht, 2))
idx = [((x + y) % 8) for y in order for x in range(wd)]
g = b'GIF89a' + struct.pack('<HHBBB', 7, 11, 0xF2, 0, 0) + gct
g += b'\x21\xF9\x04\x01\x00\x00\x03\x00'  # transparent index 3
g += b'\x21\xFE' + blocks(b'seed')
g += b'\x2C' + struct.pack('<HHHHB', 1, 1, wd, ht, 0x40) + b'\x03' + blocks(lzw(idx, 3)) + b'\x3B'
w('gif-interlaced-transparent.gif', g)
lct = b''.join(bytes((i * 60, 0, 255 - i * 60)) for i in range(4))
idx = [(x * y) % 4 for y in range(6) for x in range(6)]
g = b'GIF87a' + struct.pack('<HHBBB', 6, 6, 0, 0, 0)
g += b'\x2C' + struct.pack('<HHHHB', 0, 0, 6, 6, 0x81) + lct + b'\x02' + blocks(lzw(idx, 2))
g += b'\x2C' + struct.pack('<HHHHB', 2, 2, 2, 2, 0x81) + lct + b'\x02' + blocks(lzw([1, 2, 3, 0], 2)) + b'\x3B'
w('gif-local-table-two-frames.gif', g)

# PCX
def rle(line):
    o, i = bytearray(), 0
    while i < len(line):
        j = i
        while j < len(line) and j - i < 63 and line[j] == line[i]:
            j += 1
        n = j - i
        if n > 1 or line[i] >= 0xC0:
            o += bytes((0xC0 | n, line[i]))
        else:
            o.append(line[i])
        i = j
    return bytes(o)

def pcx(width, height, bpp, planes, plane_rows, palette16=b'', vga=None, version=5, encoding=1):
    bpl = ((width * bpp + 7) // 8 + 1) & ~1
    head = struct.pack('<BBBBHHHHHH', 10, version, encoding, bpp, 0, 0, width - 1, height - 1, 72, 72)
    head += palette16.ljust(48, b'\0') + bytes((0, planes)) + struct.pack('<HHHH', bpl, 1, 0, 0)
    head = head.ljust(128, b'\0')
    data = b''
    for y in range(height):
        line = b''.join(plane_rows(y, p).ljust(bpl, b'\0') for p in range(planes))
        data += rle(line) if encoding else line
    if vga is not None:
        data += b'\x0C' + vga
    return head + data

vga = b''.join(bytes(pix(i, 255 - i)) for i in range(256))
w('pcx-8bit-palette.pcx', pcx(6, 4, 8, 1, lambda y, p: bytes([y * 3] * 4 + [200, 201]), vga=vga))
w('pcx-24bit-planes.pcx', pcx(3, 2, 8, 3, lambda y, p: bytes(pix(x, y)[p] for x in range(3))))
ega = b''.join(bytes(pix(i, i)) for i in range(16))
w('pcx-4-planes-1bit.pcx', pcx(10, 3, 1, 4, lambda y, p: bytes((0b10100101 ^ (p << y), 0b11000000)), ega))
w('pcx-1bit-uncompressed.pcx', pcx(9, 2, 1, 1, lambda y, p: bytes((0b10110011 >> y, 0x80)), b'\0\0\0\xff\xff\xff', encoding=0, version=3))

# JPEG through cjpeg
def ppm(width, height):
    return b'P6 %d %d 255\n' % (width, height) + b''.join(bytes(pix(x, y)) for y in range(height) for x in range(width))
picture = ppm(17, 13)
for name, args in [('jpeg-baseline-420.jpg', ['-sample', '2x2']),
                   ('jpeg-progressive-grey.jpg', ['-grayscale', '-progressive']),
                   ('jpeg-arithmetic-restart.jpg', ['-arithmetic', '-restart', '1B', '-sample', '1x1']),
                   ('jpeg-progressive-422-optimised.jpg', ['-progressive', '-optimize', '-sample', '2x1']),
                   ('jpeg-progressive-420-restart.jpg', ['-progressive', '-restart', '1B', '-sample', '2x2'])]:
    data = subprocess.run(['cjpeg', '-quality', '60'] + args, input=picture, check=True, capture_output=True).stdout
    w(name, data)
# Successive approximation of the DC and of 4:2:0 chroma, which the 1/8
# decoder refines itself.
import tempfile
with tempfile.NamedTemporaryFile('w', suffix='.txt') as script:
    script.write('0,1,2: 0-0, 0, 2; 0: 1-63, 0, 1; 1: 1-9, 0, 1; 1: 10-63, 0, 1; 2: 1-63, 0, 1;'
                 '0,1,2: 0-0, 2, 1; 0,1,2: 0-0, 1, 0; 0: 1-63, 1, 0; 1: 1-63, 1, 0; 2: 1-63, 1, 0;')
    script.flush()
    data = subprocess.run(['cjpeg', '-quality', '80', '-sample', '2x2', '-scans', script.name],
                          input=ppm(40, 24), check=True, capture_output=True).stdout
    w('jpeg-progressive-refined.jpg', data)

# Exif orientation in APP1, little- and big-endian, right after SOI
def exif(orientation, big):
    e = '>' if big else '<'
    tiff = (b'MM' if big else b'II') + struct.pack(e + 'HI', 42, 8) + struct.pack(e + 'H', 1)
    tiff += struct.pack(e + 'HHIHH', 0x0112, 3, 1, orientation, 0) + struct.pack(e + 'I', 0)
    body = b'Exif\0\0' + tiff
    return b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body
base = subprocess.run(['cjpeg', '-quality', '60'], input=ppm(16, 8), check=True, capture_output=True).stdout
w('jpeg-exif-orientation-6.jpg', base[:2] + exif(6, False) + base[2:])
w('jpeg-exif-orientation-7-big-endian.jpg', base[:2] + exif(7, True) + base[2:])

# PNG: every colour type, palettes with tRNS, 16 bits, Adam7
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

def png(width, height, depth, colour, samples, plte=b'', trns=b'', interlaced=False):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    def pack(values):
        if depth == 16:
            return b''.join(struct.pack('>H', v) for v in values)
        bits = ''.join(format(v, '0%db' % depth) for v in values)
        bits += '0' * (-len(bits) % 8)
        return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)] \
        if interlaced else [(0, 0, 1, 1)]
    raw = b''
    for x0, y0, dx, dy in passes:
        if x0 >= width:
            continue
        for y in range(y0, height, dy):
            row = [samples(x, y)[c] for x in range(x0, width, dx) for c in range(channels)]
            raw += b'\0' + pack(row)
    head = struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, 1 if interlaced else 0)
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head)
    if plte:
        out += chunk(b'PLTE', plte)
    if trns:
        out += chunk(b'tRNS', trns)
    return out + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')

w('png-grey-1bit.png', png(11, 3, 1, 0, lambda x, y: ((x + y) & 1,)))
w('png-palette-4bit-trns.png', png(7, 5, 4, 3, lambda x, y: ((x * y) % 6,), bytes(pix(i, 0)[c] for i in range(6) for c in range(3)), bytes((0, 80, 160, 255))))
w('png-rgb-16bit.png', png(4, 3, 16, 2, lambda x, y: tuple(v * 257 for v in pix(x, y))))
w('png-rgba-interlaced.png', png(9, 10, 8, 6, lambda x, y: (*pix(x, y), (x * 28) & 255), interlaced=True))
w('png-grey-alpha-trns-key.png', png(5, 4, 8, 4, lambda x, y: (x * 50, 255 - y * 60)))
w('png-grey-8bit-trns-interlaced.png', png(3, 9, 8, 0, lambda x, y: (x * 100,), trns=struct.pack('>H', 100), interlaced=True))

# Bombs: pictures whose cost their files do not pay for, or only just, each
# small enough for the fuzzer's inputs (64 KiB). Every one must be refused,
# or drawn, quickly.
def black_png(width, height, depth, colour, interlaced=False, padding=0):
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    def raw_bytes(w_, h_):
        return 0 if w_ <= 0 or h_ <= 0 else h_ * (1 + (w_ * depth * channels + 7) // 8)
    if interlaced:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        size = sum(raw_bytes((width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy) for x0, y0, dx, dy in passes)
    else:
        size = raw_bytes(width, height)
    head = struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, 1 if interlaced else 0)
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head)
    if padding:
        out += chunk(b'pdDg', b'Z' * padding)
    return out + chunk(b'IDAT', zlib.compress(bytes(size), 9)) + chunk(b'IEND', b'')
w('png-bomb-grey-1bit-11585-square.png', black_png(11585, 11585, 1, 0))
w('png-bomb-padded-65535x900.png', black_png(65535, 900, 8, 0, padding=4000))
w('png-bomb-rgba-16bit-1024-square.png', black_png(1024, 1024, 16, 6))
w('png-bomb-interlaced-rgb-1000-square.png', black_png(1000, 1000, 8, 2, interlaced=True))
damaged = bytearray(png(6, 4, 8, 2, lambda x, y: pix(x, y)))
damaged[-13] ^= 1  # the last byte of the IDAT's CRC, just before IEND
w('png-last-idat-crc-flipped.png', damaged)
icon_png = black_png(11585, 11585, 1, 0)
w('ico-bomb-png-entry.ico', struct.pack('<HHHBBBBHHII', 0, 1, 1, 0, 0, 0, 0, 1, 32, len(icon_png), 22) + icon_png)

# Photos on their side claiming far more than their few bytes: coded
# arithmetically, so that the missing data reads as zeros, progressive so
# that libjpeg would hold every coefficient, and turned by Exif.
def claiming(data, width, height):
    data = bytearray(data)
    for i in range(2, len(data) - 9):
        if data[i] == 0xFF and data[i + 1] in (0xC2, 0xCA):
            data[i + 5:i + 9] = struct.pack('>HH', height, width)
            break
    return bytes(data[:2]) + exif(6, False) + bytes(data[2:])
small = ppm(16, 16)
for name, args, width, height in [
        ('jpeg-bomb-turned-444-65500x1296.jpg', ['-sample', '1x1'], 65500, 1296),
        ('jpeg-bomb-turned-grey-65500x1920.jpg', ['-grayscale'], 65500, 1920),
        ('jpeg-bomb-turned-444-65500x292.jpg', ['-sample', '1x1'], 65500, 292)]:
    data = subprocess.run(['cjpeg', '-quality', '75', '-arithmetic', '-progressive'] + args, input=small, check=True,
                          capture_output=True).stdout
    w(name, claiming(data, width, height))

# SVG: shapes, gradients, strokes and transparency; references (use, a
# gradient inheriting another, a pattern, a filter); a prologue with
# entities and a document of a viewBox alone.
SVG = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
w('svg-shapes-gradient.svg', (SVG + ' width="24" height="16"><defs><linearGradient id="g"><stop offset="0" stop-color="#f80"/>'
  '<stop offset="1" stop-color="#08f" stop-opacity=".5"/></linearGradient></defs><rect width="24" height="16" rx="3" fill="url(#g)"/>'
  '<circle cx="12" cy="8" r="5" fill="none" stroke="#000" stroke-width="1.5" stroke-dasharray="2 1"/>'
  '<path d="M2 14 C6 2 18 2 22 14" fill="#fff" fill-opacity=".6"/></svg>').encode())
w('svg-references.svg', (SVG + ' viewBox="0 0 32 32"><defs><radialGradient id="a"><stop offset="0" stop-color="red"/></radialGradient>'
  '<radialGradient id="b" xlink:href="#a" r=".7"/><pattern id="p" width="4" height="4" patternUnits="userSpaceOnUse">'
  '<rect width="2" height="2" fill="url(#b)"/></pattern><filter id="f"><feGaussianBlur stdDeviation="1"/></filter>'
  '<symbol id="s"><rect width="8" height="8" fill="url(#p)"/></symbol></defs><use xlink:href="#s" x="2" y="2"/>'
  '<use xlink:href="#s" x="20" y="20" filter="url(#f)"/><text x="4" y="28" font-size="6">Yz</text></svg>').encode())
w('svg-prologue.svg', ('\ufeff<?xml version="1.0" encoding="UTF-8"?>\n<!-- exported -->\n'
  '<!DOCTYPE svg [<!ENTITY ns_svg "http://www.w3.org/2000/svg">]>\n'
  '<svg xmlns="&ns_svg;" width="100%" height="100%" viewBox="0 0 10 20"><ellipse cx="5" cy="10" rx="4" ry="9" '
  'fill="#0a0" opacity=".5" transform="rotate(10 5 10)"/></svg>').encode())
