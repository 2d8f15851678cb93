#!/usr/bin/env python3
"""Writes samples/deck.pptx: a small 16:9 presentation made for the demo.

Six slides: a title slide, bullets at three levels, a numbered list (and one
counting in letters from c), a table with a header row and cells merged
across, a picture with a description, and a bar chart. The package is
written part by part; samples/deck.ppt is made from it by LibreOffice:

    python3 samples/make_deck.py
    soffice --headless --convert-to ppt --outdir samples samples/deck.pptx
"""
import math
import struct
import sys
import zipfile
import zlib

out = sys.argv[1] if len(sys.argv) > 1 else "samples/deck.pptx"

NS_P = "http://schemas.openxmlformats.org/presentationml/2006/main"
NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main"
NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
NS = 'xmlns:a="%s" xmlns:r="%s" xmlns:p="%s"' % (NS_A, NS_R, NS_P)
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CT = "application/vnd.openxmlformats-officedocument."

EMU = 914400
WIDTH, HEIGHT = 12192000, 6858000  # 13.333 x 7.5 inches: 16:9


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def rels(*items):
    body = "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % (i, t if t.startswith("http") else REL + t, target)
                   for i, t, target in items)
    return '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % body


def png(width, height):
    """A small picture: a sky, a sun and hills, drawn pixel by pixel."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            hill = height * 0.62 + 14 * math.sin(x / 17.0)
            if (x - 118) ** 2 + (y - 34) ** 2 < 18 ** 2:
                c = (250, 204, 40)
            elif y > hill:
                c = (46, 125 + (y * 60) // height, 50)
            else:
                c = (90 + y // 2, 150 + y // 3, 235)
            row += bytes(c)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def xfrm(x, y, w, h, tag="a:xfrm"):
    return '<%s><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></%s>' % (tag, x, y, w, h, tag)


def placeholder(id_, name, kind, idx=None, geometry=""):
    attrs = ' type="%s"' % kind if kind else ""
    if idx is not None:
        attrs += ' idx="%d"' % idx
    return ('<p:nvSpPr><p:cNvPr id="%d" name="%s"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
            '<p:nvPr><p:ph%s/></p:nvPr></p:nvSpPr><p:spPr>%s</p:spPr>' % (id_, esc(name), attrs, geometry))


def paragraph(text, level=0, props="", run=""):
    ppr = '<a:pPr lvl="%d">%s</a:pPr>' % (level, props) if level or props else ""
    return '<a:p>%s<a:r><a:rPr lang="en-GB"%s/><a:t>%s</a:t></a:r></a:p>' % (ppr, " " + run if run else "", esc(text))


def body(paragraphs):
    return '<p:txBody><a:bodyPr/><a:lstStyle/>%s</p:txBody>' % "".join(paragraphs)


def shape(id_, name, kind, paragraphs, idx=None, geometry=""):
    return '<p:sp>%s%s</p:sp>' % (placeholder(id_, name, kind, idx, geometry), body(paragraphs))


def tree(*shapes):
    return ('<p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            '<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/>'
            '</a:xfrm></p:grpSpPr>%s</p:spTree>' % "".join(shapes))


def slide(*shapes):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld %s><p:cSld>%s</p:cSld>'
            '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>' % (NS, tree(*shapes)))


def title(text):
    return shape(2, "Title 1", "title", [paragraph(text)])


# ---------------------------------------------------------------- theme, master, layouts

COLOURS = [("dk1", '<a:sysClr val="windowText" lastClr="000000"/>'), ("lt1", '<a:sysClr val="window" lastClr="FFFFFF"/>'),
           ("dk2", '<a:srgbClr val="1F3864"/>'), ("lt2", '<a:srgbClr val="E7E6E6"/>'),
           ("accent1", '<a:srgbClr val="4472C4"/>'), ("accent2", '<a:srgbClr val="ED7D31"/>'),
           ("accent3", '<a:srgbClr val="A5A5A5"/>'), ("accent4", '<a:srgbClr val="FFC000"/>'),
           ("accent5", '<a:srgbClr val="5B9BD5"/>'), ("accent6", '<a:srgbClr val="70AD47"/>'),
           ("hlink", '<a:srgbClr val="0563C1"/>'), ("folHlink", '<a:srgbClr val="954F72"/>')]
SOLID = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
theme = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<a:theme xmlns:a="%s" name="Sample"><a:themeElements>'
         '<a:clrScheme name="Sample">%s</a:clrScheme>'
         '<a:fontScheme name="Sample"><a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>'
         '<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>'
         '<a:fmtScheme name="Sample"><a:fillStyleLst>%s%s%s</a:fillStyleLst>'
         '<a:lnStyleLst><a:ln w="6350">%s</a:ln><a:ln w="12700">%s</a:ln><a:ln w="19050">%s</a:ln></a:lnStyleLst>'
         '<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>'
         '<a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>%s%s%s</a:bgFillStyleLst>'
         '</a:fmtScheme></a:themeElements></a:theme>') % (
    NS_A, "".join("<a:%s>%s</a:%s>" % (n, v, n) for n, v in COLOURS), SOLID, SOLID, SOLID, SOLID, SOLID, SOLID, SOLID, SOLID, SOLID)


def level_props(n, size, bullet, margin):
    indent = -228600 if bullet else 0
    bu = ('<a:buFont typeface="Arial"/><a:buChar char="%s"/>' % bullet) if bullet else "<a:buNone/>"
    return ('<a:lvl%dpPr marL="%d" indent="%d" algn="l"><a:spcBef><a:spcPts val="1000"/></a:spcBef>%s'
            '<a:defRPr sz="%d"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/></a:defRPr></a:lvl%dpPr>'
            % (n, margin, indent, bu, size, n))


TITLE_BOX = xfrm(838200, 365125, 10515600, 1325563)
BODY_BOX = xfrm(838200, 1825625, 10515600, 4351338)
master = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sldMaster %s><p:cSld><p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/>'
          '</p:bgRef></p:bg>%s</p:cSld>'
          '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
          'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
          '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/><p:sldLayoutId id="2147483650" r:id="rId2"/></p:sldLayoutIdLst>'
          '<p:txStyles><p:titleStyle><a:lvl1pPr algn="l"><a:buNone/><a:defRPr sz="4000"><a:solidFill><a:schemeClr val="tx2"/>'
          '</a:solidFill><a:latin typeface="+mj-lt"/></a:defRPr></a:lvl1pPr></p:titleStyle>'
          '<p:bodyStyle>%s%s%s</p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr sz="1800"/></a:lvl1pPr></p:otherStyle>'
          '</p:txStyles></p:sldMaster>') % (
    NS, tree(shape(2, "Title Placeholder 1", "title", [paragraph("Click to edit the title")], geometry=TITLE_BOX),
             shape(3, "Text Placeholder 2", "body", [paragraph("Click to edit the text")], idx=1, geometry=BODY_BOX)),
    level_props(1, 2800, "\u2022", 228600), level_props(2, 2400, "\u2013", 685800), level_props(3, 2000, "\u25aa", 1143000))


def layout(kind, name, shapes):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sldLayout %s type="%s" preserve="1"><p:cSld name="%s">%s</p:cSld>'
            '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>' % (NS, kind, name, tree(*shapes)))


title_layout = layout("title", "Title Slide", [
    shape(2, "Title 1", "ctrTitle", [paragraph("Title")],
          geometry=xfrm(1524000, 1122363, 9144000, 2387600) + '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'),
    shape(3, "Subtitle 2", "subTitle", [paragraph("Subtitle")], idx=1,
          geometry=xfrm(1524000, 3602038, 9144000, 1655762))])
content_layout = layout("obj", "Title and Content", [
    shape(2, "Title 1", "title", [paragraph("Title")]),
    shape(3, "Content Placeholder 2", None, [paragraph("Text")], idx=1)])

# ---------------------------------------------------------------- slides

slides = []
slide_rels = []

slides.append(slide(
    shape(2, "Title 1", "ctrTitle", ['<a:p><a:pPr algn="ctr"/><a:r><a:rPr lang="en-GB" sz="5400" b="1"/><a:t>Tessaro sample deck</a:t></a:r></a:p>']),
    shape(3, "Subtitle 2", "subTitle", ['<a:p><a:pPr algn="ctr"><a:buNone/></a:pPr><a:r><a:rPr lang="en-GB" sz="2400" i="1">'
                                       '<a:solidFill><a:srgbClr val="595959"/></a:solidFill></a:rPr>'
                                       '<a:t>Lists, a table, a picture and a chart in 16:9</a:t></a:r></a:p>'], idx=1)))
slide_rels.append([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")])

slides.append(slide(
    title("Bullets at three levels"),
    shape(3, "Content Placeholder 2", None, [
        paragraph("Plans for the year"),
        paragraph("Open two new stores", 1),
        paragraph("One in the north", 2),
        paragraph("One by the sea", 2),
        paragraph("Hire twelve people", 1),
        paragraph("Costs stay within the budget", 0, run='b="1"'),
        paragraph("Rent and wages", 1),
    ], idx=1)))
slide_rels.append([("rId1", "slideLayout", "../slideLayouts/slideLayout2.xml")])

numbered = '<a:buFont typeface="+mj-lt"/><a:buAutoNum type="arabicPeriod"/>'
lettered = '<a:buFont typeface="+mj-lt"/><a:buAutoNum type="alphaLcParenR" startAt="3"/>'
slides.append(slide(
    title("A numbered list"),
    shape(3, "Content Placeholder 2", None, [
        paragraph("Collect the figures", 0, numbered),
        paragraph("Check them twice", 0, numbered),
        paragraph("Write the report", 0, numbered),
        paragraph("Send it out", 0, numbered),
        '<a:p><a:pPr><a:buNone/></a:pPr><a:r><a:rPr lang="en-GB"/><a:t>And counting on in letters from c:</a:t></a:r></a:p>',
        paragraph("third point", 1, lettered),
        paragraph("fourth point", 1, lettered),
    ], idx=1)))
slide_rels.append([("rId1", "slideLayout", "../slideLayouts/slideLayout2.xml")])


def cell(text, fill=None, bold=False, span=None):
    attrs = ' gridSpan="%d"' % span if span else ""
    props = '<a:tcPr>%s</a:tcPr>' % ('<a:solidFill><a:srgbClr val="%s"/></a:solidFill>' % fill if fill else "")
    return ('<a:tc%s><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-GB" sz="1800"%s>%s</a:rPr><a:t>%s</a:t></a:r></a:p>'
            '</a:txBody>%s</a:tc>' % (attrs, ' b="1"' if bold else "",
                                      '<a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill>' if bold else "", esc(text), props))


def merged():
    return '<a:tc hMerge="1"><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang="en-GB"/></a:p></a:txBody><a:tcPr/></a:tc>'


columns = [3505200, 3505200, 3505200]
table_rows = [
    [cell("Quarter", "4472C4", True), cell("Sales", "4472C4", True), cell("Costs", "4472C4", True)],
    [cell("First"), cell("120"), cell("80")],
    [cell("Second"), cell("135"), cell("90")],
    [cell("Both quarters together: 255 sold, 170 spent", "D9E2F3", span=3), merged(), merged()],
]
table = ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="4" name="Table 3"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp="1"/>'
         '</p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr>%s<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table">'
         '<a:tbl><a:tblPr firstRow="1" bandRow="1"/><a:tblGrid>%s</a:tblGrid>%s</a:tbl></a:graphicData></a:graphic></p:graphicFrame>') % (
    xfrm(838200, 1825625, sum(columns), 2225040, "p:xfrm"), "".join('<a:gridCol w="%d"/>' % w for w in columns),
    "".join('<a:tr h="556260">%s</a:tr>' % "".join(r) for r in table_rows))
slides.append(slide(title("A table"), table))
slide_rels.append([("rId1", "slideLayout", "../slideLayouts/slideLayout2.xml")])

picture = ('<p:pic><p:nvPicPr><p:cNvPr id="4" name="Picture 3" descr="Green hills under a blue sky with a yellow sun"/>'
           '<p:cNvPicPr><a:picLocks noChangeAspect="1"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>'
           '<p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>'
           '<p:spPr>%s<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>') % xfrm(3657600, 1828800, 4876800, 3657600)
caption = ('<p:sp><p:nvSpPr><p:cNvPr id="5" name="Caption 4"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr><p:spPr>%s'
           '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap="square"/><a:lstStyle/>'
           '<a:p><a:pPr algn="ctr"/><a:r><a:rPr lang="en-GB" sz="1600" i="1"/><a:t>A picture drawn by the script that made this deck</a:t></a:r></a:p>'
           '</p:txBody></p:sp>') % xfrm(3657600, 5577840, 4876800, 400110)
slides.append(slide(title("A picture"), picture, caption))
slide_rels.append([("rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"), ("rId2", "image", "../media/image1.png")])

chart_frame = ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="4" name="Chart 3" descr="Sales by quarter"/><p:cNvGraphicFramePr/>'
               '<p:nvPr/></p:nvGraphicFramePr>%s<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart">'
               '<c:chart xmlns:c="%s" r:id="rId2"/></a:graphicData></a:graphic></p:graphicFrame>') % (
    xfrm(1828800, 1600200, 8534400, 4572000, "p:xfrm"), NS_C)
slides.append(slide(title("A chart"), chart_frame))
slide_rels.append([("rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"), ("rId2", "chart", "../charts/chart1.xml")])

quarters = ["Q1", "Q2", "Q3", "Q4"]


def series(index, name, column, values):
    cats = "".join('<c:pt idx="%d"><c:v>%s</c:v></c:pt>' % (i, q) for i, q in enumerate(quarters))
    vals = "".join('<c:pt idx="%d"><c:v>%s</c:v></c:pt>' % (i, v) for i, v in enumerate(values))
    return ('<c:ser><c:idx val="%d"/><c:order val="%d"/><c:tx><c:strRef><c:f>Sheet1!$%s$1</c:f><c:strCache><c:ptCount val="1"/>'
            '<c:pt idx="0"><c:v>%s</c:v></c:pt></c:strCache></c:strRef></c:tx><c:invertIfNegative val="0"/>'
            '<c:cat><c:strRef><c:f>Sheet1!$A$2:$A$5</c:f><c:strCache><c:ptCount val="4"/>%s</c:strCache></c:strRef></c:cat>'
            '<c:val><c:numRef><c:f>Sheet1!$%s$2:$%s$5</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="4"/>%s'
            '</c:numCache></c:numRef></c:val></c:ser>') % (index, index, column, name, cats, column, column, vals)


chart = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<c:chartSpace xmlns:c="%s" xmlns:a="%s" xmlns:r="%s">'
         '<c:roundedCorners val="0"/><c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>Sales by quarter</a:t></a:r></a:p>'
         '</c:rich></c:tx><c:overlay val="0"/></c:title><c:autoTitleDeleted val="0"/><c:plotArea><c:layout/>'
         '<c:barChart><c:barDir val="col"/><c:grouping val="clustered"/><c:varyColors val="0"/>%s%s'
         '<c:gapWidth val="150"/><c:axId val="111"/><c:axId val="222"/></c:barChart>'
         '<c:catAx><c:axId val="111"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="b"/>'
         '<c:numFmt formatCode="General" sourceLinked="0"/><c:tickLblPos val="nextTo"/><c:crossAx val="222"/><c:crosses val="autoZero"/>'
         '<c:auto val="1"/><c:lblAlgn val="ctr"/><c:lblOffset val="100"/></c:catAx>'
         '<c:valAx><c:axId val="222"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="l"/>'
         '<c:majorGridlines/><c:numFmt formatCode="General" sourceLinked="1"/><c:tickLblPos val="nextTo"/><c:crossAx val="111"/>'
         '<c:crosses val="autoZero"/><c:crossBetween val="between"/></c:valAx></c:plotArea>'
         '<c:legend><c:legendPos val="r"/><c:overlay val="0"/></c:legend><c:plotVisOnly val="1"/></c:chart></c:chartSpace>') % (
    NS_C, NS_A, NS_R, series(0, "North", "B", [120, 135, 150, 170]), series(1, "South", "C", [90, 110, 95, 140]))

# ---------------------------------------------------------------- package

n = len(slides)
overrides = [("/ppt/presentation.xml", CT + "presentationml.presentation.main+xml"),
             ("/ppt/slideMasters/slideMaster1.xml", CT + "presentationml.slideMaster+xml"),
             ("/ppt/slideLayouts/slideLayout1.xml", CT + "presentationml.slideLayout+xml"),
             ("/ppt/slideLayouts/slideLayout2.xml", CT + "presentationml.slideLayout+xml"),
             ("/ppt/theme/theme1.xml", CT + "theme+xml"),
             ("/ppt/charts/chart1.xml", CT + "drawingml.chart+xml"),
             ("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"),
             ("/docProps/app.xml", CT + "extended-properties+xml")]
overrides += [("/ppt/slides/slide%d.xml" % (i + 1), CT + "presentationml.slide+xml") for i in range(n)]
content_types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>%s</Types>'
                 % "".join('<Override PartName="%s" ContentType="%s"/>' % o for o in overrides))
presentation = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:presentation %s saveSubsetFonts="1">'
                '<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst><p:sldIdLst>%s</p:sldIdLst>'
                '<p:sldSz cx="%d" cy="%d"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>') % (
    NS, "".join('<p:sldId id="%d" r:id="rId%d"/>' % (256 + i, i + 3) for i in range(n)), WIDTH, HEIGHT)
presentation_rels = rels(("rId1", "slideMaster", "slideMasters/slideMaster1.xml"), ("rId2", "theme", "theme/theme1.xml"),
                         *[("rId%d" % (i + 3), "slide", "slides/slide%d.xml" % (i + 1)) for i in range(n)])
core = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<cp:coreProperties '
        'xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" '
        'xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
        '<dc:title>Tessaro sample deck</dc:title><dc:creator>Tessaro samples</dc:creator><dc:language>en-GB</dc:language>'
        '<dcterms:created xsi:type="dcterms:W3CDTF">2024-05-02T09:00:00Z</dcterms:created></cp:coreProperties>')
app = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Properties '
       'xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>make_deck.py</Application>'
       '<Slides>%d</Slides></Properties>') % n

parts = [
    ("[Content_Types].xml", content_types),
    ("_rels/.rels", rels(("rId1", "officeDocument", "ppt/presentation.xml"),
                         ("rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", "docProps/core.xml"),
                         ("rId3", "extended-properties", "docProps/app.xml"))),
    ("docProps/core.xml", core),
    ("docProps/app.xml", app),
    ("ppt/presentation.xml", presentation),
    ("ppt/_rels/presentation.xml.rels", presentation_rels),
    ("ppt/theme/theme1.xml", theme),
    ("ppt/slideMasters/slideMaster1.xml", master),
    ("ppt/slideMasters/_rels/slideMaster1.xml.rels", rels(("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"),
                                                         ("rId2", "slideLayout", "../slideLayouts/slideLayout2.xml"),
                                                         ("rId3", "theme", "../theme/theme1.xml"))),
    ("ppt/slideLayouts/slideLayout1.xml", title_layout),
    ("ppt/slideLayouts/_rels/slideLayout1.xml.rels", rels(("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"))),
    ("ppt/slideLayouts/slideLayout2.xml", content_layout),
    ("ppt/slideLayouts/_rels/slideLayout2.xml.rels", rels(("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"))),
    ("ppt/charts/chart1.xml", chart),
]
for i, (xml, r) in enumerate(zip(slides, slide_rels)):
    parts.append(("ppt/slides/slide%d.xml" % (i + 1), xml))
    parts.append(("ppt/slides/_rels/slide%d.xml.rels" % (i + 1), rels(*r)))

with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts:
        # A fixed date keeps the file the same from one run to the next.
        info = zipfile.ZipInfo(name, date_time=(2024, 5, 2, 9, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, text.encode("utf-8"))
    info = zipfile.ZipInfo("ppt/media/image1.png", date_time=(2024, 5, 2, 9, 0, 0))
    z.writestr(info, png(160, 120))
print("wrote", out)
