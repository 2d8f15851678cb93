/*
 * Assembles an xlsx package in memory for reader tests, held as a map from each part's path to its
 * XML text. The constructor fills in a content-types part, the package and workbook relationships,
 * a workbook that names one sheet "First", and an empty worksheet. The setters each replace a
 * whole part and return the builder, so calls can be chained; part and remove allow any extra,
 * malformed or missing part. build zips every part, in the map's sorted path order, into the bytes
 * of the package. The workbook relationships already point at shared strings, styles and theme
 * parts, but those parts exist only after strings, styles or theme is called.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/ZipBuilder.h"

namespace testsupport {

// A small 2007 workbook package: one sheet by default, any part replaceable.
class XlsxBuilder {
public:
    // The Ids link the parts: r:id="rId1" on the sheet element resolves through
    // xl/_rels/workbook.xml.rels to worksheets/sheet1.xml. The package rels also target docProps
    // parts that the constructor never adds.
    XlsxBuilder() {
        m_parts["[Content_Types].xml"] =
            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
        m_parts["_rels/.rels"] = rels(
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"xl/workbook.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
            "core-properties\" Target=\"docProps/core.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "extended-properties\" Target=\"docProps/app.xml\"/>");
        m_parts["xl/workbook.xml"] =
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        m_parts["xl/_rels/workbook.xml.rels"] = rels(
            "<Relationship Id=\"rId1\" Type=\"" + type("worksheet") + "\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"" + type("sharedStrings") + "\" Target=\"sharedStrings.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"" + type("styles") + "\" Target=\"styles.xml\"/>"
            "<Relationship Id=\"rId4\" Type=\"" + type("theme") + "\" Target=\"theme/theme1.xml\"/>");
        // Starts with a worksheet that has no children, so a default build yields one empty sheet.
        sheet("");
    }

    // A relationship type of the format, by its last name.
    static std::string type(const std::string& kind) {
        return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind;
    }

    // The body must already be complete Relationship elements; only the root element and its
    // namespace are added here.
    static std::string rels(const std::string& body) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
               "</Relationships>";
    }

    // The worksheet's children after the root element.
    XlsxBuilder& sheet(const std::string& body) {
        // Each call replaces the sheet written before it, so only the last body given is kept.
        m_parts["xl/worksheets/sheet1.xml"] =
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" + body + "</worksheet>";
        return *this;
    }
    XlsxBuilder& strings(const std::string& items) {
        // items is the raw sequence of shared-string entries placed inside the sst root, so their
        // order sets the string indexes.
        m_parts["xl/sharedStrings.xml"] =
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>";
        return *this;
    }
    XlsxBuilder& styles(const std::string& body) {
        m_parts["xl/styles.xml"] =
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + body + "</styleSheet>";
        return *this;
    }
    // Scheme colours dk1, lt1, dk2, lt2, accent1.
    XlsxBuilder& theme() {
        // The content is fixed, so calling this again rewrites an identical part.
        m_parts["xl/theme/theme1.xml"] =
            "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
            "<a:clrScheme name=\"x\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
            "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2>"
            "<a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2><a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
            "</a:clrScheme></a:themeElements></a:theme>";
        return *this;
    }
    XlsxBuilder& part(const std::string& name, const std::string& content) {
        // Overwrites any part at the same path, including those written by the constructor.
        m_parts[name] = content;
        return *this;
    }
    XlsxBuilder& remove(const std::string& name) {
        // Erasing a path that is not present does nothing, so this can also be called for parts
        // such as shared strings that were never added.
        m_parts.erase(name);
        return *this;
    }

    std::vector<unsigned char> build() const {
        ZipBuilder zip;
        for (const auto& p : m_parts) zip.add(p.first, p.second, false);
        return zip.build();
    }

private:
    // Keyed by path inside the package, so each path holds at most one part.
    std::map<std::string, std::string> m_parts;
};

}  // namespace testsupport
