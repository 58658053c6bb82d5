// The window's --version and --help: found anywhere after the program name, but never in the
// value of --hub-library (a folder may have any name), and absent for the window's own options.
#include "ui/window_options.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

enum class Answer { kOpensWindow, kVersion, kHelp };

struct Case {
    QStringList arguments; // after the program name
    Answer answer;
};

TEST(WindowOptionsTest, AnswersInformationalOptionsOnly) {
    const Case cases[] = {
        {{}, Answer::kOpensWindow},
        {{u"/dumpotp"_s, u"--hub-library"_s, u"usb"_s}, Answer::kOpensWindow},
        {{u"--version"_s}, Answer::kVersion},
        {{u"/dumpotp"_s, u"-v"_s}, Answer::kVersion},
        {{u"--help"_s}, Answer::kHelp},
        {{u"-h"_s, u"--version"_s}, Answer::kHelp},
        {{u"--hub-library"_s, u"--help"_s}, Answer::kOpensWindow},
        {{u"--hub-library"_s, u"-v"_s, u"--help"_s}, Answer::kHelp},
        {{u"--hub-library=--version"_s}, Answer::kOpensWindow},
    };
    for (const Case& c : cases) {
        const QStringList arguments = QStringList{u"tessaro-kdx"_s} + c.arguments;
        const auto text = windowoptions::InfoText(arguments);
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        switch (c.answer) {
        case Answer::kOpensWindow:
            EXPECT_FALSE(text.has_value());
            break;
        case Answer::kVersion:
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, u"tessaro-kdx " TESSARO_VERSION "\n"_s);
            break;
        case Answer::kHelp:
            ASSERT_TRUE(text.has_value());
            EXPECT_TRUE(text->startsWith(u"usage: tessaro-kdx "_s));
            EXPECT_TRUE(text->contains(u"--hub-library LIBRARY"_s));
            break;
        }
    }
}

} // namespace
