#include "app/command_line.h"

#include <atomic>

namespace {
std::atomic<bool> otpDumpFlag{false};
}

namespace commandline {

bool HasDumpOtpOption(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).compare(QLatin1String(kDumpOtpOption), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

std::optional<QString> HubLibraryOption(const QStringList& arguments) {
    const QString option = QString::fromLatin1(kHubLibraryOption);
    const QString withValue = option + u'=';
    std::optional<QString> value;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == option && i + 1 < arguments.size()) {
            value = arguments.at(++i);
        } else if (argument.startsWith(withValue)) {
            value = argument.mid(withValue.size());
        }
    }
    if (value && value->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return value;
}

bool OtpDumpFlag() {
    return otpDumpFlag.load();
}

void SetOtpDumpFlag(bool enabled) {
    otpDumpFlag.store(enabled);
}

} // namespace commandline
