#!/usr/bin/env python3
"""Writes report.fodt, the demo's word-processing sample, and converts it to
report.doc and report.docx with LibreOffice (run as a converter only):

    python3 samples/make_report.py [samples]

The sample shows headings, a numbered and a bulleted list at two levels, a
table with merged cells and borders, a picture, a chart, a header, a footer
and a footnote."""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def png(width, height):
    """A small picture drawn here: a sky over a hill and a sun."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            if (x - 0.75 * width) ** 2 + (y - 0.3 * height) ** 2 < (0.12 * height) ** 2:
                rgb = (250, 200, 40)
            elif y > height * 0.65 - 0.25 * height * ((x / width - 0.4) ** 2) * 4:
                rgb = (60, 140, 70)
            else:
                rgb = (120, 170 + y * 60 // height, 230)
            row += bytes(rgb)
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


CHART = """<draw:frame draw:name="Sales" text:anchor-type="as-char" svg:width="12cm" svg:height="6.5cm">
<draw:object>
<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.3">
<office:body><office:chart>
<chart:chart svg:width="12cm" svg:height="6.5cm" chart:class="chart:bar">
<chart:title><text:p>Sales by quarter</text:p></chart:title>
<chart:legend chart:legend-position="end"/>
<chart:plot-area table:cell-range-address="local-table.$A$1:.$C$5" chart:data-source-has-labels="both">
<chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories table:cell-range-address="local-table.$A$2:.$A$5"/></chart:axis>
<chart:axis chart:dimension="y" chart:name="primary-y"/>
<chart:series chart:values-cell-range-address="local-table.$B$2:.$B$5" chart:label-cell-address="local-table.$B$1" chart:class="chart:bar"/>
<chart:series chart:values-cell-range-address="local-table.$C$2:.$C$5" chart:label-cell-address="local-table.$C$1" chart:class="chart:bar"/>
</chart:plot-area>
<table:table table:name="local-table">
<table:table-header-columns><table:table-column/></table:table-header-columns>
<table:table-columns><table:table-column table:number-columns-repeated="2"/></table:table-columns>
<table:table-header-rows><table:table-row>
<table:table-cell><text:p/></table:table-cell>
<table:table-cell office:value-type="string"><text:p>North</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>South</text:p></table:table-cell>
</table:table-row></table:table-header-rows>
<table:table-rows>
%s
</table:table-rows>
</table:table>
</chart:chart>
</office:chart></office:body>
</office:document>
</draw:object>
</draw:frame>"""

ROW = ('<table:table-row><table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
       '<table:table-cell office:value-type="float" office:value="%d"><text:p>%d</text:p></table:table-cell>'
       '<table:table-cell office:value-type="float" office:value="%d"><text:p>%d</text:p></table:table-cell></table:table-row>')


def cell(text, style="Cell", extra=""):
    return '<table:table-cell table:style-name="%s" office:value-type="string"%s><text:p>%s</text:p></table:table-cell>' % (
        style, extra, text)


def document():
    picture = base64.b64encode(png(240, 150)).decode("ascii")
    rows = "\n".join(ROW % (q, n, n, s, s) for q, n, s in [("Q1", 12, 9), ("Q2", 15, 11), ("Q3", 11, 14), ("Q4", 18, 16)])
    table = "\n".join([
        '<table:table table:name="Plan" table:style-name="Plan">',
        '<table:table-column table:style-name="Col" table:number-columns-repeated="3"/>',
        '<table:table-header-rows><table:table-row>' + cell("Task", "Head") + cell("Owner", "Head") + cell("Due", "Head") +
        '</table:table-row></table:table-header-rows>',
        '<table:table-row>' + cell("Collect the figures", extra=' table:number-rows-spanned="2"') + cell("Ana") + cell("May") +
        '</table:table-row>',
        '<table:table-row><table:covered-table-cell/>' + cell("Ben") + cell("June") + '</table:table-row>',
        '<table:table-row>' + cell("Write the report together", extra=' table:number-columns-spanned="2"') +
        '<table:covered-table-cell/>' + cell("July") + '</table:table-row>',
        '</table:table>'])
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:meta><dc:title>Tessaro sample report</dc:title><dc:language>en-GB</dc:language><meta:initial-creator>Tessaro</meta:initial-creator></office:meta>
<office:font-face-decls>
<style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" style:font-family-generic="roman"/>
<style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'" style:font-family-generic="swiss"/>
</office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" fo:language="en" fo:country="GB"/></style:default-style>
<style:style style:name="Standard" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm"/></style:style>
<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="1">
<style:paragraph-properties fo:margin-top="0.5cm" fo:margin-bottom="0.25cm" fo:keep-with-next="always"/>
<style:text-properties style:font-name="Liberation Sans" fo:font-size="18pt" fo:font-weight="bold" fo:color="#1F3864"/></style:style>
<style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="2">
<style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.2cm" fo:keep-with-next="always"/>
<style:text-properties style:font-name="Liberation Sans" fo:font-size="14pt" fo:font-weight="bold" fo:color="#2F5496"/></style:style>
<style:style style:name="Footnote" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-size="10pt"/></style:style>
<text:list-style style:name="Numbers">
<text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix=".">
<style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-number>
<text:list-level-style-number text:level="2" style:num-format="a" style:num-suffix=")">
<style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.905cm" fo:text-indent="-0.635cm" fo:margin-left="1.905cm"/></style:list-level-properties></text:list-level-style-number>
</text:list-style>
<text:list-style style:name="Bullets">
<text:list-level-style-bullet text:level="1" text:bullet-char="\u2022">
<style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-bullet>
<text:list-level-style-bullet text:level="2" text:bullet-char="\u25e6">
<style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.905cm" fo:text-indent="-0.635cm" fo:margin-left="1.905cm"/></style:list-level-properties></text:list-level-style-bullet>
</text:list-style>
</office:styles>
<office:automatic-styles>
<style:style style:name="Plan" style:family="table"><style:table-properties style:width="15cm" table:align="left"/></style:style>
<style:style style:name="Col" style:family="table-column"><style:table-column-properties style:column-width="5cm"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #000000"/></style:style>
<style:style style:name="Head" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #000000" fo:background-color="#D9E2F3"/></style:style>
<style:style style:name="Bold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="Italic" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
<style:style style:name="Centre" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center"/></style:style>
<style:page-layout style:name="Page"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/>
<style:header-style><style:header-footer-properties fo:margin-bottom="0.4cm"/></style:header-style>
<style:footer-style><style:header-footer-properties fo:margin-top="0.4cm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles>
<style:master-page style:name="Standard" style:page-layout-name="Page">
<style:header><text:p text:style-name="Centre">Tessaro sample report \u2014 header</text:p></style:header>
<style:footer><text:p text:style-name="Centre">Made for the Tessaro demo \u2014 footer</text:p></style:footer>
</style:master-page>
</office:master-styles>
<office:body><office:text>
<text:h text:style-name="Heading_20_1" text:outline-level="1">Quarterly report</text:h>
<text:p text:style-name="Standard">This short document is made for the demo. It has <text:span text:style-name="Bold">bold</text:span> and <text:span text:style-name="Italic">italic</text:span> words, lists, a table, a picture and a chart, and a footnote<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p text:style-name="Footnote">The figures are made up for the demo.</text:p></text:note-body></text:note> at the end of this sentence.</text:p>
<text:h text:style-name="Heading_20_2" text:outline-level="2">Steps</text:h>
<text:list text:style-name="Numbers">
<text:list-item><text:p>Gather the figures</text:p>
<text:list><text:list-item><text:p>Sales by region</text:p></text:list-item><text:list-item><text:p>Costs by month</text:p></text:list-item></text:list></text:list-item>
<text:list-item><text:p>Check them twice</text:p></text:list-item>
<text:list-item><text:p>Publish the report</text:p></text:list-item>
</text:list>
<text:h text:style-name="Heading_20_2" text:outline-level="2">Points to remember</text:h>
<text:list text:style-name="Bullets">
<text:list-item><text:p>Keep it short</text:p>
<text:list><text:list-item><text:p>One page per topic</text:p></text:list-item><text:list-item><text:p>Pictures where they help</text:p></text:list-item></text:list></text:list-item>
<text:list-item><text:p>Say who owns each task</text:p></text:list-item>
</text:list>
<text:h text:style-name="Heading_20_2" text:outline-level="2">Plan</text:h>
%s
<text:h text:style-name="Heading_20_2" text:outline-level="2">Picture and chart</text:h>
<text:p text:style-name="Centre"><draw:frame draw:name="Landscape" text:anchor-type="as-char" svg:width="8cm" svg:height="5cm"><draw:image><office:binary-data>%s</office:binary-data></draw:image><svg:desc>A sun over a green hill</svg:desc></draw:frame></text:p>
<text:p text:style-name="Centre">%s</text:p>
<text:p text:style-name="Standard">The end.</text:p>
</office:text></office:body>
</office:document>
""" % (table, picture, CHART % rows)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    source = os.path.join(folder, "report.fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(document())
    # A private profile: a converter run never touches the user's settings.
    profile = tempfile.mkdtemp(prefix="tessaro-lo-")
    try:
        for target in ("doc", "docx"):
            subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", target,
                            "--outdir", folder, source], check=True, stdout=subprocess.DEVNULL)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
