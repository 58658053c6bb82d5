/*
 * Builds the program's argument list and answers the help and version options. InfoText scans the
 * arguments after the program name and returns the text to print for the first help or version
 * flag, or nothing.
 */
#include "ui/window_options.h"

#include "app/command_line.h"

namespace windowoptions {

namespace {

constexpr const char* kProgramName = "tessaro-kdx";

constexpr const char* kHelp =
    "usage: tessaro-kdx [/dumpotp] [--hub-library LIBRARY]\n"
    "Opens the Kelvane Tessaro KDX Hub Tool's window: the USB tree, the topology\n"
    "of the bench and the programming of its hubs.\n"
    "\n"
    "Options:\n"
    "  /dumpotp                 offer the Dump OTP command, which dumps the OTP\n"
    "                           memory of every hub (any case)\n"
    "  --hub-library LIBRARY    the hub library: sim (the simulated bench), usb\n"
    "                           (this machine's USB tree, which it shows but does not\n"
    "                           program) or a folder holding a vendor's\n"
    "                           libTessaroKDXLib.so (default: the setting HubLibrary,\n"
    "                           else sim; TESSARO_LIB_DIR overrides it)\n"
    "  -h, --help               Shows this help.\n"
    "  -v, --version            Displays version information.\n"
    "\n"
    "The options every Qt program takes (such as -platform) are accepted too.\n";

} // namespace

std::optional<QString> InfoText(const QStringList& arguments) {
    // Index 0 is the program name. Unknown arguments are passed over, and with both -v and -h the
    // earlier one decides.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String(commandline::kHubLibraryOption)) {
            // Without this skip, a library folder named -h or -v would print help or version.
            ++i; // its value is a folder name, whatever it looks like
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return QString::fromLatin1(kHelp);
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            return QStringLiteral("%1 %2\n").arg(QLatin1String(kProgramName),
                                                 QLatin1String(TESSARO_VERSION));
        }
    }
    // No help or version flag was found; an empty or one-element list also ends here.
    return std::nullopt;
}

QStringList ArgumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    // Every argument is decoded with the local 8-bit encoding, argv[0] included, which InfoText
    // then skips.
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace windowoptions
