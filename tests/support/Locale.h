#pragma once

#include <clocale>
#include <string>

namespace testsupport {

// Puts the process into a locale whose decimal point is a comma, for the
// life of the object, and restores the locale it found.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        const char* now = std::setlocale(LC_ALL, nullptr);
        m_saved = now != nullptr ? now : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
                m_name = name;
                return;
            }
        }
        std::setlocale(LC_ALL, m_saved.c_str());
    }
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return !m_name.empty(); }
    const std::string& name() const { return m_name; }

private:
    std::string m_saved;
    std::string m_name;
};

}  // namespace testsupport

// Skips the test, saying why, when no comma-decimal locale is installed
// (scripts/setup.sh generates de_DE.UTF-8).
#define TESSARO_REQUIRE_COMMA_LOCALE(guard)                                                                   \
    if (!(guard).active()) GTEST_SKIP() << "no comma-decimal locale installed (run scripts/setup.sh)"
