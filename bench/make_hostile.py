#!/usr/bin/env python3
"""Writes the hostile workbooks the bounds benchmark converts: small files
(under 2 MB each) that declare or repeat far more than they hold.

usage: make_hostile.py OUT_DIR [NAME ...]   (all of them by default)
"""
import os
import struct
import sys
import zipfile
import zlib

NS = ('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
MAX_ROWS, MAX_COLS = 1048576, 16384


def col_name(i):
    name = ''
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        name = chr(65 + r) + name
    return name


def rels(items):
    return ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
            ''.join('<Relationship Id="%s" Type="%s%s" Target="%s"/>' % (i, REL, t, target) for i, t, target in items) +
            '</Relationships>')


class Xlsx:
    """A workbook package: sheets, shared strings, styles and any other part."""

    def __init__(self):
        self.sheets = []      # (name, part path)
        self.parts = {}
        self.sheet_rels = {}  # sheet part -> [(id, type, target)]
        self.strings = None
        self.styles = None

    def sheet(self, body, name=None, part=None):
        n = len(self.sheets) + 1
        part = part or 'worksheets/sheet%d.xml' % n
        self.sheets.append((name or 'Sheet%d' % n, part))
        if body is not None:
            self.parts['xl/' + part] = '<worksheet %s>%s</worksheet>' % (NS, body)
        return part

    def write(self, path):
        with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
            z.writestr('[Content_Types].xml',
                       '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                       '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                       '<Default Extension="xml" ContentType="application/xml"/>'
                       '<Default Extension="png" ContentType="image/png"/>'
                       '<Default Extension="wmf" ContentType="image/x-wmf"/>'
                       '<Default Extension="emf" ContentType="image/x-emf"/>'
                       '<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>'
                       '</Types>')
            z.writestr('_rels/.rels', rels([('rId1', 'officeDocument', 'xl/workbook.xml')]))
            items = [('rS%d' % k, 'worksheet', p) for k, (_, p) in enumerate(self.sheets)]
            if self.strings is not None:
                items.append(('rStr', 'sharedStrings', 'sharedStrings.xml'))
                z.writestr('xl/sharedStrings.xml', self.strings)
            if self.styles is not None:
                items.append(('rSty', 'styles', 'styles.xml'))
                z.writestr('xl/styles.xml', '<styleSheet %s>%s</styleSheet>' % (NS, self.styles))
            seen = set()
            items = [i for i in items if not (i[2] in seen or seen.add(i[2])) or i[1] == 'worksheet']
            z.writestr('xl/_rels/workbook.xml.rels', rels(items))
            z.writestr('xl/workbook.xml', '<workbook %s><sheets>%s</sheets></workbook>' % (NS, ''.join(
                '<sheet name="%s" sheetId="%d" r:id="rS%d"/>' % (name, k + 1, k) for k, (name, _) in enumerate(self.sheets))))
            for name, data in self.parts.items():
                z.writestr(name, data)
            for part, items in self.sheet_rels.items():
                folder, base = os.path.split(part)
                z.writestr('xl/%s/_rels/%s.rels' % (folder, base), rels(items))


# ---------------------------------------------------------------- compound files

def biff_record(rid, body=b''):
    return struct.pack('<HH', rid, len(body)) + body


def biff_str16(text):
    return struct.pack('<HB', len(text), 0) + text.encode('latin-1')


def biff_workbook(sheet_records, sheets=1):
    """A BIFF8 workbook stream: globals with one font and the cell formats,
    then the same sheet substream listed `sheets` times."""
    bof = lambda kind: biff_record(0x0809, struct.pack('<HHHHII', 0x0600, kind, 0, 0, 0, 0))
    font = biff_record(0x0031, struct.pack('<HHHHHBBBB', 200, 0, 8, 400, 0, 0, 0, 0, 0) + struct.pack('<BB', 5, 0) + b'Arial')
    xf = biff_record(0x00E0, struct.pack('<HHHBBBBHHIH', 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0x20C0))
    head = bof(0x0005) + font * 5 + xf * 16
    bound = [b''] * sheets
    size = len(head) + sum(len(biff_record(0x0085, struct.pack('<IBB', 0, 0, 0) + bytes([6, 0]) + b'Sheet1')) for _ in bound)
    size += len(biff_record(0x000A))
    glob = head + b''.join(biff_record(0x0085, struct.pack('<IBB', size, 0, 0) + bytes([6, 0]) + b'Sheet1') for _ in bound)
    glob += biff_record(0x000A)
    return glob + bof(0x0010) + b''.join(sheet_records) + biff_record(0x000A)


def compound(stream, declared=None, name='Workbook'):
    """A version-3 compound file holding one stream in the big-sector FAT,
    its directory entry declaring `declared` bytes."""
    sector = 512
    stream = stream + b'\0' * (-len(stream) % sector)
    if len(stream) < 4096:
        stream += b'\0' * (4096 - len(stream))
    data_sectors = len(stream) // sector
    # Sectors: FAT sectors, directory, then data.
    fat_sectors = 1
    while fat_sectors * 128 < fat_sectors + 1 + data_sectors:
        fat_sectors += 1
    assert fat_sectors <= 109
    fat = [0xFFFFFFFD] * fat_sectors
    dir_sector = len(fat)
    fat.append(0xFFFFFFFE)
    first_data = len(fat)
    for k in range(data_sectors):
        fat.append(first_data + k + 1 if k + 1 < data_sectors else 0xFFFFFFFE)
    fat += [0xFFFFFFFF] * (fat_sectors * 128 - len(fat))
    header = bytearray(512)
    header[0:8] = bytes.fromhex('D0CF11E0A1B11AE1')
    struct.pack_into('<HHHHH', header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into('<IIIIIII', header, 44, fat_sectors, dir_sector, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE)
    struct.pack_into('<I', header, 72, 0)
    for k in range(109):
        struct.pack_into('<I', header, 76 + 4 * k, k if k < fat_sectors else 0xFFFFFFFF)

    def entry(text, kind, start, size, child=0xFFFFFFFF):
        e = bytearray(128)
        units = (text + '\0').encode('utf-16-le')
        e[0:len(units)] = units
        struct.pack_into('<HBB', e, 64, len(units), kind, 1)
        struct.pack_into('<III', e, 68, 0xFFFFFFFF, 0xFFFFFFFF, child)
        struct.pack_into('<II', e, 116, start, size)
        return bytes(e)

    directory = entry('Root Entry', 5, 0xFFFFFFFE, 0, 1)
    directory += entry(name, 2, first_data, len(stream) if declared is None else declared)
    directory += b'\0' * (sector - len(directory))
    fat_bytes = b''.join(struct.pack('<I', v) for v in fat)
    return bytes(header) + fat_bytes + directory + stream


def label(row, col, text):
    return biff_record(0x0204, struct.pack('<HHH', row, col, 0) + biff_str16(text))


# ---------------------------------------------------------------- pictures

def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def big_png(size):
    """A real 1x1 picture followed by padding up to `size` bytes."""
    raw = b'\0\0\0\0'
    png = (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0)) +
           png_chunk(b'IDAT', zlib.compress(raw[:4])) + png_chunk(b'IEND', b''))
    return png + b'\0' * (size - len(png))


def wmf_rectangles(count):
    records = []
    records.append(struct.pack('<IHHH', 7, 0x02FC, 0, 0) + struct.pack('<H', 0))          # CreateBrushIndirect
    records.append(struct.pack('<IHH', 4, 0x012D, 0))                                      # SelectObject
    rect = struct.pack('<IHhhhh', 7, 0x041B, 20, 20, 10, 10)                               # Rectangle
    body = b''.join(records) + rect * count + struct.pack('<IH', 3, 0)
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 1000, 1000, 1440, 0)
    checksum = 0
    for k in range(0, 20, 2):
        checksum ^= struct.unpack_from('<H', placeable, k)[0]
    placeable += struct.pack('<H', checksum)
    words = (18 + len(body)) // 2
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, words, 1, 7, 0)
    return placeable + header + body


def emf_rectangles(size):
    rect = struct.pack('<II4i', 0x2B, 24, 10, 10, 200, 200)                                # EMR_RECTANGLE
    count = (size - 200) // len(rect)
    eof = struct.pack('<IIIII', 0x0E, 20, 0, 0, 20)
    total = 108 + len(rect) * count + len(eof)
    header = struct.pack('<II4i4iIIIIHHIIII2i2i', 1, 108, 0, 0, 1000, 1000, 0, 0, 26458, 26458,
                         0x464D4520, 0x10000, total, count + 2, 1, 0, 0, 0, 0, 0, 1024, 768, 320, 240)
    return header + rect * count + eof


def drawing(anchors):
    return ('<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
            'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
            'xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart">%s</xdr:wsDr>' % ''.join(anchors))


def anchor(k, inner):
    return ('<xdr:twoCellAnchor><xdr:from><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row>'
            '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff>'
            '<xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>%s<xdr:clientData/></xdr:twoCellAnchor>'
            % (k % 10 * 4, k // 10 * 10, k % 10 * 4 + 3, k // 10 * 10 + 8, inner))


def picture_anchor(k, rid):
    return anchor(k, '<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="%d" name="p"/><xdr:cNvPicPr/></xdr:nvPicPr>'
                     '<xdr:blipFill><a:blip r:embed="%s"/></xdr:blipFill><xdr:spPr/></xdr:pic>' % (k + 2, rid))


def chart_anchor(k, rid):
    return anchor(k, '<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id="%d" name="c"/><xdr:cNvGraphicFramePr/>'
                     '</xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData '
                     'uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart r:id="%s"/></a:graphicData>'
                     '</a:graphic></xdr:graphicFrame>' % (k + 2, rid))


def with_drawing(book, anchors, media):
    part = book.sheet('<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row></sheetData>'
                      '<drawing r:id="rD"/>')
    book.sheet_rels[part] = [('rD', 'drawing', '../drawings/drawing1.xml')]
    book.parts['xl/drawings/drawing1.xml'] = drawing(anchors)
    book.sheet_rels['drawings/drawing1.xml'] = [(rid, kind, target) for rid, kind, target, _ in media]
    for _, _, target, data in media:
        book.parts['xl/' + os.path.normpath(os.path.join('drawings', target))] = data


def chart_part(series, points, title=None):
    title_xml = ''
    if title is not None:
        title_xml = ('<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>%s</a:t></a:r></a:p></c:rich></c:tx></c:title>'
                     % title)
    ser = []
    for s in range(series):
        pts = ''.join('<c:pt idx="%d"><c:v>%d</c:v></c:pt>' % (i, (i * 7 + s * 13) % 100) for i in range(points))
        ser.append('<c:ser><c:idx val="%d"/><c:order val="%d"/><c:val><c:numLit><c:ptCount val="%d"/>%s</c:numLit>'
                   '</c:val></c:ser>' % (s, s, points, pts))
    return ('<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
            'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart>%s<c:plotArea><c:lineChart>'
            '<c:grouping val="standard"/>%s</c:lineChart></c:plotArea></c:chart></c:chartSpace>' % (title_xml, ''.join(ser)))


# ---------------------------------------------------------------- the set

def make_cfb(out, declared):
    cells = [label(r, 0, 'row %d' % r) for r in range(200)]
    with open(out, 'wb') as f:
        f.write(compound(biff_workbook(cells), declared))


def xls_rows(out):
    # Every row described by a ROW record, then a cell in each.
    rows = [biff_record(0x0208, struct.pack('<HHHHHHI', r, 0, 1, 300, 0, 0, 0x100)) for r in range(40000)]
    cells = [biff_record(0x0203, struct.pack('<HHHd', r, 0, 0, float(r))) for r in range(40000)]
    with open(out, 'wb') as f:
        f.write(compound(biff_workbook(rows + cells)))


def xls_colinfo(out):
    cols = [biff_record(0x007D, struct.pack('<HHHHHH', c % 256, c % 256, 2000, 0, 0, 0)) for c in range(50000)]
    cells = [biff_record(0x0203, struct.pack('<HHHd', r, c, 0, 1.0)) for r in range(200) for c in range(256)]
    with open(out, 'wb') as f:
        f.write(compound(biff_workbook(cols + cells)))


def xlsx_xfd_rows(out):
    b = Xlsx()
    b.sheet('<sheetData>%s</sheetData>' % ''.join('<row r="%d"><c r="XFD%d"><v>1</v></c></row>' % (r, r)
                                                   for r in range(1, 20001)))
    b.write(out)


def xlsx_wide_strings(out):
    b = Xlsx()
    b.strings = '<sst %s><si><t>%s</t></si></sst>' % (NS, 'x' * (1 << 20))
    b.sheet('<sheetData><row r="1">%s</row></sheetData>' % ''.join('<c r="%s1" t="s"><v>0</v></c>' % col_name(c)
                                                                   for c in range(MAX_COLS)))
    b.write(out)


def xlsx_inline_string(out):
    b = Xlsx()
    b.sheet('<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>%s</t></is></c></row></sheetData>' % ('x' * 250000000))
    b.write(out)


def xlsx_empty_strings(out):
    b = Xlsx()
    b.strings = '<sst %s>%s</sst>' % (NS, '<si/>' * 20000000)
    b.sheet('<sheetData><row r="1"><c r="A1" t="s"><v>19999999</v></c></row></sheetData>')
    b.write(out)


def xlsx_format_zeros(out):
    b = Xlsx()
    b.styles = ('<numFmts count="1"><numFmt numFmtId="200" formatCode="%s"/></numFmts>'
                '<fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders>'
                '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="200"/></cellXfs>' % ('0' * 100000))
    b.sheet('<sheetData>%s</sheetData>' % ''.join('<row r="%d"><c r="A%d" s="1"><v>%d</v></c></row>' % (r, r, r)
                                                  for r in range(1, 1001)))
    b.write(out)


def xlsx_sheets_one_part(out):
    b = Xlsx()
    part = b.sheet('<sheetData>%s</sheetData>' % ''.join('<row r="%d"><c r="A%d" s="%d"><v>1</v></c></row>' % (r, r, r % 50)
                                                         for r in range(1, 201)))
    b.styles = ('<fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders>'
                '<cellXfs count="50">%s</cellXfs>' % ('<xf numFmtId="0"/>' * 50))
    for _ in range(2999):
        b.sheet(None, part=part)
    b.write(out)


def xlsx_sheets_distinct_styles(out):
    # Many sheets, each with its own styles: a style sheet per page, no more.
    b = Xlsx()
    b.styles = ('<fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders>'
                '<cellXfs count="3000">%s</cellXfs>' % ('<xf numFmtId="0"/>' * 3000))
    for s in range(3000):
        b.sheet('<sheetData><row r="1"><c r="A1" s="%d"><v>1</v></c></row></sheetData>' % s)
    b.write(out)


def xlsx_long_names(out):
    b = Xlsx()
    for s in range(2000):
        b.sheet('<sheetData><row r="1"><c r="A1"><v>%d</v></c></row></sheetData>' % s,
                name='%04d%s' % (s, 'n' * 19996))
    b.write(out)


def xlsx_merges(out):
    b = Xlsx()
    rows = ''.join('<row r="%d"><c r="A%d"><v>1</v></c><c r="XFD%d"><v>1</v></c></row>' % (r, r, r) for r in range(1, 201))
    merges = ''.join('<mergeCell ref="%s1:%s%d"/>' % (col_name(c), col_name(c), MAX_ROWS) for c in range(MAX_COLS))
    b.sheet('<sheetData>%s</sheetData><mergeCells count="%d">%s</mergeCells>' % (rows, MAX_COLS, merges))
    b.write(out)


def xlsx_formats_per_cell(out):
    n = 100000
    b = Xlsx()
    b.styles = ('<numFmts count="%d">%s</numFmts>'
                '<fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders>'
                '<cellXfs count="%d">%s</cellXfs>' % (n, ''.join('<numFmt numFmtId="%d" formatCode="0.0"/>' % (200 + i)
                                                                 for i in range(n)),
                                                       n, ''.join('<xf numFmtId="%d"/>' % (200 + i) for i in range(n))))
    b.sheet('<sheetData>%s</sheetData>' % ''.join('<row r="%d"><c r="A%d" s="%d"><v>1.5</v></c></row>' % (r + 1, r + 1, r)
                                                  for r in range(n)))
    b.write(out)


def xlsx_col_entries(out):
    b = Xlsx()
    cols = ''.join('<col min="%d" max="%d" width="9"/>' % (c, c) for c in range(1, MAX_COLS + 1))
    b.sheet('<cols>%s</cols><sheetData><row r="1"><c r="XFD1"><v>1</v></c></row></sheetData>' % cols)
    b.write(out)


def xlsx_list_boxes(out):
    b = Xlsx()
    b.strings = '<sst %s><si><t>%s</t></si></sst>' % (NS, '&lt;' * 30000)
    part = b.sheet('<sheetData>%s</sheetData><legacyDrawing r:id="rV"/>' % ''.join(
        '<row r="%d"><c r="A%d" t="s"><v>0</v></c></row>' % (r, r) for r in range(1, 1001)))
    shape = ('<v:shape xmlns:v="urn:schemas-microsoft-com:vml" xmlns:x="urn:schemas-microsoft-com:office:excel">'
             '<x:ClientData ObjectType="List"><x:Anchor>1, 0, 1, 0, 3, 0, 6, 0</x:Anchor>'
             '<x:FmlaRange>$A$1:$A$1000</x:FmlaRange></x:ClientData></v:shape>')
    b.parts['xl/drawings/vmlDrawing1.vml'] = '<xml>%s</xml>' % (shape * 2000)
    b.sheet_rels[part] = [('rV', 'vmlDrawing', '../drawings/vmlDrawing1.vml')]
    b.write(out)


def xlsx_fonts(out):
    # Text boxes whose runs each name another font.
    b = Xlsx()
    runs = ''.join('<a:r><a:rPr sz="%d"><a:latin typeface="F%d"/></a:rPr><a:t>t</a:t></a:r>' % (1000 + i % 50, i)
                   for i in range(30000))
    sp = ('<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="2" name="t"/><xdr:cNvSpPr txBox="1"/></xdr:nvSpPr><xdr:spPr/>'
          '<xdr:txBody><a:bodyPr/><a:p>%s</a:p></xdr:txBody></xdr:sp>' % runs)
    with_drawing(b, [anchor(0, sp)], [])
    b.write(out)


def xlsx_picture_anchors(out):
    b = Xlsx()
    with_drawing(b, [picture_anchor(k, 'rP') for k in range(40)], [('rP', 'image', '../media/image1.png', big_png(64 << 20))])
    b.write(out)


def xlsx_wmf(out):
    b = Xlsx()
    with_drawing(b, [picture_anchor(0, 'rP')], [('rP', 'image', '../media/image1.wmf', wmf_rectangles(100000))])
    b.write(out)


def xlsx_emf(out):
    b = Xlsx()
    with_drawing(b, [picture_anchor(k, 'rP') for k in range(5)], [('rP', 'image', '../media/image1.emf', emf_rectangles(24 << 20))])
    b.write(out)


def xlsx_chart_title(out):
    b = Xlsx()
    with_drawing(b, [chart_anchor(0, 'rC')], [('rC', 'chart', '../charts/chart1.xml', chart_part(1, 5, 'T' * (4 << 20)))])
    b.write(out)


def xlsx_chart_anchors(out):
    b = Xlsx()
    with_drawing(b, [chart_anchor(k, 'rC') for k in range(50)], [('rC', 'chart', '../charts/chart1.xml', chart_part(64, 2000))])
    b.write(out)


FILES = [
    ('cfb_declares_2gib.xls', lambda o: make_cfb(o, 0x80000000)),
    ('cfb_declares_4gib.xls', lambda o: make_cfb(o, 0xFFFFFFFF)),
    ('xlsx_xfd_rows.xlsx', xlsx_xfd_rows),
    ('xlsx_wide_row_strings.xlsx', xlsx_wide_strings),
    ('xlsx_inline_250mb.xlsx', xlsx_inline_string),
    ('xlsx_20m_empty_strings.xlsx', xlsx_empty_strings),
    ('xlsx_format_100k_zeros.xlsx', xlsx_format_zeros),
    ('xlsx_3000_entries_one_part.xlsx', xlsx_sheets_one_part),
    ('xlsx_3000_sheets_styles.xlsx', xlsx_sheets_distinct_styles),
    ('xlsx_2000_long_names.xlsx', xlsx_long_names),
    ('xlsx_16384_merges.xlsx', xlsx_merges),
    ('xlsx_100k_formats.xlsx', xlsx_formats_per_cell),
    ('xlsx_16384_col_entries.xlsx', xlsx_col_entries),
    ('xlsx_list_boxes.xlsx', xlsx_list_boxes),
    ('xlsx_30k_fonts.xlsx', xlsx_fonts),
    ('xls_40000_row_records.xls', xls_rows),
    ('xls_50000_colinfo.xls', xls_colinfo),
    ('xlsx_picture_40_anchors.xlsx', xlsx_picture_anchors),
    ('xlsx_wmf_100k_rects.xlsx', xlsx_wmf),
    ('xlsx_emf_5_anchors.xlsx', xlsx_emf),
    ('xlsx_chart_4mib_title.xlsx', xlsx_chart_title),
    ('xlsx_chart_50_anchors.xlsx', xlsx_chart_anchors),
]


def main():
    out = sys.argv[1]
    wanted = set(sys.argv[2:])
    os.makedirs(out, exist_ok=True)
    for name, make in FILES:
        if wanted and name not in wanted:
            continue
        path = os.path.join(out, name)
        make(path)
        size = os.path.getsize(path)
        print('%-36s %9d bytes%s' % (name, size, '  OVER 2 MB' if size >= 2 << 20 else ''))


if __name__ == '__main__':
    main()
