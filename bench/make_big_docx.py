#!/usr/bin/env python3
"""Writes a large Word 2007 document for benchmarks: N paragraphs of mixed
runs, a heading every 50, a list item every 7, a 4x5 table every 100.
usage: make_big_docx.py N out.docx"""
import sys, zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'


def paragraph(i):
    if i % 50 == 0:
        return ('<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Section %d</w:t></w:r></w:p>' % (i // 50))
    ppr = '<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>' if i % 7 == 0 else ''
    return ('<w:p>%s<w:r><w:t xml:space="preserve">Paragraph %d holds some plain words, </w:t></w:r>'
            '<w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">a bold phrase, </w:t></w:r>'
            '<w:r><w:rPr><w:i/><w:color w:val="1F4E79"/></w:rPr><w:t xml:space="preserve">an italic one </w:t></w:r>'
            '<w:r><w:t>and the end of the sentence.</w:t></w:r></w:p>' % (ppr, i))


def table(i):
    rows = ''.join('<w:tr>%s</w:tr>' % ''.join(
        '<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>r%dc%d of %d</w:t></w:r></w:p></w:tc>'
        % (r, c, i) for c in range(5)) for r in range(4))
    return '<w:tbl><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4"/></w:tblBorders></w:tblPr>%s</w:tbl>' % rows


def main():
    n, out = int(sys.argv[1]), sys.argv[2]
    body = []
    for i in range(n):
        body.append(paragraph(i))
        if i % 100 == 99:
            body.append(table(i))
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="r1" Type="%sofficeDocument" Target="word/document.xml"/></Relationships>' % REL)
        z.writestr('word/_rels/document.xml.rels',
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="s" Type="%sstyles" Target="styles.xml"/>'
                   '<Relationship Id="n" Type="%snumbering" Target="numbering.xml"/></Relationships>' % (REL, REL))
        z.writestr('word/styles.xml', '<w:styles %s><w:style w:type="paragraph" w:styleId="Normal" w:default="1">'
                   '<w:name w:val="Normal"/></w:style><w:style w:type="paragraph" w:styleId="Heading1">'
                   '<w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr>'
                   '<w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style></w:styles>' % W)
        z.writestr('word/numbering.xml', '<w:numbering %s><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0">'
                   '<w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%%1."/></w:lvl></w:abstractNum>'
                   '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>' % W)
        z.writestr('word/document.xml', '<w:document %s><w:body>%s</w:body></w:document>' % (W, ''.join(body)))


if __name__ == '__main__':
    main()
