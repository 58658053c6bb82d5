/*
 * Turns an INI file's bytes into one record per line plus a line range per section, answers
 * lookups from those records, and edits without rewriting the buffer: new or changed line content
 * is appended to bytes_ and the line's record points there instead. Read checks and loads a file,
 * and the constructor runs Parse, which splits the lines, classifies each with Classify and
 * registers sections through OpenSection. SetValue validates its texts, then appends a section,
 * replaces a key line's record, or inserts a new line and shifts later section ranges. ToBytes
 * walks lines_ in order, and Write hands that result to durable::ReplaceFile.
 */
#include "topology/ini_document.h"

#include "topology/durable_file.h"
#include "topology/ini_text.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace ini {

namespace {

// The UTF-8 byte-order mark; kBomLength counts its three bytes without the array's terminating
// NUL.
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr qsizetype kBomLength = 3;

// Indexed by LineEnd's underlying value (kNone 0, kLf 1, kCr 2, kCrLf 3), so this table's order
// must match the enum's declaration order.
std::string_view LineEndBytes(int lineEnd) {
    static constexpr std::string_view kEnds[] = {"", "\n", "\r", "\r\n"};
    return kEnds[lineEnd];
}

// Reports the first offending byte met, so "a\0b\n" gives kNul rather than kLineBreak.
TextFault CheckLineSafe(std::string_view text) {
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            return TextFault::kLineBreak;
        }
        if (c == '\0') {
            return TextFault::kNul;
        }
    }
    return TextFault::kNone;
}

} // namespace

// The return after the switch only covers a value outside the enumerators.
QString TextFaultReason(TextFault fault) {
    switch (fault) {
    case TextFault::kNone:
        return {};
    case TextFault::kLineBreak:
        return QStringLiteral("holds a line break");
    case TextFault::kNul:
        return QStringLiteral("holds a NUL character");
    case TextFault::kBracket:
        return QStringLiteral("holds ']'");
    case TextFault::kEquals:
        return QStringLiteral("holds '='");
    case TextFault::kLeadingMark:
        return QStringLiteral("starts with '[' or ';'");
    }
    return {};
}

IniDocument::IniDocument(QByteArray bytes) : bytes_(std::move(bytes)) {
    Parse();
}

// The reset comes before every check, so each return other than kRead leaves an empty document.
IniDocument::ReadStatus IniDocument::Read(const QString& path, QString* error) {
    *this = IniDocument();
    if (!QFileInfo::exists(path)) {
        return ReadStatus::kMissing;
    }
    const auto fail = [error](const QString& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return ReadStatus::kFailed;
    };
    // A device or pipe could block or never end: only regular files are read.
    if (!QFileInfo(path).isFile()) {
        return fail(QStringLiteral("not a regular file"));
    }
    const QString tooLarge =
        QStringLiteral("the file is larger than %1 MiB").arg(kMaxFileSize >> 20);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    // Checked before readAll so an oversized file is refused without loading it.
    if (file.size() > kMaxFileSize) {
        return fail(tooLarge);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return fail(file.errorString());
    }
    if (bytes.size() > kMaxFileSize) { // it grew while being read
        return fail(tooLarge);
    }
    *this = IniDocument(std::move(bytes));
    return ReadStatus::kRead;
}

void IniDocument::Parse() {
    const char* const data = bytes_.constData();
    const qsizetype size = bytes_.size();
    qsizetype pos = 0;
    // The mark is skipped for parsing but remembered in bomLength_, so ToBytes writes it back
    // ahead of the first line.
    if (size >= kBomLength && std::memcmp(data, kBom, kBomLength) == 0) {
        bomLength_ = kBomLength;
        pos = kBomLength;
    }
    // Only a capacity guess of one line per 20 bytes; more lines still fit.
    lines_.reserve(static_cast<std::size_t>(size / 20 + 1));
    while (pos < size) {
        // The line ends at the first CR or LF; CR LF counts as one line end.
        const char* const start = data + pos;
        const auto remaining = static_cast<std::size_t>(size - pos);
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', remaining));
        // CR is searched only before the first LF, so a CR counts only when it comes first.
        // Example "a\rb\n": LF at 3, CR at 1 gives line "a" with kCr and next = 2; for "a\r\n", CR
        // at 1 and LF at 2 are adjacent, giving kCrLf and next = 3.
        const std::size_t searchCr =
            lf != nullptr ? static_cast<std::size_t>(lf - start) : remaining;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', searchCr));
        // With neither byte found the line runs to the buffer's end with no line end; only the
        // last line can be like that.
        qsizetype end = size;
        qsizetype next = size;
        LineEnd lineEnd = LineEnd::kNone;
        if (cr != nullptr) {
            end = cr - data;
            if (cr + 1 == lf) {
                lineEnd = LineEnd::kCrLf;
                next = end + 2;
            } else {
                lineEnd = LineEnd::kCr;
                next = end + 1;
            }
        } else if (lf != nullptr) {
            end = lf - data;
            lineEnd = LineEnd::kLf;
            next = end + 1;
        }
        Line line = Classify(pos, end);
        line.lineEnd = lineEnd;
        lines_.push_back(line);
        if (line.kind == LineKind::kSection) {
            OpenSection(lines_.size() - 1);
        }
        pos = next;
    }
    // The last section reaches to the final line; lines before the first header stay outside every
    // section.
    if (!sections_.empty()) {
        sections_.back().end = lines_.size();
    }
}

// The previous section ends at this header, and the new one covers only its header until a later
// header, Parse's end or SetValue sets its end. firstOfName takes what sectionIndex_ gives for
// this name, which by the header is the first section so named, or this one for a new name.
void IniDocument::OpenSection(std::size_t header) {
    if (!sections_.empty()) {
        sections_.back().end = header;
    }
    const int index = static_cast<int>(sections_.size());
    sections_.push_back(Section{header, header + 1, index});
    sections_.back().firstOfName = sectionIndex_.FindOrAdd(
        NameOf(lines_[header]), index, [this](int section) { return SectionName(section); });
}

// Classification follows only the first non-blank byte and the first mark: "a=b=c" is key "a" with
// value "b=c", text after a section's ']' is ignored, and lines with no '=' become kOther, kept
// but never matched. asciiName lets FindKey skip case folding.
IniDocument::Line IniDocument::Classify(qsizetype begin, qsizetype end) const {
    const char* const data = bytes_.constData();
    Line line;
    line.begin = begin;
    line.end = end;
    qsizetype first = begin;
    while (first < end && IsBlank(data[first])) {
        ++first;
    }
    if (first == end) {
        line.kind = LineKind::kBlank;
        return line;
    }
    if (data[first] == ';') {
        line.kind = LineKind::kComment;
        return line;
    }
    if (data[first] == '[') {
        const qsizetype nameBegin = first + 1;
        const auto* close = static_cast<const char*>(
            std::memchr(data + nameBegin, ']', static_cast<std::size_t>(end - nameBegin)));
        line.kind = LineKind::kSection;
        line.mark = close != nullptr ? close - data : end;
        line.asciiName = IsAscii(View(nameBegin, line.mark));
        return line;
    }
    const auto* equals = static_cast<const char*>(
        std::memchr(data + first, '=', static_cast<std::size_t>(end - first)));
    if (equals == nullptr) {
        line.kind = LineKind::kOther;
        return line;
    }
    line.kind = LineKind::kKey;
    line.mark = equals - data;
    line.asciiName = IsAscii(View(first, line.mark));
    return line;
}

std::string_view IniDocument::View(qsizetype begin, qsizetype end) const {
    return std::string_view(bytes_.constData() + begin, static_cast<std::size_t>(end - begin));
}

// For a section line the '[' and the blanks after it are skipped too, so " [ a b ] x" gives "a b".
std::string_view IniDocument::NameOf(const Line& line) const {
    const char* const data = bytes_.constData();
    qsizetype begin = line.begin;
    while (begin < line.mark && IsBlank(data[begin])) {
        ++begin;
    }
    if (line.kind == LineKind::kSection) {
        ++begin; // '['
        while (begin < line.mark && IsBlank(data[begin])) {
            ++begin;
        }
    }
    qsizetype end = line.mark;
    while (end > begin && IsBlank(data[end - 1])) {
        --end;
    }
    return View(begin, end);
}

// SetValue relies on this to keep everything up to the value, such as "Key = ", when it replaces a
// value.
qsizetype IniDocument::ValueBegin(const Line& line) const {
    const char* const data = bytes_.constData();
    qsizetype begin = line.mark + 1;
    while (begin < line.end && IsBlank(data[begin])) {
        ++begin;
    }
    return begin;
}

// Meaningful only for key lines, whose mark is the '='; "k = v  " gives "v".
std::string_view IniDocument::ValueOf(const Line& line) const {
    const char* const data = bytes_.constData();
    const qsizetype begin = ValueBegin(line);
    qsizetype end = line.end;
    while (end > begin && IsBlank(data[end - 1])) {
        --end;
    }
    return View(begin, end);
}

std::string_view IniDocument::SectionName(int section) const {
    return NameOf(lines_[sections_[static_cast<std::size_t>(section)].header]);
}

int IniDocument::FindSection(std::string_view name) const {
    return sectionIndex_.Find(TrimBlanks(name),
                              [this](int section) { return SectionName(section); });
}

// A linear scan of the section's lines in which the first match wins. Callers pass a valid section
// index. The wanted name is folded at most once, and only when a non-ASCII name is met.
std::optional<std::size_t> IniDocument::FindKey(int section, std::string_view key) const {
    const Section& range = sections_[static_cast<std::size_t>(section)];
    const std::string_view wanted = TrimBlanks(key);
    const bool wantedAscii = IsAscii(wanted);
    std::optional<std::string> wantedFolded; // only for names outside ASCII
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const Line& line = lines_[i];
        if (line.kind != LineKind::kKey) {
            continue;
        }
        const std::string_view name = NameOf(line);
        if (line.asciiName && wantedAscii) {
            if (AsciiEqualIgnoringCase(name, wanted)) {
                return i;
            }
            continue;
        }
        if (!wantedFolded) {
            wantedFolded = FoldName(wanted);
        }
        if (FoldName(name) == *wantedFolded) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> IniDocument::Value(int section, std::string_view key) const {
    // Also catches the -1 that FindSection gives for an unknown name.
    if (section < 0 || section >= SectionCount()) {
        return std::nullopt;
    }
    const std::optional<std::size_t> line = FindKey(section, key);
    if (!line) {
        return std::nullopt;
    }
    return ValueOf(lines_[*line]);
}

std::optional<std::string_view> IniDocument::Value(std::string_view section,
                                                   std::string_view key) const {
    return Value(FindSection(section), key);
}

// Only ']' ends a section name, so a '[' inside it is harmless.
TextFault IniDocument::CheckSectionName(std::string_view name) {
    const TextFault fault = CheckLineSafe(name);
    if (fault != TextFault::kNone) {
        return fault;
    }
    return name.find(']') == std::string_view::npos ? TextFault::kNone : TextFault::kBracket;
}

TextFault IniDocument::CheckKeyName(std::string_view name) {
    const TextFault fault = CheckLineSafe(name);
    if (fault != TextFault::kNone) {
        return fault;
    }
    if (name.find('=') != std::string_view::npos) {
        return TextFault::kEquals;
    }
    // Classify tests the first byte after leading blanks, so " ;x" would read as a comment; the
    // test is therefore made on the trimmed name.
    const std::string_view trimmed = TrimBlanks(name);
    if (!trimmed.empty() && (trimmed.front() == '[' || trimmed.front() == ';')) {
        return TextFault::kLeadingMark;
    }
    return TextFault::kNone;
}

TextFault IniDocument::CheckValue(std::string_view value) {
    return CheckLineSafe(value);
}

// The content holds no line-end bytes; ToBytes adds them from lineEnd. Appending can move bytes_,
// so views handed out earlier no longer hold.
IniDocument::Line IniDocument::AddLine(std::string_view content, LineEnd lineEnd) {
    const qsizetype begin = bytes_.size();
    bytes_.append(content.data(), static_cast<qsizetype>(content.size()));
    Line line = Classify(begin, bytes_.size());
    line.lineEnd = lineEnd;
    return line;
}

void IniDocument::EndLastLine() {
    // Without this the appended line would join the file's unterminated last line.
    if (!lines_.empty() && lines_.back().lineEnd == LineEnd::kNone) {
        lines_.back().lineEnd = LineEnd::kCrLf;
    }
}

TextFault IniDocument::SetValue(std::string_view section, std::string_view key,
                                std::string_view value) {
    // All three checks run before anything changes, so a fault leaves the document as it was. Key
    // and value are written as given, untrimmed.
    for (const TextFault fault :
         {CheckSectionName(section), CheckKeyName(key), CheckValue(value)}) {
        if (fault != TextFault::kNone) {
            return fault;
        }
    }
    std::string keyLine;
    keyLine.reserve(key.size() + 1 + value.size());
    keyLine.append(key).append(1, '=').append(value);

    const int found = FindSection(section);
    // Header and key go at the file's end; OpenSection closes the previous last section at the new
    // header, and the end is set so the new section holds both lines.
    if (found < 0) {
        EndLastLine();
        std::string header;
        header.reserve(section.size() + 2);
        header.append(1, '[').append(section).append(1, ']');
        lines_.push_back(AddLine(header, LineEnd::kCrLf));
        OpenSection(lines_.size() - 1);
        lines_.push_back(AddLine(keyLine, LineEnd::kCrLf));
        sections_.back().end = lines_.size();
        modified_ = true;
        return TextFault::kNone;
    }

    if (const std::optional<std::size_t> at = FindKey(found, key)) {
        // Keep the key as spelled in the file and the blanks around '='; replace the rest.
        Line& old = lines_[*at];
        // Example: "Key = old" set to "new" becomes "Key = new"; blanks after the old value are
        // dropped. An identical result leaves modified_ untouched.
        std::string content(View(old.begin, ValueBegin(old)));
        content.append(value);
        if (content == View(old.begin, old.end)) {
            return TextFault::kNone;
        }
        // The old record now points at the appended copy; its original bytes stay in bytes_ but
        // are no longer written.
        old = AddLine(content, old.lineEnd);
        modified_ = true;
        return TextFault::kNone;
    }

    // A new key goes after the section's last non-blank line, before the blank lines that
    // usually separate it from the next section.
    Section& range = sections_[static_cast<std::size_t>(found)];
    std::size_t at = range.end;
    // Stops above the header. Example: header 4, key 5, blanks 6 and 7, end 8 gives at = 6; a
    // section of only its header and blanks gives header + 1.
    while (at - 1 > range.header && lines_[at - 1].kind == LineKind::kBlank) {
        --at;
    }
    if (lines_[at - 1].lineEnd == LineEnd::kNone) {
        lines_[at - 1].lineEnd = LineEnd::kCrLf; // only the file's last line lacks a line end
    }
    const Line line = AddLine(keyLine, LineEnd::kCrLf);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
    ++range.end;
    // Every later line moves down one, so later sections' header and end move too. sectionIndex_
    // holds section numbers, not line numbers, and needs no change.
    for (std::size_t s = static_cast<std::size_t>(found) + 1; s < sections_.size(); ++s) {
        ++sections_[s].header;
        ++sections_[s].end;
    }
    modified_ = true;
    return TextFault::kNone;
}

QByteArray IniDocument::ToBytes() const {
    QByteArray out;
    qsizetype total = bomLength_;
    for (const Line& line : lines_) {
        // Two bytes per line covers the longest line end, CR LF.
        total += line.end - line.begin + 2;
    }
    out.reserve(total);
    // The mark, when present, sits at the start of bytes_; bomLength_ is 0 otherwise.
    out.append(bytes_.constData(), bomLength_);
    for (const Line& line : lines_) {
        out.append(bytes_.constData() + line.begin, line.end - line.begin);
        const std::string_view ending = LineEndBytes(static_cast<int>(line.lineEnd));
        out.append(ending.data(), static_cast<qsizetype>(ending.size()));
    }
    return out;
}

bool IniDocument::Write(const QString& path, QString* error) const {
    return durable::ReplaceFile(path, ToBytes(), error);
}

} // namespace ini
