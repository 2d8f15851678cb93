#!/usr/bin/env python3
"""Writes shapes.docx: a drawing group (boxes, a rounded box, a decision
diamond, a connector with an arrowhead, a line) and a text box without
outline, white words on a black fill, for the rendering tests.
Usage: make_shapes_document.py OUT.docx"""
import zipfile,sys
W='xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
E=12700
def wsp(i,x,y,w,h,geom,fill,line,text=None,tcolor='000000'):
    tx=''
    if text:
        tx='<wps:txbx><w:txbxContent><w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:rPr><w:color w:val="%s"/></w:rPr><w:t>%s</w:t></w:r></w:p></w:txbxContent></wps:txbx>'%(tcolor,text)
    return ('<wps:wsp><wps:cNvPr id="%d" name="s%d"/><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="%s"><a:avLst/></a:prstGeom>%s%s</wps:spPr>%s<wps:bodyPr/></wps:wsp>')%(i,i,x*E,y*E,w*E,h*E,geom,fill,line,tx)
solid=lambda c:'<a:solidFill><a:srgbClr val="%s"/></a:solidFill>'%c
ln=lambda c,w=1:'<a:ln w="%d">%s</a:ln>'%(w*E,solid(c))
noln='<a:ln><a:noFill/></a:ln>'
arrow='<a:ln w="%d"><a:solidFill><a:srgbClr val="000000"/></a:solidFill><a:tailEnd type="triangle"/></a:ln>'%(2*E)
shapes=''.join([
  wsp(2,150,0,150,50,'rect',solid('4F81BD'),ln('385D8A'),'Chief','FFFFFF'),
  wsp(3,0,120,150,50,'roundRect',solid('9BBB59'),ln('71893F'),'Left','FFFFFF'),
  wsp(4,300,120,150,50,'flowChartDecision',solid('C0504D'),noln,'Right?','FFFFFF'),
  wsp(5,225,50,0,70,'straightConnector1','<a:noFill/>',arrow),
  wsp(6,75,85,300,0,'line','<a:noFill/>',ln('000000',2)),
])
group=('<w:p><w:r><w:drawing><wp:inline><wp:extent cx="%d" cy="%d"/><wp:docPr id="1" name="G"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup">'
       '<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/><a:chOff x="0" y="0"/><a:chExt cx="%d" cy="%d"/></a:xfrm></wpg:grpSpPr>%s</wpg:wgp>'
       '</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>')%(450*E,170*E,450*E,170*E,450*E,170*E,shapes)
banner=('<w:p><w:r><w:drawing><wp:inline><wp:extent cx="%d" cy="%d"/><wp:docPr id="2" name="B"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
        '%s</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>')%(400*E,40*E, wsp(7,0,0,400,40,'rect',solid('000000'),noln,'White words on a black banner','FFFFFF'))
body='<w:p><w:r><w:t>Before the drawing.</w:t></w:r></w:p>'+group+'<w:p><w:r><w:t>Between.</w:t></w:r></w:p>'+banner+'<w:p><w:r><w:t>After.</w:t></w:r></w:p>'
doc='<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr></w:body></w:document>'%(W,body)
ct='<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>'
rels='<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'
with zipfile.ZipFile(sys.argv[1],'w') as z:
    z.writestr('[Content_Types].xml',ct); z.writestr('_rels/.rels',rels); z.writestr('word/document.xml',doc)
