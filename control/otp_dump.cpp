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
constexpr const char* kLibraryNotLoaded =
    "Failed Loading ConfigParser DLL in SetConfigBlock in CDeviceData";
constexpr const char* kDumpEntryMissing =
    "Failed GetProcAddress for DumpOTP in ConfigParser DLL from CDeviceData::SetConfigBlock";

} // namespace

void CSheet::DumpAllOTP() {
    CLogger log("CSheet::DumpAllOTP");
    window_.AppendStatus(kConfigPage, QString::fromLatin1(kDumpStarting));
    for (std::size_t c = 0; c < deviceTable.size(); ++c) {
        for (std::size_t d = 0; c < deviceTable.size() && d < deviceTable[c].size(); ++d) {
            CDeviceData* record = RecordAt(static_cast<int>(c), static_cast<int>(d));
            if (record == nullptr) {
                continue;
            }
            // A hub that left the library's tree since the enumeration cannot be dumped: it is
            // reported as failed, not passed over as if it were no hub.
            const int type = record->GetDeviceType();
            if (type != hubabi::kDeviceTypeHub &&
                (type != hubabi::kDeviceTypeUnknown ||
                 record->MatchedDeviceType() != hubabi::kDeviceTypeHub)) {
                continue;
            }
            const QString port = record->GetInternalPortName();
            if (!DumpDeviceOTP(static_cast<int>(c), static_cast<int>(d))) {
                window_.AppendStatus(kConfigPage,
                                     QString::fromLatin1(kDumpFailed).arg(port).arg(c).arg(d));
            }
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
        otpDumpLibrary_ = HubBinding::Load(); // kept until the process ends
        if (otpDumpLibrary_ == nullptr) {
            MessageBox(QString::fromLatin1(kLibraryNotLoaded));
            return false;
        }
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
