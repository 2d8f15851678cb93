#!/usr/bin/env python3
"""Writes notes.pptx: three slides for the slide-page tests.
  1  title "Welcome", speaker notes of two paragraphs (the second with a
     line break) beside the notes page's slide image, date and number;
  2  a title full of markup and quotes, notes that are markup too;
  3  no title and no notes.
Usage: make_notes_deck.py OUT.pptx"""
import os
import sys
import zipfile

sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shapes_deck import LAYOUT, MASTER, NS, REL, THEME, rels  # noqa: E402

ML = 'application/vnd.openxmlformats-officedocument.presentationml.'


def esc(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')


def run(text):
    return '<a:r><a:rPr lang="en-US"/><a:t>%s</a:t></a:r>' % esc(text)


def para(*lines):
    """A paragraph; lines after the first follow a line break."""
    return '<a:p>%s</a:p>' % '<a:br/>'.join(run(line) for line in lines)


def sp(id_, ph, x, y, w, h, paragraphs):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="Shape %d"/><p:cNvSpPr/><p:nvPr>%s</p:nvPr></p:nvSpPr><p:spPr>'
            '<a:xfrm><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm></p:spPr>'
            '<p:txBody><a:bodyPr/><a:lstStyle/>%s</p:txBody></p:sp>' % (id_, id_, ph, x, y, w, h, paragraphs))


def tree(root, shapes, extra=''):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:%s %s><p:cSld><p:spTree><p:nvGrpSpPr>'
            '<p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%s</p:spTree></p:cSld>%s</p:%s>'
            % (root, NS, shapes, extra, root))


def slide(title, body):
    shapes = ''
    if title:
        shapes += sp(2, '<p:ph type="ctrTitle"/>', 685800, 2130425, 7772400, 1470025, para(title))
    shapes += sp(3, '<p:ph type="body" idx="1"/>', 685800, 3886200, 7772400, 1752600, para(body))
    return tree('sld', shapes, '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>')


def notes(number, paragraphs):
    image = ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="Slide Image"/><p:cNvSpPr/><p:nvPr><p:ph type="sldImg"/></p:nvPr>'
             '</p:nvSpPr><p:spPr/></p:sp>')
    shapes = (image + sp(3, '<p:ph type="body" idx="1"/>', 685800, 4343400, 5486400, 4114800, ''.join(paragraphs)) +
              sp(4, '<p:ph type="dt" idx="2"/>', 0, 0, 2971800, 457200, para('1/2/2024')) +
              sp(5, '<p:ph type="sldNum" idx="5"/>', 3884613, 8685213, 2971800, 457200,
                 '<a:p><a:fld id="{B6F15528-21DE-4FAA-801E-634DDDAF4B2B}" type="slidenum"><a:t>%d</a:t></a:fld></a:p>' % number))
    return tree('notes', shapes)


SLIDES = [
    ('Welcome', 'Opening words', [para('Thank the hosts first.'), para('Then the agenda:', 'three parts, ten minutes')]),
    ('Results <script>alert("t")</script> & \'quotes\'', 'Figures',
     [para('<b>Stress</b> & "quotes" stay text')]),
    ('', 'Closing words', None),
]


def main():
    overrides = [('/ppt/presentation.xml', ML + 'presentation.main+xml'),
                 ('/ppt/slideMasters/slideMaster1.xml', ML + 'slideMaster+xml'),
                 ('/ppt/slideLayouts/slideLayout1.xml', ML + 'slideLayout+xml'),
                 ('/ppt/theme/theme1.xml', 'application/vnd.openxmlformats-officedocument.theme+xml')]
    ids, pres_rels = '', [('rId1', REL, 'slideMaster', 'slideMasters/slideMaster1.xml'), ('rId2', REL, 'theme', 'theme/theme1.xml')]
    with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
        for n, (title, body, note) in enumerate(SLIDES, 1):
            z.writestr('ppt/slides/slide%d.xml' % n, slide(title, body))
            slide_rels = [('rId1', REL, 'slideLayout', '../slideLayouts/slideLayout1.xml')]
            overrides.append(('/ppt/slides/slide%d.xml' % n, ML + 'slide+xml'))
            if note:
                z.writestr('ppt/notesSlides/notesSlide%d.xml' % n, notes(n, note))
                z.writestr('ppt/notesSlides/_rels/notesSlide%d.xml.rels' % n,
                           rels(('rId1', REL, 'slide', '../slides/slide%d.xml' % n)))
                slide_rels.append(('rId2', REL, 'notesSlide', '../notesSlides/notesSlide%d.xml' % n))
                overrides.append(('/ppt/notesSlides/notesSlide%d.xml' % n, ML + 'notesSlide+xml'))
            z.writestr('ppt/slides/_rels/slide%d.xml.rels' % n, rels(*slide_rels))
            ids += '<p:sldId id="%d" r:id="rId%d"/>' % (255 + n, 2 + n)
            pres_rels.append(('rId%d' % (2 + n), REL, 'slide', 'slides/slide%d.xml' % n))
        z.writestr('[Content_Types].xml',
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types '
                   'xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>' +
                   ''.join('<Override PartName="%s" ContentType="%s"/>' % o for o in overrides) + '</Types>')
        z.writestr('_rels/.rels', rels(('rId1', REL, 'officeDocument', 'ppt/presentation.xml')))
        z.writestr('ppt/presentation.xml',
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:presentation %s><p:sldMasterIdLst>'
                   '<p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst><p:sldIdLst>%s</p:sldIdLst>'
                   '<p:sldSz cx="9144000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>' % (NS, ids))
        z.writestr('ppt/_rels/presentation.xml.rels', rels(*pres_rels))
        z.writestr('ppt/slideLayouts/slideLayout1.xml', LAYOUT)
        z.writestr('ppt/slideLayouts/_rels/slideLayout1.xml.rels', rels(('rId1', REL, 'slideMaster', '../slideMasters/slideMaster1.xml')))
        z.writestr('ppt/slideMasters/slideMaster1.xml', MASTER)
        z.writestr('ppt/slideMasters/_rels/slideMaster1.xml.rels', rels(('rId1', REL, 'slideLayout', '../slideLayouts/slideLayout1.xml'),
                                                                       ('rId2', REL, 'theme', '../theme/theme1.xml')))
        z.writestr('ppt/theme/theme1.xml', THEME)


if __name__ == '__main__':
    main()
