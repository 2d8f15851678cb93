#!/usr/bin/env python3
"""Writes a generated 2007 workbook of ROWS x 20 cells: numbers, dates and strings.

usage: make_big_xlsx.py ROWS OUT.xlsx
"""
import sys
import zipfile

rows, out = int(sys.argv[1]), sys.argv[2]
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
cols = [chr(ord('A') + i) for i in range(20)]


def sheet():
    yield '<?xml version="1.0" encoding="UTF-8"?><worksheet %s><sheetData>' % NS
    for r in range(1, rows + 1):
        cells = []
        for i, c in enumerate(cols):
            ref = '%s%d' % (c, r)
            if i % 3 == 0:
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, (r + i) % 1000))
            elif i % 3 == 1:
                cells.append('<c r="%s" s="1"><v>%.2f</v></c>' % (ref, r * 1.5 + i))
            else:
                cells.append('<c r="%s" s="2"><v>%d</v></c>' % (ref, 40000 + (r + i) % 5000))
        yield '<row r="%d">%s</row>' % (r, ''.join(cells))
    yield '</sheetData></worksheet>'


def rels(*items):
    return ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
            ''.join('<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/%s" '
                    'Target="%s"/>' % i for i in items) + '</Relationships>')


with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml',
               '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
               '<Default Extension="xml" ContentType="application/xml"/>'
               '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
               '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
               '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
               '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
               '</Types>')
    z.writestr('_rels/.rels', rels(('rId1', 'officeDocument', 'xl/workbook.xml')))
    z.writestr('xl/workbook.xml', '<workbook %s><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>' % NS)
    z.writestr('xl/_rels/workbook.xml.rels', rels(('rId1', 'worksheet', 'worksheets/sheet1.xml'),
                                                  ('rId2', 'sharedStrings', 'sharedStrings.xml'),
                                                  ('rId3', 'styles', 'styles.xml')))
    z.writestr('xl/sharedStrings.xml', '<sst %s uniqueCount="1000">%s</sst>' %
               (NS, ''.join('<si><t>text %d</t></si>' % i for i in range(1000))))
    z.writestr('xl/styles.xml', '<styleSheet %s><numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts>'
                                '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
                                '<fills count="1"><fill/></fills><borders count="1"><border/></borders>'
                                '<cellXfs count="3"><xf/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs></styleSheet>' % NS)
    with z.open('xl/worksheets/sheet1.xml', 'w') as f:
        for chunk in sheet():
            f.write(chunk.encode())
