#!/usr/bin/env python3
"""Writes charts.pptx: one slide with a bar chart, a pie chart and a scatter
chart, each with a title, categories and cached values, for the tests of
charts drawn on slides.
Usage: make_chart_deck.py OUT.pptx"""
import sys

from make_shapes_deck import EMU, NS, write_deck

C = 'xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'


def cache(kind, values, code=None):
    pts = ''.join('<c:pt idx="%d"><c:v>%s</c:v></c:pt>' % (i, v) for i, v in enumerate(values))
    fmt = '<c:formatCode>%s</c:formatCode>' % code if code else ''
    return '<c:%sCache>%s<c:ptCount val="%d"/>%s</c:%sCache>' % (kind, fmt, len(values), pts, kind)


def series(name, cat_tag, categories, val_tag, values, code=None, cat_kind='str', extra=''):
    return ('<c:ser><c:idx val="0"/><c:order val="0"/><c:tx><c:strRef><c:f>S!$B$1</c:f><c:strCache><c:ptCount val="1"/><c:pt idx="0">'
            '<c:v>%s</c:v></c:pt></c:strCache></c:strRef></c:tx>%s<c:%s><c:%sRef><c:f>S!$A$2</c:f>%s</c:%sRef></c:%s>'
            '<c:%s><c:numRef><c:f>S!$B$2</c:f>%s</c:numRef></c:%s></c:ser>'
            % (name, extra, cat_tag, cat_kind, cache(cat_kind, categories), cat_kind, cat_tag, val_tag, cache('num', values, code), val_tag))


def chart(title, plot):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><c:chartSpace %s><c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r>'
            '<a:t>%s</a:t></a:r></a:p></c:rich></c:tx></c:title><c:autoTitleDeleted val="0"/><c:plotArea><c:layout/>%s</c:plotArea>'
            '<c:legend><c:legendPos val="r"/></c:legend><c:plotVisOnly val="1"/></c:chart></c:chartSpace>' % (C, title, plot))


BAR = chart('Rainfall by city', '<c:barChart><c:barDir val="col"/><c:grouping val="clustered"/>%s<c:dLbls><c:showVal val="1"/></c:dLbls>'
            '<c:axId val="1"/><c:axId val="2"/></c:barChart>'
            % series('Millimetres', 'cat', ['Oslo', 'Bergen', 'Tromsø'], 'val', [763, 2250, 1031], code='#,##0'))
PIE = chart('Fruit eaten', '<c:pieChart><c:varyColors val="1"/>%s<c:dLbls><c:showPercent val="1"/></c:dLbls></c:pieChart>'
            % series('Share', 'cat', ['Apples', 'Pears', 'Plums'], 'val', [50, 30, 20]))
SCATTER = chart('Growth curve', '<c:scatterChart><c:scatterStyle val="lineMarker"/>%s<c:axId val="1"/><c:axId val="2"/></c:scatterChart>'
                % series('Height', 'xVal', [1, 2, 4, 8], 'yVal', [10.5, 20.25, 35, 61], cat_kind='num'))


def frame(id_, x, y, w, h, rid):
    return ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="%d" name="Chart %d"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>'
            '<p:xfrm><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></p:xfrm><a:graphic><a:graphicData '
            'uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
            'r:id="%s"/></a:graphicData></a:graphic></p:graphicFrame>' % (id_, id_, x * EMU, y * EMU, w * EMU, h * EMU, rid))


SLIDE = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sld %s><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/>'
         '<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%s%s%s</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>'
         % (NS, frame(2, 20, 20, 420, 250, 'rIdC1'), frame(3, 450, 20, 250, 250, 'rIdC2'), frame(4, 20, 290, 680, 230, 'rIdC3')))


def main():
    write_deck(sys.argv[1], SLIDE, charts=[BAR, PIE, SCATTER])


if __name__ == '__main__':
    main()
