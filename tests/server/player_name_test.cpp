// Players' names: a table of names taken (trimmed as shown) and refused
// (each with the part of its sentence that says why), in UTF-8 of every
// length and the characters a reader cannot see.
#include <gtest/gtest.h>

#include <string>

#include "server/player_name.h"

namespace {

// Each row is one raw name run through server::CleanName. A row with an empty refusal must be
// taken and come out as its name. Any other row must be refused with an error that holds the
// refusal. A new rule for names therefore needs only a new row.
TEST(PlayerNameTest, PrintableNamesAreTakenTrimmedAndTheRestRefusedWithWhy) {
    struct Case {
        const char* what;
        std::string raw;
        std::string name;     // taken as: where it is taken
        std::string refusal;  // a part of the sentence: where it is refused
    };
    const std::string e = "\xC3\xA9";  // é, two bytes
    const Case cases[] = {
        {"plain", "Ann", "Ann", ""},
        {"trimmed, inner space kept", "  Ann B\t", "Ann B", ""},
        {"trimmed no-break spaces",
         "\xC2\xA0"
         "Ann\xE3\x80\x80",
         "Ann", ""},
        {"sixteen two-byte letters",
         [&] {
             // Sixteen of these letters make 32 bytes but only sixteen characters, and the row is
             // taken, so the length cap is not counted in bytes.
             std::string s;
             for (int i = 0; i < 16; ++i) s += e;
             return s;
         }(),
         [&] {
             // The expected name is built the same way: there is nothing to trim, so the name
             // comes back as sent.
             std::string s;
             for (int i = 0; i < 16; ++i) s += e;
             return s;
         }(),
         ""},
        {"four-byte characters", "\xF0\x9F\x9A\x80 rocket", "\xF0\x9F\x9A\x80 rocket", ""},
        {"CJK", "\xE5\xAE\x87\xE5\xAE\x99", "\xE5\xAE\x87\xE5\xAE\x99", ""},
        {"one character", "x", "x", ""},
        {"empty", "", "", "A name is needed"},
        {"spaces only", " \t\xC2\xA0 ", "", "A name is needed"},
        {"seventeen characters", std::string(17, 'a'), "", "too long"},
        {"seventeen two-byte letters",
         [&] {
             // One letter more, 34 bytes and seventeen characters, is refused as too long, just as
             // seventeen one-byte letters are.
             std::string s;
             for (int i = 0; i < 17; ++i) s += e;
             return s;
         }(),
         "", "too long"},
        {"a control character",
         "A\x07"
         "B",
         "", "cannot be seen"},
        {"DEL",
         "A\x7F"
         "B",
         "", "cannot be seen"},
        {"a C1 control",
         "A\xC2\x85"
         "B",
         "", "cannot be seen"},
        {"a tab inside", "A\tB", "", "cannot be seen"},
        {"a no-break space inside",
         "A\xC2\xA0"
         "B",
         "", "cannot be seen"},
        {"a soft hyphen",
         "A\xC2\xAD"
         "B",
         "", "cannot be seen"},
        {"a zero width space",
         "A\xE2\x80\x8B"
         "B",
         "", "cannot be seen"},
        {"a zero width space alone", "\xE2\x80\x8B", "", "cannot be seen"},
        {"a right-to-left override",
         "A\xE2\x80\xAE"
         "B",
         "", "cannot be seen"},
        {"a byte order mark",
         "\xEF\xBB\xBF"
         "Ann",
         "", "cannot be seen"},
        {"a Hangul filler", "\xE3\x85\xA4", "", "cannot be seen"},
        {"a tag character", "A\xF3\xA0\x80\x81", "", "cannot be seen"},
        {"private use", "A\xEE\x80\x80", "", "cannot be seen"},
        {"an overlong slash", "A\xC0\xAF", "", "UTF-8"},
        {"a surrogate", "A\xED\xA0\x80", "", "UTF-8"},
        {"cut short", "A\xE2\x82", "", "UTF-8"},
        {"past U+10FFFF", "A\xF4\x90\x80\x80", "", "UTF-8"},
        {"a lone continuation byte", "A\x80", "", "UTF-8"},
    };
    // SCOPED_TRACE adds the row's what to every failure inside the loop, so a failing row is named
    // without an index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // name starts as "unchanged" so that a refused row which still wrote a name shows that
        // name in the failure message. error starts empty for the taken rows, whose failure prints
        // it.
        std::string name = "unchanged", error;
        const bool taken = server::CleanName(c.raw, &name, &error);
        if (c.refusal.empty()) {
            EXPECT_TRUE(taken) << error;
            EXPECT_EQ(name, c.name);
        } else {
            EXPECT_FALSE(taken) << name;
            // The refusal is looked for as a part of the error's sentence, so the words around it
            // may change without breaking the table.
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
}

}  // namespace
