#pragma once

// Reads every document of one format of the shared corpus into the text
// model and measures how much of LibreOffice's text for it the model holds.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/xml/Iconv.h"
#include "support/Corpus.h"
#include "support/TextModelText.h"

namespace testsupport {

struct TextCorpusResult {
    bool present = false;
    int read = 0;
    std::set<std::string> refused;
    double recall = 1.0;  // over all reference words of the files read
};

// read(path) returns the model, or null with the error raised.
template <class Read>
TextCorpusResult ReadTextCorpus(const std::string& ext, Read read) {
    TextCorpusResult out;
    const std::string shared = TESSARO_SHARED_DIR;
    std::vector<std::string> files;
    if (!listCorpus(ext, files)) return out;
    out.present = true;
    double hit = 0, all = 0;
    std::ostringstream report;
    for (const std::string& name : files) {
        common::clearError();
        auto doc = read(shared + "/corpus/" + ext + "/" + name);
        if (!doc) {
            report << name << ": refused (" << g_my_ex.type() << ") " << (g_my_ex.message() ? g_my_ex.message() : "") << "\n";
            out.refused.insert(name);
            continue;
        }
        ++out.read;
        std::ifstream in(shared + "/corpus-ref/" + ext + "/" + name + ".txt", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.empty()) continue;
        double fileHit = 0, fileAll = 0;
        WordRecall(common::tools::Utf8ToWide(bytes), ModelText(*doc), &fileHit, &fileAll);
        hit += fileHit;
        all += fileAll;
        if (fileAll > 0 && fileHit / fileAll < 0.9) report << name << ": recall " << fileHit / fileAll << "\n";
    }
    common::clearError();
    out.recall = all > 0 ? hit / all : 1.0;
    std::printf("%sread %d, refused %zu, recall over the set %.3f\n", report.str().c_str(), out.read, out.refused.size(),
                out.recall);
    return out;
}

}  // namespace testsupport
