// CDeviceData: the record of one USB position (a controller or a device behind it). It ties
// the position to its topology node and wraps every per-device call into the hub library.
#pragma once

#include "base/expected.h"
#include "hub/hub_abi.h"
#include "hub/parser_abi.h"
#include "topology/tcf_item.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// A node's memory type is handed to the library as its storage mode, and the modes the library
// reports are compared with memory types: the two numberings are one.
constexpr bool SameNumber(MemoryType memory, hubabi::StorageMode mode) {
    return static_cast<int>(memory) == static_cast<int>(mode);
}
static_assert(SameNumber(kMemorySpiPartialCfg, hubabi::kStorageSpiPartialCfg));
static_assert(SameNumber(kMemorySpiCopyFromOtp, hubabi::kStorageSpiCopyFromOtp));
static_assert(SameNumber(kMemorySpi, hubabi::kStorageSpi));
static_assert(SameNumber(kMemoryOtp, hubabi::kStorageOtp));
static_assert(SameNumber(kMemoryNone, hubabi::kStorageNone));
static_assert(kMemoryTypeCount == hubabi::kStorageNone + 1);

// Topology states of a record.
enum TopologyState : int {
    kTopologyWithOperation = 1, // part of the topology, a memory type is chosen
    kTopologyNoOperation = 2,   // part of the topology, memory type "N/A"
    kTopologyNew = 3,           // new to the topology, not configured
};

class CDeviceData {
public:
    // Failure results of SetConfigBlock and SetSPIFwImage besides the library's own codes.
    static constexpr int kNoHubForImage = -6;        // no library or not a hub (image)
    static constexpr int kFileUnreadable = -100;     // the node's file cannot be read whole
    static constexpr int kParserFailed = -101;       // the parser built no block
    static constexpr qint64 kMaxFileSize = 64 << 20; // larger files are refused

    CDeviceData(int controller, int device, const QString& internalPortName);
    virtual ~CDeviceData();
    CDeviceData(const CDeviceData&) = delete;
    CDeviceData& operator=(const CDeviceData&) = delete;

    // Binding to the node and pushing its settings into the library.
    void ValidateAndSetDeviceData(int deviceType);    // execution page in front
    void ValidateAndModifyDeviceData(int deviceType); // configuration page in front

    // Library calls for this position.
    int GetStorageMode();
    [[nodiscard]] int SetStorageMode(int mode);
    void SetValidationMethod(int method);
    [[nodiscard]] int SetConfigBlock(CreateParserFn createParser, const QString& serial);
    [[nodiscard]] int SetSPIFwImage();
    // "<file>: <reason>" for the node's file that the last SetConfigBlock or SetSPIFwImage
    // could not read (kFileUnreadable).
    QString FileProblem() const { return fileProblem_; }
    int GetHubStatus();
    void SetProgramRequired();
    void SetProgrammingRequired(bool required);
    QString GetConfigFile();
    int GetDeviceType();
    QString GetDeviceName();
    QString GetDeviceInstanceID();
    QString GetSerialFromUUID();
    // The whole UUID as 32 upper-case hex digits; empty when it cannot be read.
    QString GetUUIDText();
    bool IsSafeToRemove();
    void StoreTopologyLabel();

    // Field accessors.
    QString GetInternalPortName() const { return internalPortName_; }
    QString GetPortName() const { return portName_; }
    void SetPortName(const QString& name) { portName_ = name; }
    int GetTCFIndex() const { return nodeIndex_; }
    int GetTopoLogy() const { return topologyState_; }
    void SetTopoLogy(int state) { topologyState_ = state; }
    int Controller() const { return controller_; }
    int Device() const { return device_; }
    // The device type the enumeration matched the record with (-1 before it was matched).
    int MatchedDeviceType() const { return matchedDeviceType_; }

    // The node's file.
    QString GetNodeConfigFile() const;
    void SetNodeConfigFile(const QString& file);

    // Serial scheme of the node.
    int SetSerialScheme(const QString& alpha, const QString& start, const QString& max,
                        int increment, const QString& current);
    [[nodiscard]] int ValidateSerial() const;
    [[nodiscard]] int GetSerialString(QString& serial) const;
    int AdvanceSerial();

    // The library handle shared by every record; the loader's words when it cannot be had.
    static Expected<void> SetLibraryHandle();
    static void FreeLibraryHandle();

private:
    // The 16 bytes of the hub's UUID; nothing when it is no hub or they cannot be read.
    std::optional<std::array<uint8_t, 16>> ReadUuid();
    void CreateNode();
    void TopologyStateFromNode(int deviceType);
    void LabelFromNode();
    void PushNodeSettings(bool requireStorageModeAccepted);
    [[nodiscard]] bool ReadNodeFile(const QString& fileName, QByteArray& data);

    QString portName_;
    int nodeIndex_ = -1;
    QString internalPortName_;
    int topologyState_ = kTopologyNew;
    int controller_ = 0;
    int device_ = 0;
    int matchedDeviceType_ = -1;
    QString fileProblem_;
};
