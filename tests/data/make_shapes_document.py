#!/usr/bin/env python3
"""Writes shapes.docx: a drawing group (boxes, a rounded box, a decision
diamond, a connector with an arrowhead, a line) and a text box without
outline, white words on a black fill; with a second name, the same kinds
as legacy (VML) drawings: a text box without outline, a group of a box, an
oval, a triangle of its own path and an arrow. For the rendering tests.
Usage: make_shapes_document.py OUT.docx [OUT_VML.docx]"""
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
VW='xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"'
vml_banner=('<w:p><w:r><w:pict><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe"><v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>'
        '<v:shape id="tb" o:spid="_x0000_s1" type="#_x0000_t202" style="width:300pt;height:40pt" fillcolor="black" stroked="f"><v:textbox><w:txbxContent><w:p><w:r><w:rPr><w:color w:val="FFFFFF"/></w:rPr><w:t>White on black, no outline</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>')
vml_group=('<w:p><w:r><w:pict><v:group id="g" style="width:400pt;height:150pt" coordsize="4000,1500" coordorigin="0,0">'
       '<v:rect style="position:absolute;left:0;top:0;width:1200;height:500" fillcolor="#4F81BD" strokecolor="#385D8A"><v:textbox><w:txbxContent><w:p><w:r><w:t>Box</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect>'
       '<v:oval style="position:absolute;left:1500;top:0;width:1000;height:600" fillcolor="#C0504D" stroked="f"/>'
       '<v:shape style="position:absolute;left:2800;top:0;width:1000;height:1000" coordsize="21600,21600" path="m10800,l21600,21600,,21600xe" fillcolor="#9BBB59"/>'
       '<v:line from="0,1200" to="2500,1200" strokecolor="black" strokeweight="2pt"><v:stroke endarrow="block"/></v:line>'
       '</v:group></w:pict></w:r></w:p>')
vml_body='<w:p><w:r><w:t>Legacy drawings.</w:t></w:r></w:p>'+vml_banner+vml_group+'<w:p><w:r><w:t>After.</w:t></w:r></w:p>'
vml_doc=doc.replace(W,VW).replace(body,vml_body)


def write(path, document):
    with zipfile.ZipFile(path,'w') as z:
        z.writestr('[Content_Types].xml',ct); z.writestr('_rels/.rels',rels); z.writestr('word/document.xml',document)


write(sys.argv[1], doc)
if len(sys.argv) > 2:
    write(sys.argv[2], vml_doc)
