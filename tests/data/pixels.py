#!/usr/bin/env python3
"""Shows a page in headless Chromium and prints the colour at each point,
or for a colour (#RRGGBB) the box its pixels cover and how many they are.
Usage: pixels.py PAGE.html WIDTH HEIGHT X,Y|#RRGGBB ...
Prints "R G B" for a point, "LEFT TOP RIGHT BOTTOM COUNT" for a colour
(all 0 when absent); exits 2 when Chromium or PIL is missing."""
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    sys.exit(2)


def measure(image, colour):
    near = lambda p: all(abs(a - b) < 40 for a, b in zip(p, colour))
    width, height = image.size
    data = image.load()
    left, top, right, bottom, count = width, height, -1, -1, 0
    for y in range(height):
        for x in range(width):
            if near(data[x, y]):
                count += 1
                left, right = min(left, x), max(right, x)
                top, bottom = min(top, y), max(bottom, y)
    return (left, top, right, bottom, count) if count else (0, 0, 0, 0, 0)


def main():
    page, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    browser = shutil.which('chromium') or shutil.which('chromium-browser')
    if browser is None:
        sys.exit(2)
    with tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, 'shot.png')
        subprocess.run([browser, '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                        '--disable-background-networking', '--disable-component-update', '--disable-sync',
                        '--hide-scrollbars', '--user-data-dir=' + os.path.join(work, 'profile'),
                        '--window-size=%d,%d' % (width, height), '--screenshot=' + shot,
                        'file://' + os.path.abspath(page)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=90, check=False)
        image = Image.open(shot).convert('RGB')
        for arg in sys.argv[4:]:
            if arg.startswith('#'):
                print('%d %d %d %d %d' % measure(image, tuple(int(arg[i:i + 2], 16) for i in (1, 3, 5))))
                continue
            x, y = (int(float(v)) for v in arg.split(','))
            print('%d %d %d' % image.getpixel((x, y)))


if __name__ == '__main__':
    main()
