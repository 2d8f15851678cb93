#!/usr/bin/env python3
"""Writes pictures.pptx and pictures.docx into a folder, for the rendering
tests. Both show one PNG: a red square with a blue centre.
  pictures.pptx, on a green slide: the picture with red made transparent
  (left), in greys (middle), and with its left half cut off (right); below
  them an ellipse filled with the picture.
  pictures.docx: the picture stretched to four times as wide as it is high.
Usage: make_picture_files.py OUT_DIR"""
import os
import struct
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shapes_deck import NS, REL, rels, write_deck  # noqa: E402


def png(size=40):
    rows = b''
    for y in range(size):
        row = b'\x00'
        for x in range(size):
            centre = size // 4 <= x < 3 * size // 4 and size // 4 <= y < 3 * size // 4
            row += b'\x00\x00\xff' if centre else b'\xff\x00\x00'
        rows += row

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


E = 12700


def pic(id_, x, effects, crop=''):
    return ('<p:pic><p:nvPicPr><p:cNvPr id="%d" name="P%d"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed="rId2">%s</a:blip>'
            '%s<a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>' % (id_, id_, effects, crop, x * E, 150 * E, 200 * E, 200 * E))


def deck(path):
    pics = (pic(2, 20, '<a:clrChange><a:clrFrom><a:srgbClr val="FF0000"/></a:clrFrom><a:clrTo><a:srgbClr val="FF0000"><a:alpha val="0"/>'
                       '</a:srgbClr></a:clrTo></a:clrChange>') +
            pic(3, 260, '<a:grayscl/>') + pic(4, 500, '', '<a:srcRect l="50000"/>') +
            '<p:sp><p:nvSpPr><p:cNvPr id="5" name="E"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x="%d" y="%d"/>'
            '<a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom><a:blipFill><a:blip r:embed="rId2"/>'
            '<a:stretch><a:fillRect/></a:stretch></a:blipFill><a:ln><a:noFill/></a:ln></p:spPr></p:sp>' % (20 * E, 380 * E, 200 * E, 150 * E))
    slide = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sld %s><p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val="00FF00"/>'
             '</a:solidFill><a:effectLst/></p:bgPr></p:bg><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
             '<p:grpSpPr/>%s</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>' % (NS, pics))
    write_deck(path, slide, ('image1.png', png()))


def document(path):
    w = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
         'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
         'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
         'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" '
         'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
    drawing = ('<w:drawing><wp:inline><wp:extent cx="%d" cy="%d"/><wp:docPr id="1" name="P"/><a:graphic><a:graphicData '
               'uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="P"/>'
               '<pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
               '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
               '</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>' % (400 * 9525, 100 * 9525, 400 * 9525, 100 * 9525))
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body><w:p><w:r>%s</w:r></w:p>'
           '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr>'
           '</w:body></w:document>' % (w, drawing))
    ct = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
          '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
          '</Types>')
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr('[Content_Types].xml', ct)
        z.writestr('_rels/.rels', rels(('rId1', REL, 'officeDocument', 'word/document.xml')))
        z.writestr('word/document.xml', doc)
        z.writestr('word/_rels/document.xml.rels', rels(('rId2', REL, 'image', 'media/image1.png')))
        z.writestr('word/media/image1.png', png())


if __name__ == '__main__':
    deck(os.path.join(sys.argv[1], 'pictures.pptx'))
    document(os.path.join(sys.argv[1], 'pictures.docx'))
