/*
 * Mirrors the Windows private-profile calls on top of IniDocument. Every call reads the whole file
 * afresh and converts names and values with EncodeText and DecodeText. The write path rereads the
 * file, checks the section name, key name and value, sets the value, and rewrites the file only
 * when the document reports a change. No state is kept between calls, so each lookup parses the
 * file in full.
 */
#include "tests/topology/private_profile.h"

#include "topology/ini_document.h"
#include "topology/ini_text.h"

#include <utility>

namespace ini {

namespace {

IniDocument ReadDocument(const QString& file) {
    IniDocument document;
    // A file that cannot be read answers like an empty one: the callers' defaults.
    static_cast<void>(document.Read(file));
    return document;
}

} // namespace

QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, const QString& file) {
    const IniDocument document = ReadDocument(file);
    const std::optional<std::string_view> value =
        document.Value(ViewOf(EncodeText(section)), ViewOf(EncodeText(key)));
    // Only an absent key gives the default; a key that is present with an empty value returns an
    // empty string.
    return value ? DecodeText(*value) : defaultValue;
}

int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                         const QString& file) {
    const IniDocument document = ReadDocument(file);
    // How the text becomes an int, and when the default applies, is left to ReadProfileInt.
    return ReadProfileInt(document.Value(ViewOf(EncodeText(section)), ViewOf(EncodeText(key))),
                          defaultValue);
}

QStringList GetPrivateProfileSectionNames(const QString& file) {
    const IniDocument document = ReadDocument(file);
    QStringList names;
    names.reserve(document.SectionCount());
    // Names come back in the document's own section order.
    for (int i = 0; i < document.SectionCount(); ++i) {
        names.append(DecodeText(document.SectionName(i)));
    }
    return names;
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file, QString* error) {
    IniDocument document;
    QString reason;
    // Only the kFailed status stops the write; any other read status goes on with the document as
    // read.
    if (document.Read(file, &reason) == IniDocument::ReadStatus::kFailed) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    const QByteArray sectionBytes = EncodeText(section);
    const QByteArray keyBytes = EncodeText(key);
    const QByteArray valueBytes = EncodeText(value);
    // Section, key and value are checked in that order, and the first fault is reported with its
    // subject prefixed (for example, the key name followed by TextFaultReason's text); nothing is
    // written then.
    const std::pair<TextFault, const char*> checks[] = {
        {IniDocument::CheckSectionName(ViewOf(sectionBytes)), "the section name "},
        {IniDocument::CheckKeyName(ViewOf(keyBytes)), "the key name "},
        {IniDocument::CheckValue(ViewOf(valueBytes)), "the value "},
    };
    for (const auto& [fault, subject] : checks) {
        if (fault != TextFault::kNone) {
            if (error != nullptr) {
                *error = QLatin1String(subject) + TextFaultReason(fault);
            }
            return false;
        }
    }
    document.SetValue(ViewOf(sectionBytes), ViewOf(keyBytes), ViewOf(valueBytes));
    // When the stored value already matches, the call succeeds without writing the file.
    if (!document.Modified()) {
        return true; // the file already holds exactly this
    }
    return document.Write(file, error);
}

} // namespace ini
