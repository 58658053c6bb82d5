/*
 * CDeviceData ties one device on the bus, known to the hub library by its controller and device
 * numbers, to a node in the shared CTCFData store, found by the device's internal port name. The
 * constructor looks up the node and the device name. ValidateAndSetDeviceData or
 * ValidateAndModifyDeviceData then creates a missing node, or takes the topology state and label
 * from an existing one and pushes the node's storage, validation and programming settings to new
 * hubs. The other methods forward to the library entry points through Hub(), read node files for
 * configuration blocks and firmware images, derive text from the hub UUID and keep the serial
 * scheme in the node. The serial methods index the store with nodeIndex_ directly, so they expect
 * the record to have a node; the other methods check for an index of 0 or more.
 */
#include "hub/device_data.h"

#include "hub/device_naming.h"
#include "hub/hub_library.h"
#include "hub/library_object.h"
#include "hub/regular_file_reader.h"
#include "hub/utf16_text.h"
#include "log/logger.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"

#include <vector>

namespace {

// Every record shares the one CTCFData instance, so a nodeIndex_ is an index into that store.
CTCFData& Store() {
    return CTCFData::Instance();
}

// The library's entry points for the records; the fallbacks stand in for missing ones.
const HubEntryPoints& Hub() {
    return hublibrary::Entries();
}

// An empty array gives a null pointer, so library calls get null with size 0 rather than a pointer
// to no data.
const uint8_t* Bytes(const QByteArray& data) {
    return data.isEmpty() ? nullptr : reinterpret_cast<const uint8_t*>(data.constData());
}

} // namespace

// nodeIndex_ is negative when the store has no node for the internal port name, and other methods
// test for that. portName_ starts as the library's name, and for a hub GetDeviceName also records
// the detected part type.
CDeviceData::CDeviceData(int controller, int device, const QString& internalPortName)
    : internalPortName_(internalPortName), controller_(controller), device_(device) {
    CLogger log("CDeviceData::CDeviceData");
    nodeIndex_ = Store().GetTcfItem(internalPortName_);
    portName_ = GetDeviceName();
    topologyState_ = kTopologyNew;
}

CDeviceData::~CDeviceData() = default;

// The new node has an empty label, and its part type is the value stored by the most recent
// GetDeviceName call.
void CDeviceData::CreateNode() {
    nodeIndex_ = Store().SetTcfItem(internalPortName_, QString());
    Store().SetPartType(nodeIndex_, hublibrary::LastDetectedPartType());
}

// The state changes only when the node's hub flag agrees with the reported device type: memory
// type kMemoryNone gives kTopologyNoOperation, any other type gives kTopologyWithOperation. On a
// mismatch topologyState_ keeps its value.
void CDeviceData::TopologyStateFromNode(int deviceType) {
    if (Store().IsItemHub(nodeIndex_) == (deviceType == hubabi::kDeviceTypeHub)) {
        topologyState_ = Store().GetMemoryType(nodeIndex_) == kMemoryNone ? kTopologyNoOperation
                                                                          : kTopologyWithOperation;
    }
}

// An empty node label keeps the name the library gave.
void CDeviceData::LabelFromNode() {
    const QString label = Store().GetUILabel(nodeIndex_);
    if (!label.isEmpty()) {
        portName_ = label;
    }
}

// The storage mode is always sent first. When requireStorageModeAccepted is true, a non-zero
// result stops before the validation method and the programming flag are sent; otherwise all three
// are sent.
void CDeviceData::PushNodeSettings(bool requireStorageModeAccepted) {
    const int result = SetStorageMode(Store().GetMemoryType(nodeIndex_));
    if (requireStorageModeAccepted && result != 0) {
        return;
    }
    SetValidationMethod(Store().GetVerifyOption(nodeIndex_) ? hubabi::kValidateVerify
                                                            : hubabi::kValidateNone);
    SetProgrammingRequired(Store().GetProgramRequiredOption(nodeIndex_));
}

// A freshly created node returns at once, without state or label. For an existing node, settings
// are pushed only when the device is a hub, the node is marked as a hub and the library reports
// the device as new (IsNewDevice returns 1), and only if the storage mode is accepted.
void CDeviceData::ValidateAndSetDeviceData(int deviceType) {
    CLogger log("CDeviceData::ValidateAndSetDeviceData");
    matchedDeviceType_ = deviceType;
    if (nodeIndex_ < 0) {
        CreateNode();
        return;
    }
    TopologyStateFromNode(deviceType);
    LabelFromNode();
    if (deviceType == hubabi::kDeviceTypeHub && Store().IsItemHub(nodeIndex_) &&
        Hub().IsNewDevice(controller_, device_) == 1) {
        log.Log(CLogger::kLevelMessage,
                "DEBUG : NEW DEVICE mCtrl = %u, nID = %u, Topology = %s, mIndex = %d, stMode = %d",
                static_cast<unsigned>(controller_), static_cast<unsigned>(device_),
                qUtf8Printable(internalPortName_), nodeIndex_, Store().GetMemoryType(nodeIndex_));
        PushNodeSettings(true);
    }
}

// This differs from ValidateAndSetDeviceData: the label is applied after a node is created too,
// the node's hub flag is not required, and all settings are pushed even if the storage mode is
// refused.
void CDeviceData::ValidateAndModifyDeviceData(int deviceType) {
    CLogger log("CDeviceData::ValidateAndModifyDeviceData");
    matchedDeviceType_ = deviceType;
    if (nodeIndex_ < 0) {
        CreateNode();
    } else {
        TopologyStateFromNode(deviceType);
    }
    LabelFromNode();
    if (deviceType == hubabi::kDeviceTypeHub && Hub().IsNewDevice(controller_, device_) == 1) {
        PushNodeSettings(false);
    }
}

int CDeviceData::GetStorageMode() {
    CLogger log("CDeviceData::GetStorageMode");
    log.Log(CLogger::kLevelMessage, "DEBUG : GETSTORAGEMODE mCtrl = %u, nDev = %u",
            static_cast<unsigned>(controller_), static_cast<unsigned>(device_));
    return Hub().GetStorageMode(controller_, device_);
}

int CDeviceData::SetStorageMode(int mode) {
    CLogger log("CDeviceData::SetStorageMode");
    return Hub().SetStorageMode(controller_, device_, mode);
}

void CDeviceData::SetValidationMethod(int method) {
    CLogger log("CDeviceData::SetValidationMethod");
    Hub().SetValidationMethod(controller_, device_, method);
}

// Returns 0 without touching the library for a non-hub. With no configuration file name, the data
// stays empty. With a serial and a parser, the parser's block replaces the file bytes. The result
// is kFileUnreadable, kParserFailed or the library's own result.
int CDeviceData::SetConfigBlock(CreateParserFn createParser, const QString& serial) {
    CLogger log("CDeviceData::SetConfigBlock");
    if (GetDeviceType() != hubabi::kDeviceTypeHub) { // also without a library
        return 0;
    }
    const QString fileName = TrimSpaces(GetConfigFile());
    log.Log(CLogger::kLevelMessage, "Serial at config entry is %s", qUtf8Printable(serial));

    QByteArray data;
    if (!fileName.isEmpty() && !ReadNodeFile(fileName, data)) {
        log.Log(CLogger::kLevelMessage, "Cannot read configuration file %s",
                qUtf8Printable(fileProblem_));
        return kFileUnreadable;
    }

    if (!serial.isEmpty() && createParser != nullptr) {
        log.Log(CLogger::kLevelMessage, "Serial after block conversion is %s",
                qUtf8Printable(serial));
        // The parser takes a writable copy of the serial text.
        std::vector<char16_t> serialUnits(Utf16(serial), Utf16(serial) + serial.size() + 1);
        const auto serialLength = static_cast<int32_t>(serial.size());
        const auto size = static_cast<uint32_t>(data.size());
        const OwnedParser parser(
            createParser(Bytes(data), size, serialUnits.data(), serialLength, 0));
        if (parser == nullptr) {
            return kParserFailed;
        }
        parser->BuildBlock(Bytes(data), size, serialUnits.data(), serialLength);
        const uint32_t blockSize = parser->GetBlockSize();
        // The block is zero-filled to the reported size. A copied count that is negative or larger
        // than the buffer counts as failure. Otherwise the block is cut to the copied count: with
        // a size of 512 and 480 copied, 480 bytes are sent.
        QByteArray block(static_cast<qsizetype>(blockSize), '\0');
        const int32_t copied =
            parser->CopyBlock(blockSize, reinterpret_cast<uint8_t*>(block.data()));
        if (copied < 0 || static_cast<uint32_t>(copied) > blockSize) {
            log.Log(CLogger::kLevelMessage, "The parser built no block (%d)", copied);
            return kParserFailed;
        }
        block.truncate(copied);
        data = block;
    }

    log.Log(CLogger::kLevelMessage, "CFG BLOCK SET at ct - %u,  dev - %u",
            static_cast<unsigned>(controller_), static_cast<unsigned>(device_));
    return Hub().SetConfigurationBlock(controller_, device_, Bytes(data),
                                       static_cast<uint32_t>(data.size()));
}

// Unlike SetConfigBlock, a non-hub yields kNoHubForImage here. An empty file name sends a null
// pointer with size 0.
int CDeviceData::SetSPIFwImage() {
    CLogger log("CDeviceData::SetSPIFwImage");
    if (GetDeviceType() != hubabi::kDeviceTypeHub) { // also without a library
        return kNoHubForImage;
    }
    const QString fileName = TrimSpaces(GetConfigFile());
    QByteArray data;
    if (!fileName.isEmpty()) {
        if (!ReadNodeFile(fileName, data)) {
            log.Log(CLogger::kLevelMessage, "Cannot read firmware image %s",
                    qUtf8Printable(fileProblem_));
            return kFileUnreadable;
        }
        log.Log(CLogger::kLevelMessage, "FwImageSize is %d", static_cast<int>(data.size()));
    }
    return Hub().SetFirmwarImage(controller_, device_, Bytes(data),
                                 static_cast<uint32_t>(data.size()));
}

// Reads at most kMaxFileSize bytes. On failure the data is emptied and fileProblem_ holds the name
// and the error text that the callers log; on success fileProblem_ is cleared.
bool CDeviceData::ReadNodeFile(const QString& fileName, QByteArray& data) {
    Expected<QByteArray> read = ReadRegularFile(fileName, kMaxFileSize);
    if (read) {
        data = std::move(*read);
        fileProblem_.clear();
        return true;
    }
    data.clear();
    // A NUL would end the line wherever the text goes as C text: shown as \0 instead.
    QString shown = fileName;
    shown.replace(QChar(u'\0'), QStringLiteral("\\0"));
    fileProblem_ = shown + QStringLiteral(": ") + read.Error().text;
    return false;
}

int CDeviceData::GetHubStatus() {
    CLogger log("CDeviceData::GetHubStatus");
    return Hub().GetHubStatus(controller_, device_);
}

// Always sends 0 to the library and leaves the node as it is, unlike SetProgrammingRequired.
void CDeviceData::SetProgramRequired() {
    CLogger log("CDeviceData::SetProgramRequired");
    Hub().SetProgrammingRequired(controller_, device_, 0);
}

void CDeviceData::SetProgrammingRequired(bool required) {
    CLogger log("CDeviceData::SetProgrammingRequired");
    Hub().SetProgrammingRequired(controller_, device_, required ? 1 : 0);
    if (nodeIndex_ >= 0) {
        Store().SetProgramRequiredOption(nodeIndex_, required);
    }
}

QString CDeviceData::GetConfigFile() {
    CLogger log("CDeviceData::GetConfigFile");
    return nodeIndex_ >= 0 ? Store().GetConfigFile(nodeIndex_) : QString();
}

// Asks the library on every call and gives kDeviceTypeUnknown when it returns no node.
int CDeviceData::GetDeviceType() {
    CLogger log("CDeviceData::GetDeviceType");
    const OwnedDeviceNode node = hublibrary::FetchDevice(controller_, device_);
    return node != nullptr ? node->GetType() : hubabi::kDeviceTypeUnknown;
}

// Non-hubs return the library's description. For hubs the part type is reset to kPartNotRecognized
// before IdentifyHub runs, so a failed identification cannot leave an earlier hub's part type
// behind.
QString CDeviceData::GetDeviceName() {
    CLogger log("CDeviceData::GetDeviceName");
    const OwnedDeviceNode node = hublibrary::FetchDevice(controller_, device_);
    if (node == nullptr) {
        return QString();
    }
    if (node->GetType() != hubabi::kDeviceTypeHub) {
        return FromUtf16(node->GetDescription());
    }
    hublibrary::SetLastDetectedPartType(kPartNotRecognized);
    const HubIdentity identity = IdentifyHub(FromUtf16(node->GetInstanceId()));
    hublibrary::SetLastDetectedPartType(identity.partType);
    return identity.name;
}

QString CDeviceData::GetDeviceInstanceID() {
    CLogger log("CDeviceData::GetDeviceInstanceID");
    const OwnedDeviceNode node = hublibrary::FetchDevice(controller_, device_);
    return node != nullptr ? FromUtf16(node->GetInstanceId()) : QString();
}

// Empty for a non-hub or when the library returns a negative result.
std::optional<std::array<uint8_t, 16>> CDeviceData::ReadUuid() {
    if (GetDeviceType() != hubabi::kDeviceTypeHub) { // also without a library
        return std::nullopt;
    }
    std::array<uint8_t, 16> uuid{};
    if (Hub().GetUUID(controller_, device_, uuid.data(), static_cast<uint32_t>(uuid.size())) < 0) {
        return std::nullopt;
    }
    return uuid;
}

// Uses UUID bytes 11 to 15, two lowercase hex digits each, giving 10 characters: 0A 1B 2C 3D 4E
// gives "0a1b2c3d4e".
QString CDeviceData::GetSerialFromUUID() {
    CLogger log("CDeviceData::GetSerialFromUUID");
    const std::optional<std::array<uint8_t, 16>> uuid = ReadUuid();
    if (!uuid) {
        return QString();
    }
    QString serial;
    for (std::size_t i = 11; i < uuid->size(); ++i) {
        serial += QStringLiteral("%1").arg((*uuid)[i], 2, 16, QLatin1Char('0'));
    }
    return serial;
}

// All 16 bytes become 32 uppercase hex digits with no separators.
QString CDeviceData::GetUUIDText() {
    CLogger log("CDeviceData::GetUUIDText");
    const std::optional<std::array<uint8_t, 16>> uuid = ReadUuid();
    if (!uuid) {
        return QString();
    }
    const QByteArray bytes(reinterpret_cast<const char*>(uuid->data()),
                           static_cast<qsizetype>(uuid->size()));
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

// Any non-zero answer from the library counts as removable.
bool CDeviceData::IsSafeToRemove() {
    CLogger log("CDeviceData::IsSafeToRemove");
    return Hub().CanDeviceBeRemoved(controller_, device_) != 0;
}

void CDeviceData::StoreTopologyLabel() {
    if (nodeIndex_ >= 0) {
        Store().SetUILabel(nodeIndex_, portName_);
    }
}

QString CDeviceData::GetNodeConfigFile() const {
    return nodeIndex_ >= 0 ? Store().GetConfigFile(nodeIndex_) : QString();
}

void CDeviceData::SetNodeConfigFile(const QString& file) {
    if (nodeIndex_ >= 0) {
        Store().SetConfigFile(nodeIndex_, file);
    }
}

// The hex flag is taken from the node's serial type, so these parameters never change it. The
// method always returns 0.
int CDeviceData::SetSerialScheme(const QString& alpha, const QString& start, const QString& max,
                                 int increment, const QString& current) {
    Store().SetSerialParams(nodeIndex_, alpha, start, max, increment, current,
                            Store().GetSerialType(nodeIndex_) == kSerialSchemeHex);
    return 0;
}

int CDeviceData::ValidateSerial() const {
    const TcfItem& node = Store().Item(nodeIndex_);
    return ValidateSerialParams(node.serialAlpha, node.serialStart, node.serialMax,
                                node.serialCurrent, node.serialIncrement,
                                node.serialType == kSerialSchemeHex);
}

// If serialCurrent equals kSerialDone, the scheme is used up and serial is left as it was.
// Otherwise the prefix is joined to the current value: "SN" and "0042" give "SN0042".
int CDeviceData::GetSerialString(QString& serial) const {
    const TcfItem& node = Store().Item(nodeIndex_);
    if (node.serialCurrent == QLatin1String(kSerialDone)) {
        return SERIAL_MAX_REACHED;
    }
    serial = node.serialAlpha + node.serialCurrent;
    return SERIAL_OK;
}

// Writes the new current value straight into the store's node, so the next GetSerialString sees
// it; the return value is AdvanceSerialValue's code.
int CDeviceData::AdvanceSerial() {
    TcfItem& node = Store().Item(nodeIndex_);
    const SerialAdvanceResult advanced =
        AdvanceSerialValue(node.serialCurrent, node.serialMax, node.serialIncrement,
                           node.serialType == kSerialSchemeHex);
    node.serialCurrent = advanced.current;
    return advanced.result;
}

Expected<void> CDeviceData::SetLibraryHandle() {
    CLogger log("CDeviceData::SetLibraryHandle");
    return hublibrary::TakeHandle();
}

void CDeviceData::FreeLibraryHandle() {
    CLogger log("CDeviceData::FreeLibraryHandle");
    hublibrary::DropHandle();
}
