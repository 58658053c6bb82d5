/*
 * Checks the reference private-profile calls against files that the tests write byte by byte in
 * the sandbox. Writes are judged by the exact bytes they leave and reads by the values or defaults
 * they return. Refused or failed writes are judged by the reason reported and by the file being
 * left as it was. Each test works on a file of its own name.
 */
#include "tests/topology/private_profile.h"

#include "test_files.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using ini::GetPrivateProfileInt;
using ini::GetPrivateProfileSectionNames;
using ini::GetPrivateProfileString;
using ini::WritePrivateProfileString;

// A marker text no file here holds, so a returned default can never be mistaken for a value that
// was read.
const QString kDefault = QStringLiteral("<default>");

// Four writes into a file that does not exist yet. The second Header write and the second 1-1
// write use other letter case, to show that section and key names match regardless of case.
TEST(PrivateProfileTest, KeyByKeyWritesBuildTheFileInOrder) {
    const QString file = SandboxPath(QStringLiteral("new.tcf"));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Header"), QStringLiteral("Count"),
                                          QStringLiteral("2"), file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("1-1"), QStringLiteral("UINAME"),
                                          QStringLiteral("Hub"), file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("header"), QStringLiteral("Version"),
                                          QStringLiteral("2.0"), file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("1-1"), QStringLiteral("uiname"),
                                          QStringLiteral("Hub A"), file));
    // Each name keeps the spelling of its first write. A new key goes at the end of its own
    // section, so Version lands before [1-1]. A rewritten key stays in place, and every line ends
    // in CR LF.
    EXPECT_EQ(ReadBytes(file), "[Header]\r\nCount=2\r\nVersion=2.0\r\n[1-1]\r\nUINAME=Hub A\r\n");
}

TEST(PrivateProfileTest, ReadsValuesOrTheCallersDefault) {
    const QString file = SandboxPath(QStringLiteral("read.ini"));
    // LF line ends here. The blanks around Count and its value exercise trimming, and the UTF-8
    // bytes of Name exercise decoding.
    WriteBytes(file, "[Header]\nCount =  12  \nVersion=\nName=Caf\xC3\xA9\n[Node]\nISHUB=yes\n");
    const QString header = QStringLiteral("HEADER");
    EXPECT_EQ(GetPrivateProfileString(header, QStringLiteral("count"), kDefault, file),
              QStringLiteral("12"));
    // A key that is present with an empty value yields the empty string, not the default.
    EXPECT_EQ(GetPrivateProfileString(header, QStringLiteral("Version"), kDefault, file),
              QString());
    EXPECT_EQ(GetPrivateProfileString(header, QStringLiteral("Name"), kDefault, file),
              QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(GetPrivateProfileString(header, QStringLiteral("Absent"), kDefault, file), kDefault);
    EXPECT_EQ(
        GetPrivateProfileString(QStringLiteral("Absent"), QStringLiteral("Count"), kDefault, file),
        kDefault);
    EXPECT_EQ(GetPrivateProfileString(header, QStringLiteral("Count"), kDefault,
                                      SandboxPath(QStringLiteral("missing.ini"))),
              kDefault);
    EXPECT_EQ(GetPrivateProfileInt(header, QStringLiteral("Count"), -1, file), 12);
    EXPECT_EQ(GetPrivateProfileInt(header, QStringLiteral("Absent"), -1, file), -1);
    // For the integer read an empty value counts as absent, so the default comes back.
    EXPECT_EQ(GetPrivateProfileInt(header, QStringLiteral("Version"), -1, file), -1);
    // A value that is present but not a number reads as 0 rather than the default. The section
    // name also matches in another case.
    EXPECT_EQ(GetPrivateProfileInt(QStringLiteral("node"), QStringLiteral("ISHUB"), 1, file), 0);
}

TEST(PrivateProfileTest, ListsSectionNamesInFileOrder) {
    const QString file = SandboxPath(QStringLiteral("names.ini"));
    // The last line has no line end, and [1-1] appears twice. The final name holds a lone 8-bit
    // byte that is read as the character in the expectation.
    WriteBytes(file, "[Header]\r\n[1-1]\r\n[1-1-2]\r\n[1-1]\r\n[Caf\xE9]");
    EXPECT_EQ(GetPrivateProfileSectionNames(file),
              (QStringList{QStringLiteral("Header"), QStringLiteral("1-1"), QStringLiteral("1-1-2"),
                           QStringLiteral("1-1"), QStringLiteral("Caf\u00E9")}));
    // A missing file gives an empty list rather than a failure.
    EXPECT_TRUE(GetPrivateProfileSectionNames(SandboxPath(QStringLiteral("none.ini"))).isEmpty());
}

TEST(PrivateProfileTest, RefusedWriteLeavesTheFileAsItWas) {
    const QString file = SandboxPath(QStringLiteral("keep.ini"));
    const QByteArray before = "[A]\nx=1\n";
    WriteBytes(file, before);
    QString error;
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("x"),
                                           QStringLiteral("1\r\n[B]"), file, &error));
    // Each refused call replaces the text in error with its own reason, as the second check shows.
    EXPECT_EQ(error, QStringLiteral("the value holds a line break"));
    // A ']' cannot stand inside a [section] header line, so the section name is refused before
    // anything is written.
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("A]"), QStringLiteral("x"),
                                           QStringLiteral("1"), file, &error));
    EXPECT_EQ(error, QStringLiteral("the section name holds ']'"));
    // Neither refusal touched the file's bytes.
    EXPECT_EQ(ReadBytes(file), before);
}

TEST(PrivateProfileTest, WriteReplacesTheFileAsAWhole) {
    const QString file = SandboxPath(QStringLiteral("atomic.ini"));
    const QString link = SandboxPath(QStringLiteral("atomic.link"));
    WriteBytes(file, "[A]\r\nx=1\r\n");
    // Gives the file a second name through a hard link before the write.
    ASSERT_EQ(::link(qPrintable(file), qPrintable(link)), 0);
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("x"),
                                          QStringLiteral("2"), file));
    // The new content went into a new file renamed over the name; the old file was never
    // opened for writing, so its other name still shows the old bytes.
    EXPECT_EQ(ReadBytes(file), "[A]\r\nx=2\r\n");
    EXPECT_EQ(ReadBytes(link), "[A]\r\nx=1\r\n");
}

TEST(PrivateProfileTest, WriteFailureIsReported) {
    const QString folder = SandboxPath(QStringLiteral("folder.ini"));
    // A folder in place of the file. It can neither be read as a file nor replaced by one.
    ASSERT_TRUE(QDir().mkdir(folder));
    QString error;
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("x"),
                                           QStringLiteral("1"), folder, &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed write left the folder where it was.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    error.clear();
    // The parent folder does not exist, so no new file can be made beside the target.
    EXPECT_FALSE(
        WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"),
                                  SandboxPath(QStringLiteral("no/such/dir/x.ini")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
