#!/usr/bin/env python3
"""Shows a page in headless Chromium and prints the colour at each point.
Usage: pixels.py PAGE.html WIDTH HEIGHT X,Y [X,Y ...]
Prints one "R G B" line per point; exits 2 when Chromium or PIL is missing."""
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    sys.exit(2)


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
            x, y = (int(float(v)) for v in arg.split(','))
            print('%d %d %d' % image.getpixel((x, y)))


if __name__ == '__main__':
    main()
