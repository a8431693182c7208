/*
 * Table-driven check of ErrorDisplayText, where each Shown row pairs a message with the text it
 * must display. The rows expect a full stop appended when the last byte sorts after '.', as '/',
 * '9', 'r' and UTF-8 continuation bytes do. They expect none after '.', '-', '!' or '"', and none
 * on an empty message.
 */
#include "StreamErrors.h"

#include <gtest/gtest.h>

namespace {

struct Shown {
    const char* message;
    const char* shown;
};

// gtest calls this to name a failing row, so only the input message is shown, in quotes.
void PrintTo(const Shown& row, std::ostream* out)
{
    *out << '"' << row.message << '"';
}

class ErrorDisplayTextTest : public testing::TestWithParam<Shown> {};

TEST_P(ErrorDisplayTextTest, AddsFullStopAfterWhatSortsAfterOne)
{
    EXPECT_EQ(ErrorDisplayText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorDisplayTextTest,
    testing::Values(Shown{"Stream read error", "Stream read error."},
                    Shown{"Already ends.", "Already ends."},
                    Shown{"/roms/", "/roms/."},
                    Shown{"code 9", "code 9."},
                    Shown{"a-", "a-"},
                    Shown{"Done!", "Done!"},
                    Shown{"quoted \"", "quoted \""},
                    // A system text in another language: the bytes of a UTF-8 letter sort after the full stop too.
                    Shown{"Acc\xc3\xa8s refus\xc3\xa9", "Acc\xc3\xa8s refus\xc3\xa9."},
                    Shown{"", ""}));

}
