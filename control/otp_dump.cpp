// CSheet: the service dump of every hub's OTP memory ("/dumpotp").
#include "app/command_line.h"
#include "app/sheet.h"
#include "hub/device_data.h"
#include "hub/library_object.h"
#include "hub/utf16_text.h"
#include "log/logger.h"
#include "topology/text_limit.h"

namespace {

constexpr const char* kDumpStarting =
    "Starting OTP DUMP. Please Wait until \"Finished OTPDump\" message...";
constexpr const char* kDumpFailed = "%1: Controller %2, Device %3 : Dump OTP Failed";
constexpr const char* kDumpFinished = "Finished OTPDump";
constexpr const char* kDumpEntryMissing =
    "Failed GetProcAddress for DumpOTP in ConfigParser DLL from CDeviceData::SetConfigBlock";

} // namespace

void CSheet::DumpAllOTP() {
    CLogger log("CSheet::DumpAllOTP");
    window_.AppendStatus(kConfigPage, QString::fromLatin1(kDumpStarting));
    // A dump may show a box whose events enumerate again: the walk reads the table afresh.
    for (const auto& [c, d, record] : DeviceRecords(deviceTable)) {
        // A hub that left the library's tree since the enumeration cannot be dumped: it is
        // reported as failed, not passed over as if it were no hub.
        const int type = record.GetDeviceType();
        if (type != hubabi::kDeviceTypeHub &&
            (type != hubabi::kDeviceTypeUnknown ||
             record.MatchedDeviceType() != hubabi::kDeviceTypeHub)) {
            continue;
        }
        const QString port = record.GetInternalPortName();
        if (!DumpDeviceOTP(c, d)) {
            window_.AppendStatus(kConfigPage,
                                 QString::fromLatin1(kDumpFailed).arg(port).arg(c).arg(d));
        }
    }
    window_.AppendStatus(kConfigPage, QString::fromLatin1(kDumpFinished));
}

bool CSheet::DumpDeviceOTP(int controller, int device) {
    CLogger log("CSheet::DumpDeviceOTP");
    SheetLock lock(sheetLock);
    if (!commandline::OtpDumpFlag()) {
        return false;
    }
    if (otpDumpLibrary_ == nullptr) {
        Expected<std::unique_ptr<HubBinding>> library = HubBinding::Load();
        if (!library) {
            MessageBox(QString::fromLatin1(kParserNotLoaded));
            return false;
        }
        otpDumpLibrary_ = std::move(*library); // kept until the process ends
    }
    if (!otpDumpLibrary_->Provides(hubabi::Export::DumpOTP)) {
        MessageBox(QString::fromLatin1(kDumpEntryMissing));
        return false;
    }
    deviceTree = MainEntries().CreateDeviceTreeUI();
    if (deviceTree == nullptr) {
        return false;
    }
    const OwnedDeviceNode node = TakeDevice(*deviceTree, controller, device);
    CDeviceData* record = RecordAt(controller, device);
    if (node == nullptr || record == nullptr) {
        return false;
    }
    const QString path = FromUtf16(node->GetDevicePath()).left(kTextLimit);
    const QString name = record->GetDeviceName().left(kTextLimit);
    const QString port = record->GetInternalPortName().left(kTextLimit);
    otpDumpLibrary_->Entries().DumpOTP(Utf16(path), static_cast<int32_t>(path.size()), Utf16(name),
                                       Utf16(port));
    return true;
}
