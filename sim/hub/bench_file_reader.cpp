/*
 * Turns a bench description written in JSON into a BenchDescription, or into one error message
 * that says where in the file the problem is. ReadBenchFile reads the file up to a size limit and
 * passes the text to ParseBenchText. ParseBenchText parses it with comments allowed, walks it with
 * the Read helpers and then runs ValidateBench on the result. Each helper checks one value and
 * throws a BenchError through Fail, with a dotted location such as controllers[0].devices[2].port;
 * ParseBenchText catches it, so the first problem found ends the read. The bench-wide defaults are
 * read before any device, so devices that leave a value out inherit them.
 */
#include "sim/hub/bench_file_reader.h"

#include "sim/hub/bench_validator.h"
#include "sim/hub/state_files.h"
#include "text/utf_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <vector>

namespace simhub {

namespace {

using nlohmann::json;

// Upper bound on the file size. ReadBenchFile checks it after each 64 KiB chunk, so a file of
// exactly this size passes and a file one byte larger fails.
constexpr std::size_t kMaxBenchFileBytes = 64 * 1024 * 1024;

// A problem at one place of the file; caught at the top and turned into the result's error.
class BenchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every message reads location, colon, problem, e.g. "timeline[1].atMs: expected a whole number".
// [[noreturn]] lets callers such as ReadFault end without a return statement.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw BenchError(where + ": " + what);
}

// Renders text as a JSON string literal for messages: it adds the quotes, escapes non-ASCII
// because ensure_ascii is on, and replaces invalid UTF-8 instead of throwing, so reporting a bad
// key or path cannot itself throw.
std::string Quoted(const std::string& text) {
    return json(text).dump(-1, ' ', true, json::error_handler_t::replace);
}

// Bench-wide values that devices inherit when they do not give their own.
struct DeviceDefaults {
    // Each field starts from the library constant; ReadBench overwrites it with the bench's
    // top-level field when that field is present.
    uint32_t programmingMs = kDefaultProgrammingMs;
    uint32_t otpWrites = kDefaultOtpWrites;
    uint32_t otpSize = kDefaultOtpSize;
    uint32_t spiSize = kDefaultSpiSize;
};

// Rejects a non-object and any key outside allowed; "comment" is accepted in every object so files
// can carry notes. Keys are only checked here, not read, so a misspelt optional field fails
// instead of being silently ignored.
void RequireObject(const json& value, const std::string& where,
                   std::initializer_list<const char*> allowed) {
    if (!value.is_object()) {
        Fail(where, "expected an object");
    }
    for (const auto& item : value.items()) {
        const bool known = std::any_of(allowed.begin(), allowed.end(),
                                       [&](const char* name) { return item.key() == name; });
        if (!known && item.key() != "comment") {
            Fail(where, "unknown field " + Quoted(item.key()));
        }
    }
}

// Accepts JSON integers only (3.0 and "3" both fail) and checks the range inclusively. An unsigned
// value is compared with the int64 maximum before the cast, so 18446744073709551615 is reported
// out of range instead of wrapping to -1.
int64_t ReadInteger(const json& value, const std::string& where, int64_t minimum, int64_t maximum) {
    if (!value.is_number_integer()) {
        Fail(where, "expected a whole number");
    }
    int64_t number = 0;
    if (value.is_number_unsigned()) {
        const auto raw = value.get<uint64_t>();
        if (raw > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            Fail(where, "number out of range");
        }
        number = static_cast<int64_t>(raw);
    } else {
        number = value.get<int64_t>();
    }
    if (number < minimum || number > maximum) {
        Fail(where, "expected a number from " + std::to_string(minimum) + " to " +
                        std::to_string(maximum) + ", got " + std::to_string(number));
    }
    return number;
}

// An absent key returns fallback as is, with no range check. A present key must lie in [minimum,
// maximum], and its location gets ".key" appended.
uint32_t ReadOptionalU32(const json& object, const char* key, const std::string& where,
                         uint32_t fallback, uint32_t minimum, uint32_t maximum) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return fallback;
    }
    return static_cast<uint32_t>(ReadInteger(*it, where + "." + key, minimum, maximum));
}

// Length is counted in UTF-16 code units after conversion, so a character outside the Basic
// Multilingual Plane counts as two toward maxUnits. Emptiness is also judged on the converted
// text.
std::u16string ReadText(const json& value, const std::string& where, std::size_t maxUnits,
                        bool allowEmpty) {
    if (!value.is_string()) {
        Fail(where, "expected a text");
    }
    std::u16string text = utf::Utf8ToUtf16(value.get<std::string>());
    if (text.empty() && !allowEmpty) {
        Fail(where, "must not be empty");
    }
    if (text.size() > maxUnits) {
        Fail(where, "longer than " + std::to_string(maxUnits) + " UTF-16 characters (" +
                        std::to_string(text.size()) + ")");
    }
    if (text.find(u'\0') != std::u16string::npos) {
        Fail(where, "must not contain a NUL character");
    }
    return text;
}

// A path is a non-empty text of at most kMaxPathUnits with no C0 control character and no DEL;
// characters from 0x80 up pass.
std::u16string ReadPath(const json& value, const std::string& where) {
    std::u16string path = ReadText(value, where, kMaxPathUnits, false);
    for (const char16_t c : path) {
        if (c < 0x20 || c == 0x7F) {
            Fail(where, "must not contain control characters (tab, line break, ...)");
        }
    }
    return path;
}

// An absent key and an explicit null both give nullopt; a text that is present may be empty.
std::optional<std::u16string> ReadOptionalText(const json& object, const char* key,
                                               const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return ReadText(*it, where + "." + key, kMaxTextUnits, true);
}

// Only a string of exactly 32 characters that HexDecode accepts passes; the decoded bytes are
// copied into the front of a zero-initialised Uuid.
Uuid ReadUuid(const json& value, const std::string& where) {
    if (!value.is_string()) {
        Fail(where, "expected 32 hex digits as a text");
    }
    const auto text = value.get<std::string>();
    std::vector<uint8_t> bytes;
    if (text.size() != 32 || !HexDecode(text, bytes)) {
        Fail(where, "expected 32 hex digits, got " + Quoted(text));
    }
    Uuid uuid{};
    std::copy(bytes.begin(), bytes.end(), uuid.begin());
    return uuid;
}

// Takes either the name "hub" or "device", mapped to the ABI constants, or any integer in int32
// range, which is passed through unchanged as the type.
int32_t ReadType(const json& value, const std::string& where) {
    if (value.is_string()) {
        const auto name = value.get<std::string>();
        if (name == "hub") {
            return hubabi::kDeviceTypeHub;
        }
        if (name == "device") {
            return hubabi::kDeviceTypeDevice;
        }
        Fail(where, "expected \"hub\", \"device\" or a number, got " + Quoted(name));
    }
    return static_cast<int32_t>(ReadInteger(value, where, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()));
}

// Names match exactly, with case counting. A string missing from the table gets a message listing
// the accepted names; any non-string, null included, gets the generic message.
Fault ReadFault(const json& value, const std::string& where) {
    static const std::pair<const char*, Fault> kFaults[] = {
        {"none", Fault::None},       {"open", Fault::Open}, {"program", Fault::Program},
        {"verify", Fault::Verify},   {"spi", Fault::Spi},   {"space", Fault::Space},
        {"otp-full", Fault::OtpFull}};
    if (value.is_string()) {
        const auto name = value.get<std::string>();
        for (const auto& [text, fault] : kFaults) {
            if (name == text) {
                return fault;
            }
        }
        Fail(where, "unknown fault " + Quoted(name) +
                        " (none, open, program, verify, spi, space, otp-full)");
    }
    Fail(where, "expected a fault name");
}

// Each entry only sets its flag, so repeats are harmless and an empty list leaves the defaults. A
// non-string entry is read as an empty name and fails with its own index, e.g. libraryFaults[2].
LibraryFaults ReadLibraryFaults(const json& value, const std::string& where) {
    if (!value.is_array()) {
        Fail(where, "expected a list of library fault names");
    }
    LibraryFaults faults;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string item = where + "[" + std::to_string(i) + "]";
        const std::string name = value[i].is_string() ? value[i].get<std::string>() : "";
        if (name == "repeat-report") {
            faults.repeatReport = true;
        } else if (name == "no-run-end") {
            faults.noRunEnd = true;
        } else {
            Fail(item, "expected \"repeat-report\" or \"no-run-end\"");
        }
    }
    return faults;
}

// Reads one device. withController is true only for timeline arrivals, whose "controller" field is
// allowed here but read by ReadTimelineEntry. Left-out fields keep DeviceSpec's own defaults,
// except description, which is chosen by type, and the four numeric settings, which come from
// defaults.
DeviceSpec ReadDevice(const json& value, const std::string& where, const DeviceDefaults& defaults,
                      bool withController) {
    if (withController) {
        RequireObject(value, where,
                      {"controller", "position", "parent", "port", "type", "instanceId",
                       "description", "path", "uuid", "storageMode", "fault", "programmingMs",
                       "otpWrites", "otpSize", "spiSize"});
    } else {
        RequireObject(value, where,
                      {"position", "parent", "port", "type", "instanceId", "description", "path",
                       "uuid", "storageMode", "fault", "programmingMs", "otpWrites", "otpSize",
                       "spiSize"});
    }
    DeviceSpec device;
    // Fails with the device's own location when a mandatory key is absent; a present key is then
    // checked by whichever reader it is passed to.
    const auto required = [&](const char* key) -> const json& {
        const auto it = value.find(key);
        if (it == value.end()) {
            Fail(where, std::string("missing field \"") + key + "\"");
        }
        return *it;
    };
    // Position is only range-checked here; uniqueness and the rule that the parent's position is
    // smaller are checked in ValidateBench.
    device.position = static_cast<int32_t>(
        ReadInteger(required("position"), where + ".position", 1, kMaxPosition));
    if (const auto it = value.find("parent"); it != value.end()) {
        // 0 is allowed here; BenchModel::AddDevice requires no device at parent position 0.
        device.parent = static_cast<int32_t>(ReadInteger(*it, where + ".parent", 0, kMaxPosition));
    }
    if (const auto it = value.find("port"); it != value.end()) {
        device.port = static_cast<int32_t>(ReadInteger(*it, where + ".port", 1, kMaxPort));
    }
    // Type must be read before description and uuid, because both the default description and the
    // uuid requirement depend on IsHub.
    device.type = ReadType(required("type"), where + ".type");
    device.instanceId = ReadOptionalText(value, "instanceId", where);
    if (const auto it = value.find("description"); it != value.end()) {
        device.description = ReadText(*it, where + ".description", kMaxTextUnits, true);
    } else {
        device.description = device.IsHub() ? u"Generic USB Hub" : u"USB Composite Device";
    }
    device.path = ReadPath(required("path"), where + ".path");
    if (const auto it = value.find("uuid"); it != value.end()) {
        device.uuid = ReadUuid(*it, where + ".uuid");
    } else if (device.IsHub()) {
        Fail(where, "missing field \"uuid\" (every hub needs one: its memories are kept by it)");
    }
    if (const auto it = value.find("storageMode"); it != value.end()) {
        // Accepted inclusively between the two ABI constants; anything outside that range fails.
        device.storageMode = static_cast<int32_t>(ReadInteger(
            *it, where + ".storageMode", hubabi::kStorageSpiPartialCfg, hubabi::kStorageNone));
    }
    if (const auto it = value.find("fault"); it != value.end()) {
        device.fault = ReadFault(*it, where + ".fault");
    }
    // Each numeric setting falls back to the bench-wide value. otpWrites is capped at the int32
    // maximum even though the value is stored as uint32.
    device.programmingMs = ReadOptionalU32(value, "programmingMs", where, defaults.programmingMs, 0,
                                           kMaxProgrammingMs);
    device.otpWrites = ReadOptionalU32(value, "otpWrites", where, defaults.otpWrites, 0,
                                       std::numeric_limits<int32_t>::max());
    device.otpSize = ReadOptionalU32(value, "otpSize", where, defaults.otpSize, 0, kMaxMemorySize);
    device.spiSize = ReadOptionalU32(value, "spiSize", where, defaults.spiSize, 0, kMaxMemorySize);
    return device;
}

// Devices are read in file order with withController false, so a "controller" key inside a device
// is an unknown field here. When devices is absent the controller is left with no devices.
ControllerSpec ReadController(const json& value, const std::string& where,
                              const DeviceDefaults& defaults) {
    RequireObject(value, where, {"description", "path", "instanceId", "devices"});
    ControllerSpec controller;
    if (const auto it = value.find("description"); it != value.end()) {
        controller.description = ReadText(*it, where + ".description", kMaxTextUnits, true);
    } else {
        controller.description = u"USB Host Controller";
    }
    const auto path = value.find("path");
    if (path == value.end()) {
        Fail(where, "missing field \"path\"");
    }
    controller.path = ReadPath(*path, where + ".path");
    controller.instanceId = ReadOptionalText(value, "instanceId", where);
    if (const auto it = value.find("devices"); it != value.end()) {
        if (!it->is_array()) {
            Fail(where + ".devices", "expected a list");
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            controller.devices.push_back(ReadDevice(
                (*it)[i], where + ".devices[" + std::to_string(i) + "]", defaults, false));
        }
    }
    return controller;
}

// entry.where keeps the index the entry has in the file, so validator messages still point to the
// right place after ReadBench sorts the timeline.
TimelineEntry ReadTimelineEntry(const json& value, const std::string& where,
                                const DeviceDefaults& defaults) {
    RequireObject(value, where, {"atMs", "remove", "arrive", "eventDelayMs"});
    TimelineEntry entry;
    entry.where = where;
    const auto at = value.find("atMs");
    if (at == value.end()) {
        Fail(where, "missing field \"atMs\"");
    }
    entry.atMs = static_cast<uint32_t>(ReadInteger(*at, where + ".atMs", 0, kMaxTimelineMs));
    if (const auto delay = value.find("eventDelayMs"); delay != value.end()) {
        entry.eventDelayMs =
            static_cast<uint32_t>(ReadInteger(*delay, where + ".eventDelayMs", 0, kMaxTimelineMs));
    }
    const auto remove = value.find("remove");
    const auto arrive = value.find("arrive");
    // Exactly one must be present. Both present compares false == false, both absent compares true
    // == true, and either case fails.
    if ((remove == value.end()) == (arrive == value.end())) {
        Fail(where, "needs exactly one of \"remove\" and \"arrive\"");
    }
    if (remove != value.end()) {
        entry.kind = TimelineEntry::Kind::Remove;
        entry.removePath = ReadPath(*remove, where + ".remove");
        return entry;
    }
    entry.kind = TimelineEntry::Kind::Arrive;
    const std::string deviceWhere = where + ".arrive";
    entry.device = ReadDevice(*arrive, deviceWhere, defaults, true);
    // Checked after ReadDevice, so errors in the device itself are reported first. The index may
    // run up to kMaxControllers - 1; ValidateBench checks that the controller it names exists.
    const auto controller = arrive->find("controller");
    if (controller == arrive->end()) {
        Fail(deviceWhere, "missing field \"controller\"");
    }
    entry.controller = static_cast<int32_t>(ReadInteger(*controller, deviceWhere + ".controller", 0,
                                                        static_cast<int64_t>(kMaxControllers) - 1));
    return entry;
}

// The top-level defaults are read first because both controllers and timeline pass them into
// ReadDevice.
BenchDescription ReadBench(const json& root) {
    RequireObject(root, "bench",
                  {"programmingMs", "otpWrites", "otpSize", "spiSize", "controllers", "timeline",
                   "libraryFaults"});
    DeviceDefaults defaults;
    defaults.programmingMs = ReadOptionalU32(root, "programmingMs", "bench", kDefaultProgrammingMs,
                                             0, kMaxProgrammingMs);
    defaults.otpWrites = ReadOptionalU32(root, "otpWrites", "bench", kDefaultOtpWrites, 0,
                                         std::numeric_limits<int32_t>::max());
    defaults.otpSize =
        ReadOptionalU32(root, "otpSize", "bench", kDefaultOtpSize, 0, kMaxMemorySize);
    defaults.spiSize =
        ReadOptionalU32(root, "spiSize", "bench", kDefaultSpiSize, 0, kMaxMemorySize);

    BenchDescription bench;
    if (const auto faults = root.find("libraryFaults"); faults != root.end()) {
        bench.libraryFaults = ReadLibraryFaults(*faults, "libraryFaults");
    }
    const auto controllers = root.find("controllers");
    if (controllers == root.end()) {
        Fail("bench", "missing field \"controllers\"");
    }
    if (!controllers->is_array()) {
        Fail("controllers", "expected a list");
    }
    // The count is checked before any controller is read, so an oversized list fails without its
    // items being parsed; the timeline limit below works the same way.
    if (controllers->size() > kMaxControllers) {
        Fail("controllers", "more than " + std::to_string(kMaxControllers) + " controllers");
    }
    for (std::size_t i = 0; i < controllers->size(); ++i) {
        bench.controllers.push_back(
            ReadController((*controllers)[i], "controllers[" + std::to_string(i) + "]", defaults));
    }
    if (const auto timeline = root.find("timeline"); timeline != root.end()) {
        if (!timeline->is_array()) {
            Fail("timeline", "expected a list");
        }
        if (timeline->size() > kMaxTimelineEntries) {
            Fail("timeline", "more than " + std::to_string(kMaxTimelineEntries) + " entries");
        }
        for (std::size_t i = 0; i < timeline->size(); ++i) {
            bench.timeline.push_back(
                ReadTimelineEntry((*timeline)[i], "timeline[" + std::to_string(i) + "]", defaults));
        }
        // stable_sort keeps file order among entries with the same atMs, so a remove listed before
        // an arrive at 100 ms is replayed first by ValidateBench.
        std::stable_sort(
            bench.timeline.begin(), bench.timeline.end(),
            [](const TimelineEntry& a, const TimelineEntry& b) { return a.atMs < b.atMs; });
    }
    return bench;
}

} // namespace

// Parses with exceptions on and comments allowed (the last parse argument), then reads and
// validates. bench is filled only when every check passes; otherwise error holds a single message.
BenchReadResult ParseBenchText(std::string_view text) {
    BenchReadResult result;
    json root;
    try {
        root = json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const json::exception& e) {
        // nlohmann's text starts with "[json.exception.parse_error.101] "; keep what follows.
        std::string what = e.what();
        if (const auto close = what.find("] "); close != std::string::npos) {
            what.erase(0, close + 2);
        }
        result.error = "not valid JSON: " + what;
        return result;
    }
    try {
        BenchDescription bench = ReadBench(root);
        result.error = ValidateBench(bench);
        if (result.error.empty()) {
            result.bench = std::move(bench);
        }
    } catch (const BenchError& e) {
        result.error = e.what();
    } catch (const json::exception& e) {
        result.error = std::string("unexpected value: ") + e.what();
    }
    return result;
}

BenchReadResult ReadBenchFile(const std::string& path) {
    BenchReadResult result;
    std::error_code ec;
    // ec is not examined: when the check cannot be made, is_directory returns false and the path
    // goes on to the open below.
    if (std::filesystem::is_directory(path, ec)) {
        result.error = "bench file " + Quoted(path) + ": is a folder, not a file";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "bench file " + Quoted(path) + ": cannot open it: " + std::strerror(errno);
        return result;
    }
    std::string text;
    char buffer[65536];
    // read returns false on the last, short chunk, but gcount() still keeps that chunk in the
    // loop; the next pass reads 0 bytes and ends it. Checking the size after each append stops
    // reading a huge file early.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxBenchFileBytes) {
            result.error = "bench file " + Quoted(path) + ": larger than " +
                           std::to_string(kMaxBenchFileBytes) + " bytes";
            return result;
        }
    }
    // bad() tells a real read error apart from the end-of-file and fail bits that the loop always
    // ends with.
    if (in.bad()) {
        result.error = "bench file " + Quoted(path) + ": cannot read it";
        return result;
    }
    // Every parse or validation message gets the file name in front, e.g. bench file "a.json":
    // controllers: expected a list.
    result = ParseBenchText(text);
    if (!result.error.empty()) {
        result.error = "bench file " + Quoted(path) + ": " + result.error;
    }
    return result;
}

} // namespace simhub
