/*
 * Checks the CSS font-family fallback chosen for a face name: faces with a metric-compatible
 * substitute get it first, regardless of letter case, and others get a generic family guessed from
 * the name, with sans-serif for an empty name.
 */
#include "Output/FontFallback.h"

#include <gtest/gtest.h>

TEST(FontFallbackTest, MetricTwinsThenTheKindOfFace) {
    const struct {
        const wchar_t* face;
        const char* fallback;
    } cases[] = {
        {L"Calibri", "Carlito,sans-serif"},
        {L"CAMBRIA", "Caladea,serif"},
        {L"Times New Roman", "'Liberation Serif',Tinos,serif"},
        {L"Courier New", "'Liberation Mono',Cousine,monospace"},
        {L"Book Antiqua", "serif"},
        {L"MS Mincho", "serif"},
        {L"Consolas", "monospace"},
        {L"Lucida Sans Unicode", "sans-serif"},  // "sans" beats the serif hints
        {L"Segoe UI", "sans-serif"},
        {L"", "sans-serif"},
    };
    // Streaming the expected text makes a failure name its case.
    for (const auto& c : cases) EXPECT_EQ(c.fallback, output::FontFallback(c.face)) << c.fallback;
}
