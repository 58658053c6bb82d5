/*
 * GoogleTest finds these PrintTo overloads by argument type and uses them to print Qt values
 * quoted in failure messages.
 */
#include "tests/support/qt_print.h"

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *out << (i == 0 ? "" : ", ") << '"' << texts.at(i).toStdString() << '"';
    }
    *out << '}';
}

void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}
