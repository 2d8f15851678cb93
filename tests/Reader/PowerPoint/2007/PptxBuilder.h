#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/ZipBuilder.h"

namespace testsupport {

// A small PowerPoint 2007 package: a theme, a master with a title and a body
// placeholder and its text styles, one layout, and the slides added; any
// part replaceable.
class PptxBuilder {
public:
    static constexpr const char* kNs =
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

    static std::string type(const std::string& kind) {
        return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind;
    }
    static std::string rels(const std::string& body) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
               "</Relationships>";
    }
    static std::string rel(const std::string& id, const std::string& kind, const std::string& target, bool external = false) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + type(kind) + "\" Target=\"" + target + "\"" +
               (external ? " TargetMode=\"External\"" : "") + "/>";
    }
    static std::string xfrm(long x, long y, long cx, long cy, const std::string& attrs = "") {
        return "<a:xfrm" + attrs + "><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
               std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
    }
    // A text shape; ph is the p:ph element or empty, spPr and body what they hold.
    static std::string shape(const std::string& ph, const std::string& spPr, const std::string& paragraphs,
                             const std::string& name = "s") {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"" + name + "\"/><p:cNvSpPr/><p:nvPr>" + ph + "</p:nvPr></p:nvSpPr>"
               "<p:spPr>" + spPr + "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>" + paragraphs + "</p:txBody></p:sp>";
    }
    static std::string para(const std::string& text, const std::string& rPr = "", const std::string& pPr = "") {
        return "<a:p>" + pPr + "<a:r>" + (rPr.empty() ? "" : rPr) + "<a:t>" + text + "</a:t></a:r></a:p>";
    }

    PptxBuilder() {
        m_parts["[Content_Types].xml"] =
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
        m_parts["_rels/.rels"] = rels(rel("rId1", "officeDocument", "ppt/presentation.xml") +
                                      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                                      "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>");
        m_parts["ppt/theme/theme1.xml"] =
            "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"t\"><a:themeElements>"
            "<a:clrScheme name=\"c\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
            "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2>"
            "<a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2><a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
            "<a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2><a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink></a:clrScheme>"
            "<a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Georgia\"/></a:majorFont>"
            "<a:minorFont><a:latin typeface=\"Verdana\"/></a:minorFont></a:fontScheme>"
            "<a:fmtScheme name=\"m\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
            "<a:solidFill><a:schemeClr val=\"phClr\"><a:tint val=\"50000\"/></a:schemeClr></a:solidFill></a:fillStyleLst>"
            "<a:lnStyleLst><a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln></a:lnStyleLst>"
            "<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme>"
            "</a:themeElements></a:theme>";
        master("");
        m_parts["ppt/slideMasters/_rels/slideMaster1.xml.rels"] =
            rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") + rel("rId2", "theme", "../theme/theme1.xml"));
        layout("");
        m_parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] = rels(rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"));
    }

    // The master: title (type title) and body (idx 1) placeholders and text
    // styles; extra shapes after them.
    PptxBuilder& master(const std::string& extraShapes, const std::string& clrMap =
                            "bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
                            "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
                            "folHlink=\"folHlink\"") {
        m_parts["ppt/slideMasters/slideMaster1.xml"] =
            std::string("<p:sldMaster ") + kNs + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/></p:nvGrpSpPr>"
            "<p:grpSpPr/>" +
            shape("<p:ph type=\"title\"/>", xfrm(100, 200, 3000, 400), "<a:p><a:r><a:t>Master title</a:t></a:r></a:p>") +
            shape("<p:ph type=\"body\" idx=\"1\"/>", xfrm(100, 1000, 3000, 2000), "<a:p><a:r><a:t>Master body</a:t></a:r></a:p>") +
            extraShapes +
            "</p:spTree></p:cSld><p:clrMap " + clrMap + "/>"
            "<p:txStyles><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\" b=\"1\"><a:solidFill><a:schemeClr val=\"tx2\"/>"
            "</a:solidFill><a:latin typeface=\"+mj-lt\"/></a:defRPr></a:lvl1pPr></p:titleStyle>"
            "<p:bodyStyle><a:lvl1pPr marL=\"342900\" indent=\"-342900\"><a:buFont typeface=\"Arial\"/><a:buChar char=\"&#8226;\"/>"
            "<a:defRPr sz=\"3200\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"+mn-lt\"/></a:defRPr></a:lvl1pPr>"
            "<a:lvl2pPr marL=\"742950\"><a:buFont typeface=\"Wingdings\"/><a:buChar char=\"&#167;\"/><a:defRPr sz=\"2800\"/></a:lvl2pPr>"
            "</p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr sz=\"1800\"/></a:lvl1pPr></p:otherStyle></p:txStyles></p:sldMaster>";
        return *this;
    }

    // The layout: a title placeholder without geometry, a body with its own
    // geometry and list style; extra shapes after them.
    PptxBuilder& layout(const std::string& extraShapes, const std::string& rootAttrs = "") {
        m_parts["ppt/slideLayouts/slideLayout1.xml"] =
            std::string("<p:sldLayout ") + kNs + rootAttrs + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/></p:nvGrpSpPr><p:grpSpPr/>" +
            shape("<p:ph type=\"title\"/>", "", "<a:p><a:r><a:t>Layout title</a:t></a:r></a:p>") +
            "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"b\"/><p:cNvSpPr/><p:nvPr><p:ph idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr>" +
            xfrm(500, 1500, 2500, 1800) +
            "</p:spPr><p:txBody><a:bodyPr anchor=\"ctr\"/><a:lstStyle><a:lvl1pPr><a:defRPr sz=\"2000\"/></a:lvl1pPr></a:lstStyle>"
            "<a:p><a:r><a:t>Layout body</a:t></a:r></a:p></p:txBody></p:sp>" +
            extraShapes + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
        return *this;
    }

    // A slide holding these shapes; listed in the presentation in the order added.
    PptxBuilder& slide(const std::string& shapes, const std::string& rootAttrs = "", const std::string& extraRels = "",
                       const std::string& afterTree = "") {
        const std::string n = std::to_string(m_slides.size() + 1);
        m_parts["ppt/slides/slide" + n + ".xml"] =
            std::string("<p:sld ") + kNs + rootAttrs + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/></p:nvGrpSpPr><p:grpSpPr/>" +
            shapes + "</p:spTree></p:cSld>" + afterTree + "</p:sld>";
        m_parts["ppt/slides/_rels/slide" + n + ".xml.rels"] = rels(rel("rL", "slideLayout", "../slideLayouts/slideLayout1.xml") + extraRels);
        m_slides.push_back("slides/slide" + n + ".xml");
        return *this;
    }

    // The order the presentation lists the slides in (1-based numbers as added).
    PptxBuilder& order(const std::vector<int>& numbers) {
        m_order = numbers;
        return *this;
    }
    PptxBuilder& presentationAttributes(const std::string& attrs) {
        m_presentationAttrs = attrs;
        return *this;
    }
    PptxBuilder& presentationExtra(const std::string& xml) {
        m_presentationExtra = xml;
        return *this;
    }
    // A part as it stands, to be changed and put back.
    std::string partText(const std::string& name) const {
        const auto it = m_parts.find(name);
        return it != m_parts.end() ? it->second : std::string();
    }
    PptxBuilder& part(const std::string& name, const std::string& content) {
        m_parts[name] = content;
        return *this;
    }
    PptxBuilder& remove(const std::string& name) {
        m_parts.erase(name);
        return *this;
    }

    std::vector<unsigned char> build() const {
        std::map<std::string, std::string> parts = m_parts;
        std::string list, presRels = rel("rM", "slideMaster", "slideMasters/slideMaster1.xml");
        std::vector<int> order = m_order;
        if (order.empty())
            for (std::size_t i = 0; i < m_slides.size(); ++i) order.push_back(static_cast<int>(i) + 1);
        for (std::size_t i = 0; i < m_slides.size(); ++i)
            presRels += rel("rS" + std::to_string(i + 1), "slide", m_slides[i]);
        for (int n : order) list += "<p:sldId id=\"" + std::to_string(255 + n) + "\" r:id=\"rS" + std::to_string(n) + "\"/>";
        if (parts.count("ppt/presentation.xml") == 0)
            parts["ppt/presentation.xml"] = std::string("<p:presentation ") + kNs + m_presentationAttrs +
                                            "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rM\"/></p:sldMasterIdLst>"
                                            "<p:sldIdLst>" + list + "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/>" +
                                            m_presentationExtra + "</p:presentation>";
        if (parts.count("ppt/_rels/presentation.xml.rels") == 0) parts["ppt/_rels/presentation.xml.rels"] = rels(presRels);
        ZipBuilder zip;
        for (const auto& p : parts) zip.add(p.first, p.second, false);
        return zip.build();
    }

private:
    std::map<std::string, std::string> m_parts;
    std::vector<std::string> m_slides;
    std::vector<int> m_order;
    std::string m_presentationExtra, m_presentationAttrs;
};

}  // namespace testsupport
