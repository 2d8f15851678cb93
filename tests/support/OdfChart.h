#pragma once

// An OpenDocument chart package as office suites embed them: the chart's
// kind and title, and the local table its series come from.

#include <string>
#include <vector>

#include "support/ZipBuilder.h"

namespace testsupport {

// rows: the first names the series (its first cell is empty); each later
// row is a category and its values. body replaces the whole chart element
// when given.
inline std::vector<unsigned char> OdfChartPackage(const std::string& kind, const std::string& title,
                                                  const std::vector<std::vector<std::string>>& rows,
                                                  const std::string& series = "<chart:series/><chart:series/>") {
    auto cell = [](const std::string& v, bool header) {
        if (header || v.empty() || v.find_first_not_of("0123456789.-") != std::string::npos)
            return "<table:table-cell office:value-type=\"string\"><text:p>" + v + "</text:p></table:table-cell>";
        return "<table:table-cell office:value-type=\"float\" office:value=\"" + v + "\"><text:p>" + v +
               "</text:p></table:table-cell>";
    };
    std::string table = "<table:table table:name=\"local-table\"><table:table-header-rows><table:table-row>";
    for (const std::string& v : rows.front()) table += cell(v, true);
    table += "</table:table-row></table:table-header-rows><table:table-rows>";
    for (std::size_t r = 1; r < rows.size(); ++r) {
        table += "<table:table-row>";
        for (const std::string& v : rows[r]) table += cell(v, false);
        table += "</table:table-row>";
    }
    table += "</table:table-rows></table:table>";
    ZipBuilder zip;
    zip.add("mimetype", "application/vnd.oasis.opendocument.chart");
    zip.add("content.xml",
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:chart>"
            "<chart:chart chart:class=\"" + kind + "\">" +
                (title.empty() ? "" : "<chart:title><text:p>" + title + "</text:p></chart:title>") +
                "<chart:plot-area>" + series + "</chart:plot-area>" + table +
                "</chart:chart></office:chart></office:body></office:document-content>");
    return zip.build();
}

}  // namespace testsupport
