/*
 * Turns a refused topology file into a one-line reason, checking in order that it exists, is not a
 * directory, can be read as INI, and names a header version.
 */
#include "cli/topology_file_problem.h"

#include "app/sheet.h"
#include "topology/ini_document.h"
#include "topology/tcf_format.h"

#include <QFileInfo>

namespace cli {

namespace {

constexpr const char* kFileMissing = "it does not exist";
constexpr const char* kFileIsDirectory = "it is a directory";
constexpr const char* kNoVersion = "it names no version (this tool reads %1)";
constexpr const char* kOtherVersion = "its version is \"%1\" (this tool reads %2)";

} // namespace

QString TopologyFileProblem(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists()) {
        return QString::fromLatin1(kFileMissing);
    }
    if (info.isDir()) {
        return QString::fromLatin1(kFileIsDirectory);
    }
    ini::IniDocument document;
    QString reason;
    // When reading fails, the reader's own reason text becomes the answer.
    if (document.Read(file, &reason) == ini::IniDocument::ReadStatus::kFailed) {
        return reason;
    }
    const auto version = document.Value(tcf::kHeaderSection, tcf::kVersionKey);
    const QString wanted = QString::fromLatin1(CSheet::kVersion);
    if (!version) {
        return QString::fromLatin1(kNoVersion).arg(wanted);
    }
    // The stored value is decoded with ini::DecodeText before quoting. For example, a header
    // version of 2.0 gives: its version is "2.0" (this tool reads …).
    return QString::fromLatin1(kOtherVersion).arg(ini::DecodeText(*version), wanted);
}

} // namespace cli
