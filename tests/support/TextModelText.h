/*
 * Flattens a text document model into one wide string for tests. ModelText walks the headers
 * first, then the main flow, then the notes and the footers, and hands each flow unit by unit to
 * AppendUnit through AppendUnits. AppendUnit recurses into run text boxes and table cells, so
 * nested text appears inline where its run or cell sits. WordRecall then scores how much of a
 * reference's vocabulary the flattened text keeps, counting repeated words and ignoring case.
 */
#pragma once

// The text of a text document model, flattened: body, tables, text boxes,
// notes, headers and footers, one line per paragraph.

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>

#include "Intermediate/src/common/TextInterfaces.h"

namespace testsupport {

inline void AppendUnits(const intermediate::common::ITextDocumentContent* flow, std::wstring& out);

// Paragraphs are written run by run. A run's text boxes are expanded right after its text, a run
// with a line break adds a newline, and each paragraph ends with one more newline. Table cells end
// with a tab and rows end with a newline, so a 2x2 table of one-paragraph cells a, b, c, d gives
// "a\n\tb\n\t\nc\n\td\n\t\n". Unit types other than paragraph and table add nothing.
inline void AppendUnit(const intermediate::common::ITextContentUnit* unit, std::wstring& out) {
    namespace tc = intermediate::common;
    if (!unit) return;
    if (unit->getType() == tc::ITextContentUnit::eParagraph) {
        // The cast is only as sound as getType: a unit that reports eParagraph is read as an
        // ITextParagraph.
        auto* p = static_cast<const tc::ITextParagraph*>(unit);
        for (unsigned r = 0; r < p->getRunCount(); ++r) {
            auto* run = p->getRunAt(r);
            out += run->getText();
            // A text box's units are flattened recursively, so its paragraphs land between this
            // run's text and the next run's.
            for (auto* box : run->getTextBoxes())
                for (unsigned u = 0; u < box->getUnitsCount(); ++u) AppendUnit(box->getUnitAt(u), out);
            if (run->lineBreak()) out += L'\n';
        }
        out += L'\n';
    } else if (unit->getType() == tc::ITextContentUnit::eTable) {
        auto* t = static_cast<const tc::ITextTable*>(unit);
        for (unsigned r = 0; r < t->getRowCount(); ++r) {
            auto* row = t->getRowAt(r);
            for (unsigned c = 0; c < row->getCellCount(); ++c) {
                auto* cell = row->getCellAt(c);
                for (unsigned u = 0; u < cell->getUnitsCount(); ++u) AppendUnit(cell->getUnitAt(u), out);
                out += L'\t';
            }
            out += L'\n';
        }
    }
}

inline void AppendUnits(const intermediate::common::ITextDocumentContent* flow, std::wstring& out) {
    if (!flow) return;
    for (unsigned u = 0; u < flow->getUnitsCount(); ++u) AppendUnit(flow->getUnitAt(u), out);
}

template <class Package>
std::wstring ModelText(const Package& doc) {
    std::wstring out;
    for (unsigned i = 0; i < doc.getHeadersCount(); ++i) AppendUnits(doc.getHeaderAt(i), out);
    // The package itself is the main flow. It is read through its ITextDocumentContent interface,
    // between the headers and the notes.
    AppendUnits(static_cast<const intermediate::common::ITextDocumentContent*>(&doc), out);
    for (unsigned i = 0; i < doc.getNotesCount(); ++i) AppendUnits(doc.getNoteAt(i), out);
    for (unsigned i = 0; i < doc.getFootersCount(); ++i) AppendUnits(doc.getFooterAt(i), out);
    return out;
}

// The share of the reference's words (with their counts, case ignored)
// that the text holds; hit and all get the counts.
inline double WordRecall(const std::wstring& reference, const std::wstring& text, double* hit = nullptr,
                         double* all = nullptr) {
    // Splits on anything other than letters, digits and underscore, lowercasing as it goes. The
    // appended space flushes a word that ends the text, so "Ab ab-c" gives {ab: 2, c: 1}.
    auto words = [](const std::wstring& t) {
        std::map<std::wstring, int> out;
        std::wstring word;
        for (wchar_t c : t + L" ") {
            if (std::iswalnum(c) || c == L'_') {
                word += static_cast<wchar_t>(std::towlower(c));
            } else if (!word.empty()) {
                ++out[word];
                word.clear();
            }
        }
        return out;
    };
    const auto expected = words(reference), got = words(text);
    double shared = 0, total = 0;
    for (const auto& w : expected) {
        total += w.second;
        auto it = got.find(w.first);
        // Each reference word counts at most as often as the text holds it. For example, reference
        // {ab: 2, c: 1} against text {ab: 1} gives shared 1, total 3 and recall 1/3.
        if (it != got.end()) shared += std::min(w.second, it->second);
    }
    if (hit) *hit = shared;
    if (all) *all = total;
    // A reference with no words scores 1.0 rather than dividing by zero.
    return total > 0 ? shared / total : 1.0;
}

}  // namespace testsupport
