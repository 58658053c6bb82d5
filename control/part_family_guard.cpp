// CSheet: a position's settings go only onto a device of the part family its node names.
#include "app/sheet.h"
#include "hub/device_data.h"
#include "hub/part_family_check.h"
#include "log/logger.h"
#include "pages/board_view_model.h"
#include "topology/tcf_data.h"

namespace {

constexpr const char* kOtherFamily =
    "%1 : %2 (%3) is not a part of the %4 family; nothing was written to it";
constexpr const char* kNoKnownFamily =
    "%1 : %2 (%3) is set up for the part family \"%4\"; nothing was written to it";

} // namespace

bool CSheet::PartFamilyAllows(CDeviceData& record) {
    const int node = record.GetTCFIndex();
    const int partType = node >= 0 ? CTCFData::Instance().GetPartType(node) : kPartNotRecognized;
    const QString instanceId = record.GetDeviceInstanceID();
    const PartFamilyCheck check = CheckPartFamily(instanceId, partType);
    if (check.allowed) {
        return true;
    }
    CLogger log("CSheet::PartFamilyAllows");
    const QString port = record.GetInternalPortName();
    const QString text =
        QString::fromLatin1(check.knownFamily ? kOtherFamily : kNoKnownFamily)
            .arg(port, check.device,
                 instanceId.isEmpty() ? QStringLiteral("no instance ID") : instanceId,
                 check.family);
    TraceStatus(log, kProgrammerPage, text);
    // Whatever the library still holds for this position stays off the device.
    record.SetProgramRequired();
    record.SetValidationMethod(hubabi::kValidateNone);
    boards_->OnRefused(port, text);
    return false;
}
