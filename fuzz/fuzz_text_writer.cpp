// Reads the fuzzer's bytes as a recipe for a text document model (styles,
// lists, paragraphs, runs, links, tables with merges, notes, pictures, text
// boxes) and writes its page, as a conversion does after a reader.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "FuzzSupport.h"
#include "Output/html/src/TextHtmlWriter.h"
#include "support/TextModelBuilder.h"

namespace {

using fuzzsupport::Recipe;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace odf = intermediate::odf;
    namespace tc = intermediate::common;
    Recipe r(data, size);
    testsupport::TextModelBuilder b;
    std::vector<int> notes;
    for (unsigned steps = 0; r.more() && steps < 400; ++steps) {
        switch (r.small(16)) {
            case 0:
                b.style(r.text(), r.text(), 1 + r.small(4), r.text(), [&r](odf::TextStyle& s) {
                    s.character().fontName = r.text();
                    s.character().bold = static_cast<std::uint8_t>(r.small(3));
                    s.paragraph().numberingId = r.small(4) - 1;
                    s.paragraph().numberingLevel = r.small(12) - 1;
                    s.paragraph().outlineLevel = r.small(12) - 1;
                });
                break;
            case 1: {
                std::vector<int> formats;
                for (int n = r.small(12); n > 0; --n) formats.push_back(r.small(30));
                b.list(r.small(4), formats);
                break;
            }
            case 2: b.paragraph(r.text()); break;
            case 3: b.listItem(r.small(5) - 1, r.small(12) - 1); break;
            case 4:
                b.run(r.text(), [&r](odf::TextCharacterProperties& p) {
                    p.styleId = r.text();
                    p.italic = static_cast<std::uint8_t>(r.small(3));
                    p.vanish = static_cast<std::uint8_t>(r.small(3));
                    p.script = static_cast<std::uint8_t>(r.small(3));
                    p.fontSize = r.small(200) - 10;
                });
                break;
            case 5: b.link(r.text(), r.text(), r.small(2) == 0, r.text()); break;
            case 6: b.bookmark(r.text()); break;
            case 7: {
                std::vector<std::vector<std::wstring>> rows(1 + r.small(5));
                for (auto& row : rows)
                    for (int n = 1 + r.small(5); n > 0; --n) {
                        const int k = r.small(4);
                        row.push_back(k == 0 ? L"<" : k == 1 ? L"^" : r.text());
                    }
                b.table(rows);
                if (odf::TextTable* t = b.lastTable()) {
                    auto* row = static_cast<odf::TextTableRow*>(t->getRowAt(0));
                    auto* cell = row ? static_cast<odf::TextTableCell*>(row->getCellAt(0)) : nullptr;
                    if (cell) {
                        cell->properties().gridSpan = r.small(4) == 0 ? 100000 : cell->properties().gridSpan;
                        cell->properties().vertMerge = r.small(3);
                    }
                }
                break;
            }
            case 8: b.cell(static_cast<unsigned>(r.small(5)), static_cast<unsigned>(r.small(5))); break;
            case 9: {
                int index = -1;
                b.note(&index);
                notes.push_back(index);
                break;
            }
            case 10: b.body(); break;
            case 11: b.noteReference(r.small(6) - 1, r.text()); break;
            case 12: {
                std::vector<unsigned char> bytes;
                static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
                if (r.small(2) == 0) bytes.assign(kPng, kPng + sizeof kPng);
                for (int n = r.small(40); n > 0; --n) bytes.push_back(static_cast<unsigned char>(r.byte()));
                b.picture(r.small(3000) - 5, r.small(3000) - 5, bytes, r.text(), r.text());
                break;
            }
            case 13: b.linkedPicture(r.text(), r.text()); break;
            case 14: b.textBox(r.small(5000) - 5, r.small(5000) - 5); break;
            default:
                if (r.small(2) == 0) b.header(); else b.footer();
                break;
        }
    }
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/tessaro-fuzz-text-XXXXXX";
        if (mkdtemp(pattern) != nullptr) folder = std::string(pattern) + "/";
    }
    common::clearError();
    const std::wstring out(folder.begin(), folder.end());
    std::unique_ptr<CEngineOptions> options(new CEngineOptions(L"/fuzz/report.doc", (L"OUTPUTFILE=" + out + L"index.html#").c_str()));
    TextHtmlWriter writer(b.build(), nullptr, out, std::move(options));
    writer.__convert();
    common::clearError();
    return 0;
}
