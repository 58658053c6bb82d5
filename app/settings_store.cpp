/*
 * Keeps the application's persistent settings in QSettings, in native format at user scope, and
 * opens a fresh store on every call, so the functions share no state. Every writer goes through
 * Write, which syncs at once and reports whether the store ended without error. Every reader
 * checks the stored value's type or spelling, and falls back to false, an empty value or the
 * caller's default when it does not match.
 */
#include "app/settings_store.h"

#include "topology/text_limit.h"

#include <QSettings>
#include <QVariant>

namespace {

QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLatin1(settingsstore::kOrganisation),
                     QString::fromLatin1(settingsstore::kApplication));
}

bool Write(const char* key, const QVariant& value) {
    QSettings settings = Store();
    settings.setValue(QString::fromLatin1(key), value);
    // Syncing before the status check makes a failed write show up in this call's result instead
    // of at some later flush.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

namespace settingsstore {

bool ReadDefaultTcf(QString& path) {
    const QSettings settings = Store();
    const QVariant value = settings.value(QString::fromLatin1(kDefaultTcfKey));
    // Only a string value is accepted; on any false return `path` is left as the caller passed it.
    if (!value.isValid() || value.typeId() != QMetaType::QString) {
        return false;
    }
    const QString text = value.toString();
    // An empty text or one longer than kTextLimit characters counts as no remembered file.
    if (text.isEmpty() || text.size() > kTextLimit) {
        return false;
    }
    path = text;
    return true;
}

bool WriteDefaultTcf(const QString& path) {
    return Write(kDefaultTcfKey, path);
}

QByteArray ReadWindowGeometry() {
    const QVariant value = Store().value(QString::fromLatin1(kWindowGeometryKey));
    // A missing key or a value of another type yields an empty array.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

bool WriteWindowGeometry(const QByteArray& geometry) {
    return Write(kWindowGeometryKey, geometry);
}

bool ReadFlag(const char* key, bool fallback) {
    // Converting to text and trimming lets a bool stored by WriteFlag and a hand-written " 1 "
    // both read back, so " 0 " gives false; any other text, such as "yes", or a missing key gives
    // `fallback`.
    const QString text = Store().value(QString::fromLatin1(key)).toString().trimmed();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        return false;
    }
    return fallback;
}

bool WriteFlag(const char* key, bool value) {
    return Write(key, value);
}

QString ReadText(const char* key) {
    const QSettings settings = Store();
    return settings.value(QString::fromLatin1(key)).toString().trimmed();
}

bool WriteText(const char* key, const QString& value) {
    return Write(key, value);
}

} // namespace settingsstore
