#!/usr/bin/python3
"""Makes the program's country-table folder from Debian packages and one npm package:

  ip-to-country.csv  "first","last","CC","CCC","Name" per range, addresses as decimal
                     numbers, in address order, no two ranges overlapping; 8-bit text
                     (ISO 8859-1)
  <cc>.ico           the flag of each two-letter code, 18 x 12, padding transparent
  empty.png          a blank 18 x 12 flag
  README             where the data comes from and its licence

  make-ip2country.py --package TGZ --iso-codes JSON --flags DIR --readme FILE --out DIR

TGZ is the tarball of @ip-location-db/geo-whois-asn-country (npm pack, fetched by
scripts/install-deps.sh); its geo-whois-asn-country-ipv4-num.csv holds first,last,code.
JSON is iso-codes' iso_3166-1.json (three-letter code and name), DIR famfamfam-flag-png's
16x11 folder. The output is the same on every run for the same input.
"""

import argparse
import heapq
import json
import os
import struct
import sys
import tarfile
import unicodedata

RANGES_MEMBER = "package/geo-whois-asn-country-ipv4-num.csv"
WIDTH, HEIGHT = 18, 12
MAX_LINE = 254

# Blocks that are not reachable on the Internet: no country, whatever the data says.
NOT_GLOBAL = [
    ("0.0.0.0", 8), ("10.0.0.0", 8), ("100.64.0.0", 10), ("127.0.0.0", 8),
    ("169.254.0.0", 16), ("172.16.0.0", 12), ("192.0.0.0", 24), ("192.0.2.0", 24),
    ("192.168.0.0", 16), ("198.18.0.0", 15), ("198.51.100.0", 24), ("203.0.113.0", 24),
    ("224.0.0.0", 3),
]

# Codes in use that ISO 3166-1 does not list.
EXTRA_COUNTRIES = {"XK": ("XKX", "Kosovo")}


def fail(message):
    sys.exit("make-ip2country: " + message)


def address_number(dotted):
    a, b, c, d = (int(p) for p in dotted.split("."))
    return (a << 24) | (b << 16) | (c << 8) | d


def read_ranges(package):
    try:
        with tarfile.open(package, "r:gz") as tar:
            member = tar.extractfile(RANGES_MEMBER)
            if member is None:
                raise KeyError(RANGES_MEMBER)
            text = member.read().decode("ascii")
    except KeyError:
        fail("%s has no %s" % (package, RANGES_MEMBER))
    except (OSError, tarfile.TarError) as e:
        fail("cannot read %s: %s" % (package, e))
    rows = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        try:
            first, last, code = line.split(",")
            first, last = int(first), int(last)
        except ValueError:
            fail("%s line %d is not first,last,code: %r" % (RANGES_MEMBER, number, line))
        if not (0 <= first <= last <= 0xFFFFFFFF) or len(code) != 2 or not code.isalpha():
            fail("%s line %d is out of range: %r" % (RANGES_MEMBER, number, line))
        rows.append((first, last, code.upper()))
    if not rows:
        fail("%s is empty" % RANGES_MEMBER)
    rows.sort(key=lambda r: r[0])
    return rows


def flatten(rows):
    """Non-overlapping ranges in address order. Where ranges overlap (the data nests more
    specific entries inside wider ones), the narrowest covering range holds the address;
    of equally wide ones the later."""
    points = sorted({r[0] for r in rows} | {r[1] + 1 for r in rows})
    out = []
    active = []  # (width, -index, last, code)
    i = 0
    for k, point in enumerate(points):
        while i < len(rows) and rows[i][0] == point:
            first, last, code = rows[i]
            heapq.heappush(active, (last - first, -i, last, code))
            i += 1
        while active and active[0][2] < point:
            heapq.heappop(active)
        if not active or k + 1 == len(points):
            continue
        end = points[k + 1] - 1
        code = active[0][3]
        if out and out[-1][2] == code and out[-1][1] + 1 == point:
            out[-1][1] = end
        else:
            out.append([point, end, code])
    return out


def cut_blocks(ranges, blocks):
    spans = sorted((address_number(a), address_number(a) | ((1 << (32 - bits)) - 1)) for a, bits in blocks)
    out = []
    for first, last, code in ranges:
        pieces = [(first, last)]
        for lo, hi in spans:
            next_pieces = []
            for a, b in pieces:
                if b < lo or a > hi:
                    next_pieces.append((a, b))
                    continue
                if a < lo:
                    next_pieces.append((a, lo - 1))
                if b > hi:
                    next_pieces.append((hi + 1, b))
            pieces = next_pieces
        out.extend((a, b, code) for a, b in pieces)
    return out


def display_name(entry):
    """A name without commas (the program's reader ends a name at one)."""
    for key in ("common_name", "name", "official_name"):
        name = entry.get(key)
        if name and "," not in name:
            return name[4:] if name.startswith("the ") else name
    head, tail = entry["name"].split(",", 1)
    tail = tail.strip()
    if tail.endswith(" of") or tail.endswith(" of the"):
        return tail + " " + head
    return head + " " + tail.replace(",", "")


def eight_bit(text):
    try:
        return text.encode("iso-8859-1")
    except UnicodeEncodeError:
        plain = "".join(c for c in unicodedata.normalize("NFKD", text) if not unicodedata.combining(c))
        return plain.encode("ascii", "replace")


def read_countries(path):
    try:
        with open(path, encoding="utf-8") as f:
            entries = json.load(f)["3166-1"]
    except (OSError, ValueError, KeyError) as e:
        fail("cannot read %s: %s" % (path, e))
    countries = {e["alpha_2"]: (e["alpha_3"], display_name(e)) for e in entries}
    for code, value in EXTRA_COUNTRIES.items():
        countries.setdefault(code, value)
    return countries


def fit(picture):
    from PIL import Image
    picture = picture.convert("RGBA")
    w, h = picture.size
    if w > WIDTH or h > HEIGHT:
        scale = min(WIDTH / w, HEIGHT / h)
        picture = picture.resize((max(1, round(w * scale)), max(1, round(h * scale))), Image.LANCZOS)
        w, h = picture.size
    canvas = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
    canvas.paste(picture, ((WIDTH - w) // 2, (HEIGHT - h) // 2))
    return canvas


def ico_bytes(picture):
    """A one-picture icon: 32-bit colour with alpha and the 1-bit mask (set where
    transparent)."""
    w, h = picture.size
    pixels = picture.load()
    colour = bytearray()
    mask = bytearray()
    mask_row = (w + 31) // 32 * 4
    for y in range(h - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(w):
            r, g, b, a = pixels[x, y]
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
                r = g = b = a = 0
            colour += bytes((b, g, r, a))
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = info + bytes(colour) + bytes(mask)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 22) + image


def write_file(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--package", required=True)
    parser.add_argument("--iso-codes", required=True)
    parser.add_argument("--flags", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        from PIL import Image
    except ImportError:
        fail("Python's PIL is missing (python3-pil, scripts/install-deps.sh)")
    if not os.path.isdir(args.flags):
        fail("%s is missing (famfamfam-flag-png)" % args.flags)

    countries = read_countries(args.iso_codes)
    ranges = cut_blocks(flatten(read_ranges(args.package)), NOT_GLOBAL)
    unknown = sorted({code for _, _, code in ranges if code not in countries})
    ranges = [r for r in ranges if r[2] in countries]

    os.makedirs(args.out, exist_ok=True)
    for name in os.listdir(args.out):
        if name.endswith(".ico"):
            os.remove(os.path.join(args.out, name))
    flagged = set()
    for name in sorted(os.listdir(args.flags)):
        stem, ext = os.path.splitext(name)
        if ext != ".png" or len(stem) != 2 or stem.upper() not in countries:
            continue
        with Image.open(os.path.join(args.flags, name)) as picture:
            write_file(os.path.join(args.out, stem.lower() + ".ico"), ico_bytes(fit(picture)))
        flagged.add(stem.upper())
    empty = os.path.join(args.out, "empty.png")
    Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0)).save(empty + ".tmp", "PNG")
    os.replace(empty + ".tmp", empty)

    lines = []
    for first, last, code in ranges:
        code3, name = countries[code]
        line = b'"%d","%d","%s","%s","%s"' % (first, last, code.encode(), code3.encode(), eight_bit(name))
        if len(line) > MAX_LINE or b'"' in eight_bit(name):
            fail("line too long or quoted name: %r" % line)
        lines.append(line + b"\n")
    write_file(os.path.join(args.out, "ip-to-country.csv"), b"".join(lines))
    with open(args.readme, "rb") as f:
        write_file(os.path.join(args.out, "README"), f.read())

    without_flag = sorted({code for _, _, code in ranges} - flagged)
    print("make-ip2country: %d ranges, %d flags; codes without a flag (no country shown): %s"
          % (len(ranges), len(flagged), " ".join(without_flag) or "none"))
    if unknown:
        print("make-ip2country: codes not in ISO 3166-1 left out: %s" % " ".join(unknown))


if __name__ == "__main__":
    main()
