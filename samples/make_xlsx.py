#!/usr/bin/env python3
"""Writes samples/inventory.xlsx: a small 2007 workbook made for the demo.

Shows shared and inline strings, number, percent, currency and date formats,
theme and tinted colours, borders, a merged title, a link, a text box, a bar
chart of the stock and a picture.
"""
import struct
import zlib
import sys
import zipfile

out = sys.argv[1] if len(sys.argv) > 1 else "samples/inventory.xlsx"
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def rels(*items):
    body = "".join('<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/%s" '
                   'Target="%s"%s/>' % (i, t, target, ' TargetMode="External"' if ext else "")
                   for i, t, target, ext in items)
    return '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % body


strings = ["Warehouse inventory", "Item", "Stock", "Unit price", "Share", "Restocked",
           "Oak chairs", "Pine tables", "Lamps", "Rugs", "Total", "Supplier catalogue"]
sst = "".join("<si><t>%s</t></si>" % s for s in strings)
rows = [
    '<row r="1" ht="24" customHeight="1"><c r="A1" s="1" t="s"><v>0</v></c></row>',
    '<row r="2"><c r="A2" s="2" t="s"><v>1</v></c><c r="B2" s="2" t="s"><v>2</v></c><c r="C2" s="2" t="s"><v>3</v></c>'
    '<c r="D2" s="2" t="s"><v>4</v></c><c r="E2" s="2" t="s"><v>5</v></c></row>',
]
items = [(6, 120, 49.5, 45292), (7, 35, 210, 45310), (8, 300, 18.25, 45340), (9, 42, 95, 45366)]
for n, (name, stock, price, date) in enumerate(items, start=3):
    rows.append('<row r="%d"><c r="A%d" s="3" t="s"><v>%d</v></c><c r="B%d" s="3"><v>%d</v></c>'
                '<c r="C%d" s="4"><v>%s</v></c><c r="D%d" s="5"><v>%.4f</v></c><c r="E%d" s="6"><v>%d</v></c></row>'
                % (n, n, name, n, stock, n, price, n, stock / 497.0, n, date))
rows.append('<row r="7"><c r="A7" s="7" t="s"><v>10</v></c><c r="B7" s="7"><f>SUM(B3:B6)</f><v>497</v></c>'
            '<c r="C7" s="7"/><c r="D7" s="7"/><c r="E7" s="7"/></row>')
rows.append('<row r="9"><c r="A9" t="s"><v>11</v></c><c r="C9" t="inlineStr"><is><t>Prices exclude tax</t></is></c></row>')
sheet = ('<worksheet %s><sheetFormatPr defaultRowHeight="15"/><cols><col min="1" max="1" width="22" customWidth="1"/><col min="2" max="5" width="14" customWidth="1"/>'
         '</cols><sheetData>%s</sheetData><mergeCells count="1"><mergeCell ref="A1:E1"/></mergeCells>'
         '<hyperlinks><hyperlink ref="A9" r:id="rId2"/></hyperlinks><drawing r:id="rId1"/></worksheet>') % (NS, "".join(rows))
styles = ('<styleSheet %s><numFmts count="1"><numFmt numFmtId="164" formatCode="&quot;$&quot;#,##0.00"/></numFmts>'
          '<fonts count="3"><font><sz val="11"/><name val="Calibri"/></font>'
          '<font><b/><sz val="16"/><color theme="4"/><name val="Calibri"/></font>'
          '<font><b/><sz val="11"/><color rgb="FFFFFFFF"/><name val="Calibri"/></font></fonts>'
          '<fills count="4"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>'
          '<fill><patternFill patternType="solid"><fgColor theme="4"/></patternFill></fill>'
          '<fill><patternFill patternType="solid"><fgColor theme="4" tint="0.7999"/></patternFill></fill></fills>'
          '<borders count="2"><border/><border><left style="thin"><color auto="1"/></left><right style="thin"><color auto="1"/></right>'
          '<top style="thin"><color auto="1"/></top><bottom style="thin"><color auto="1"/></bottom></border></borders>'
          '<cellXfs count="8"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
          '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment horizontal="center"/></xf>'
          '<xf numFmtId="0" fontId="2" fillId="2" borderId="1" xfId="0" applyBorder="1" applyAlignment="1"><alignment horizontal="center"/></xf>'
          '<xf numFmtId="0" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1"/>'
          '<xf numFmtId="164" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1"/>'
          '<xf numFmtId="10" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1"/>'
          '<xf numFmtId="15" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1"/>'
          '<xf numFmtId="3" fontId="2" fillId="2" borderId="1" xfId="0" applyBorder="1"/></cellXfs></styleSheet>') % NS
theme = ('<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="t"><a:themeElements>'
         '<a:clrScheme name="t"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>'
         '<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="1F497D"/></a:dk2>'
         '<a:lt2><a:srgbClr val="EEECE1"/></a:lt2><a:accent1><a:srgbClr val="2E7D5B"/></a:accent1>'
         '</a:clrScheme></a:themeElements></a:theme>')
drawing = ('<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
           'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><xdr:twoCellAnchor>'
           '<xdr:from><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>'
           '<xdr:to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>6</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>'
           '<xdr:sp><xdr:txBody><a:p><a:r><a:rPr sz="1200" b="1"><a:solidFill><a:srgbClr val="2E7D5B"/></a:solidFill></a:rPr>'
           '<a:t>Note: </a:t></a:r><a:r><a:rPr sz="1100"/><a:t>lamps are reordered every month.</a:t></a:r></a:p>'
           '</xdr:txBody></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>'
           # The stock as a bar chart below the table.
           '<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>10</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>'
           '<xdr:to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>26</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>'
           '<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="3" name="Stock chart"/><xdr:cNvGraphicFramePr/>'
           '</xdr:nvGraphicFramePr><xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic>'
           '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart">'
           '<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
           'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id="rId1"/>'
           '</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>'
           # The warehouse logo beside the note.
           '<xdr:oneCellAnchor><xdr:from><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>7</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>'
           '<xdr:ext cx="914400" cy="457200"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id="4" name="Logo"/><xdr:cNvPicPr/></xdr:nvPicPr>'
           '<xdr:blipFill><a:blip xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:embed="rId2"/>'
           '</xdr:blipFill><xdr:spPr/></xdr:pic><xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>')


def series(name_ref, name, cats, values):
    cat = "".join('<c:pt idx="%d"><c:v>%s</c:v></c:pt>' % (i, c) for i, c in enumerate(cats))
    val = "".join('<c:pt idx="%d"><c:v>%s</c:v></c:pt>' % (i, v) for i, v in enumerate(values))
    return ('<c:ser><c:idx val="0"/><c:order val="0"/><c:tx><c:strRef><c:f>%s</c:f><c:strCache><c:ptCount val="1"/>'
            '<c:pt idx="0"><c:v>%s</c:v></c:pt></c:strCache></c:strRef></c:tx>'
            '<c:cat><c:strRef><c:f>Stock!$A$3:$A$6</c:f><c:strCache><c:ptCount val="%d"/>%s</c:strCache></c:strRef></c:cat>'
            '<c:val><c:numRef><c:f>Stock!$B$3:$B$6</c:f><c:numCache><c:ptCount val="%d"/>%s</c:numCache></c:numRef></c:val>'
            '</c:ser>') % (name_ref, name, len(cats), cat, len(values), val)


chart = ('<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
         'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart><c:title><c:tx><c:rich><a:bodyPr/>'
         '<a:p><a:r><a:t>Stock on hand</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea><c:layout/>'
         '<c:barChart><c:barDir val="col"/><c:grouping val="clustered"/>%s<c:axId val="1"/><c:axId val="2"/></c:barChart>'
         '</c:plotArea></c:chart></c:chartSpace>') % series("Stock!$B$2", "Stock", [strings[i] for i, _, _, _ in items],
                                                            [stock for _, stock, _, _ in items])


def png(width, height):
    # A small green-and-white badge, drawn row by row.
    raw = b""
    for y in range(height):
        raw += b"\x00" + b"".join(b"\x2e\x7d\x5b" if (x // 8 + y // 8) % 2 == 0 or 12 < y < 36 else b"\xff\xff\xff"
                                   for x in range(width))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
workbook = '<workbook %s><sheets><sheet name="Stock" sheetId="1" r:id="rId1"/></sheets></workbook>' % NS
content_types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                 '</Types>')
core = ('<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
        'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/">'
        '<dc:creator>Tessaro samples</dc:creator><dcterms:created>2026-12-12T10:00:00Z</dcterms:created></cp:coreProperties>')

with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", content_types)
    z.writestr("_rels/.rels", rels(("rId1", "officeDocument", "xl/workbook.xml", False),
                                   ("rId2", "metadata/core-properties", "docProps/core.xml", False)))
    z.writestr("docProps/core.xml", core)
    z.writestr("xl/workbook.xml", workbook)
    z.writestr("xl/_rels/workbook.xml.rels", rels(("rId1", "worksheet", "worksheets/sheet1.xml", False),
                                                  ("rId2", "sharedStrings", "sharedStrings.xml", False),
                                                  ("rId3", "styles", "styles.xml", False),
                                                  ("rId4", "theme", "theme/theme1.xml", False)))
    z.writestr("xl/sharedStrings.xml", '<sst %s count="%d" uniqueCount="%d">%s</sst>' % (NS, len(strings), len(strings), sst))
    z.writestr("xl/styles.xml", styles)
    z.writestr("xl/theme/theme1.xml", theme)
    z.writestr("xl/worksheets/sheet1.xml", sheet)
    z.writestr("xl/worksheets/_rels/sheet1.xml.rels", rels(("rId1", "drawing", "../drawings/drawing1.xml", False),
                                                           ("rId2", "hyperlink", "https://example.com/catalogue", True)))
    z.writestr("xl/drawings/drawing1.xml", drawing)
    z.writestr("xl/drawings/_rels/drawing1.xml.rels", rels(("rId1", "chart", "../charts/chart1.xml", False),
                                                           ("rId2", "image", "../media/image1.png", False)))
    z.writestr("xl/charts/chart1.xml", chart)
    z.writestr("xl/media/image1.png", png(96, 48))
