// CSheet: preparing the hubs and running the library's programmer manager. A hub is prepared
// in two steps: its reservation (the serial number and the record's row) is asked of the
// ledger, which answers while the event loop goes on; then, if the board at the position is
// still the one the number was drawn for, the block or image goes to the library.
#include "app/deferred_notices.h"
#include "app/sheet.h"
#include "hub/device_data.h"
#include "hub/hub_library.h"
#include "hub/library_loader.h"
#include "hub/library_object.h"
#include "hub/parser_abi.h"
#include "hub/utf16_text.h"
#include "ledger/record_csv.h"
#include "log/logger.h"
#include "pages/board_view_model.h"
#include "topology/durable_file.h"
#include "topology/serial_overlap.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"

#include <QDir>
#include <QTimer>

namespace {

// Shown when START finds the programmer manager already running. kCannotStart below is used both
// when the library only shows the tree and when the manager refuses to start.
constexpr const char* kCouldNotStart = "Programming could not be started";
constexpr const char* kStarted = "Started programming";
constexpr const char* kCannotStart = "Cannot start programming";
constexpr const char* kParserEntryMissing =
    "Failed GetProcAddress for CreateParser in ConfigParser DLL from CDeviceData::SetConfigBlock";
// Filled with the position and the text that SerialErrorText gives for the ledger's code. The
// kNotStored case uses kSerialNotSaved instead.
constexpr const char* kSerialError = "%1 : Error Serial Generation : %2";
constexpr const char* kCurrentSerial = "%1 : Current Serial Number : %2";
// kFirmwareError names the device's instance ID rather than its position. kBlockError is the short
// form used for START's message-box report; kBlockErrorSingle adds the library's error code for
// the status-box report of a single arrival.
constexpr const char* kFirmwareError = "%1 : ERROR Setting firmware image";
constexpr const char* kBlockError = "%1 : Error setting configuration block";
constexpr const char* kBlockErrorSingle =
    "%1 : Error setting configuration block : ERROR_CODE - %2";
// Appended by ReportUnreadFile only when the record's setter answered kFileUnreadable; %2 is the
// record's own description of the problem.
constexpr const char* kFileNotRead = "%1 : Cannot read %2";
// Used for two cases: a ledger answer of kNotStored, and a board whose device path is empty, where
// no attempt could be tied to it.
constexpr const char* kSerialNotSaved = "%1 : Serial number not handed out: %2";
constexpr const char* kDevicePrepared = "%1 : Device Prepared for operation";
constexpr const char* kErrorPreparingDevice = "%1 : Error Preparing Device";
constexpr const char* kBoardSwapped =
    "%1 : another board is at the position now; its serial number goes back";
// %1 is the ledger's text for why the record is paused. START is refused outright, while a single
// arrival queues in waitingForRecord_ instead.
constexpr const char* kRecordPausedAtStart =
    "The production record cannot be written (%1).\nProgramming waits until it can.";
constexpr const char* kSchemesOverlap =
    "The serial schemes of %1 and %2 overlap: the same number could go onto two boards.\n"
    "Give one of them another prefix or range before Programming";
// Reasons handed to the ledger when an attempt's number goes back, so the record says why the
// board got nothing.
constexpr const char* kPreparationFailed = "the preparation failed";
constexpr const char* kManagerRefused = "the programmer manager did not start";
constexpr const char* kSwapped = "another board is at the position now";

// What an attempt was to do, as the production record names it.
constexpr const char* kActionProgram = "program";
// AttemptOf picks one of these per attempt; image modes always get kActionImage whatever the node
// asks for.
constexpr const char* kActionVerify = "verify";
constexpr const char* kActionProgramVerify = "program+verify";
constexpr const char* kActionImage = "firmware image";
constexpr const char* kActionNone = "none";

// The two SPI modes take a firmware image instead of a configuration block, so they reserve no
// serial number: their BlockSerial stays empty.
bool IsImageMode(int mode) {
    return mode == kMemorySpiCopyFromOtp || mode == kMemorySpi;
}

// Where the serial number of a hub's configuration block comes from.
struct BlockSerial {
    // Points into CTCFData's item list, so it stays usable only as long as that list is not
    // rebuilt. At most one of schemeNode and own is set.
    const TcfItem* schemeNode = nullptr; // the node's counter scheme: the ledger takes a number
    QString own;                         // else a serial of the board's own (its UUID), if any
    bool announce = false; // "... : Current Serial Number : ..." once the number is known
};

// A node of -1 gives no announcement and no source. For example, a node with program-required set
// and serial type kSerialCopyUuid yields own = the UUID serial with no scheme; a scheme type
// yields schemeNode instead. A node without program-required, or with kSerialNone, yields neither.
BlockSerial BlockSerialOf(CDeviceData& record) {
    const int node = record.GetTCFIndex();
    CTCFData& store = CTCFData::Instance();
    const int serialType = node >= 0 ? store.GetSerialType(node) : kSerialNone;
    BlockSerial serial;
    // The announcement and both sources hinge on this. Without program-required or a serial type,
    // the block is set with whatever serial the ledger returns for an empty request.
    serial.announce =
        node >= 0 && store.GetProgramRequiredOption(node) && serialType != kSerialNone;
    if (serial.announce && serialType == kSerialCopyUuid) {
        serial.own = record.GetSerialFromUUID();
    } else if (serial.announce && HasSerialScheme(serialType)) {
        serial.schemeNode = &store.Item(node);
    }
    return serial;
}

// The schemes of the hubs that take numbers. In line mode positions with the same definition
// share one counter, so each definition counts once.
std::vector<SchemeRange> TopologySchemes(bool sharedCounters, std::vector<TcfItem>* nodes) {
    std::vector<SchemeRange> schemes;
    QSet<QString> keys;
    const CTCFData& store = CTCFData::Instance();
    // Every node is walked, not only the attached ones, so a clash between positions with no board
    // yet still refuses START.
    for (int i = 0; i < store.Count(); ++i) {
        const TcfItem& node = store.Item(i);
        if (!node.isHub || !node.programRequired || !HasSerialScheme(node.serialType)) {
            continue;
        }
        // nodes gets every qualifying position, even when its scheme is skipped below. With two
        // positions sharing one key in line mode, nodes holds 2 and schemes holds 1; outside line
        // mode both land in schemes.
        nodes->push_back(node);
        const QString key = SerialSchemeKey(node);
        if (sharedCounters && keys.contains(key)) {
            continue;
        }
        keys.insert(key);
        // Each entry carries the topology name, alphanumeric prefix, hex flag, start, maximum and
        // key, which is the data FindOverlappingSchemes compares.
        schemes.push_back({node.topology, node.serialAlpha, node.serialType == kSerialSchemeHex,
                           node.serialStart, node.serialMax, key});
    }
    return schemes;
}

} // namespace

bool CSheet::GetProgrammerStatus() {
    CLogger log("CSheet::GetProgrammerStatus");
    // The library answers with an integer; any nonzero value counts as running.
    return MainEntries().IsProgrammerManagerRunning() != 0;
}

bool CSheet::StartProgramming() {
    CLogger log("CSheet::StartProgramming");
    // Without this export the library cannot be asked about the manager, so START quietly does
    // nothing and returns false.
    if (!MainProvides(hubabi::Export::IsProgrammerManagerRunning)) {
        return false;
    }
    if (!libraryModule->Description().programsHubs) {
        // Nothing would be prepared or written: say why instead of failing hub by hub.
        AddStatus(QString::fromLatin1(kCannotStart) + QStringLiteral(": ") +
                  QString::fromLatin1(kShowsTreeOnly));
        return false;
    }
    if (MainEntries().IsProgrammerManagerRunning() != 0) {
        AddStatus(QString::fromLatin1(kCouldNotStart));
        return false;
    }
    // A second START while the ledger check or the hub preparations are still pending would queue
    // the hubs twice.
    if (starting_) {
        return false; // START's preparation goes on already
    }
    // Logs the text, shows it with an exclamation icon and returns false, so each refusal below is
    // a single return.
    const auto refuse = [&](const QString& text) {
        log.LogText(CLogger::kLevelMessage, text.toStdString());
        MessageBox(text, MessageIcon::Exclamation);
        return false;
    };
    OpenProductionRecord(); // the settings may have changed since
    // START is refused here, unlike PrepareProgramming, which parks the board until the record can
    // be written.
    if (!ledger_.MayPrepare()) {
        return refuse(QString::fromLatin1(kRecordPausedAtStart).arg(ledger_.State().recordPaused));
    }
    // Each position counting on its own (or each scheme of the line): two overlapping ranges
    // would put one number onto two boards.
    std::vector<TcfItem> schemeNodes;
    // In line mode positions with the same scheme key draw from one counter, so their identical
    // ranges are not reported as overlapping.
    const std::vector<SchemeRange> schemes = TopologySchemes(ledger_.LineMode(), &schemeNodes);
    if (const auto overlap = FindOverlappingSchemes(schemes)) {
        return refuse(QString::fromLatin1(kSchemesOverlap).arg(overlap->first, overlap->second));
    }
    // The run's tallies start from zero. The selected hubs are captured before any preparation can
    // change the records.
    lastRun_ = RunRecord{};
    lastRun_.selectedHubs = HubsSelectedForAnOperation();
    // Set before the ledger is asked: ContinueStart, StopProgramming and the preparation queue all
    // read it to learn whether START is still going on.
    starting_ = true;
    // The ledger answers later through ContinueStart. A true return only means START has begun,
    // not that anything has been programmed.
    ledger_.CheckBeforeStart(schemes, schemeNodes, currentTopologyFile,
                             [this](Expected<void> checked) { ContinueStart(checked); });
    return true;
}

void CSheet::ContinueStart(const Expected<void>& checked) {
    CLogger log("CSheet::ContinueStart");
    // STOP during the ledger check already cleared the flag and gave back anything START held, so
    // a late answer is dropped.
    if (!starting_) {
        return; // STOP came first
    }
    if (!checked) {
        log.LogText(CLogger::kLevelMessage, checked.Error().text.toStdString());
        // The box waits until the ledger has finished its pending work, so it appears after the
        // counters are redrawn.
        EndStartWithoutRun(checked.Error().text, [this, text = checked.Error().text] {
            MessageBox(text, MessageIcon::Exclamation);
        });
        return;
    }
    // The run is opened in the ledger only after the check passed, named after the current
    // execution option.
    ledger_.BeginRun(executeOnce_ ? QStringLiteral("once") : QStringLiteral("automated"),
                     currentTopologyFile);
    // Only attempts opened by this START may be returned by EndStartWithoutRun, so the list from
    // an earlier START is dropped.
    startAttempts_.clear();
    // The parser library must be there before anything is prepared.
    if (const Expected<void> parser = CheckParserLibrary(log); !parser) {
        EndStartWithoutRun(QString::fromLatin1(kPreparationFailed),
                           [this, text = parser.Error().text] { MessageBox(text); });
        return;
    }
    log.Log(CLogger::kLevelMessage, "Begin : Preparing Devices");
    startQueue_.clear();
    // The queue holds device paths, not records, because records can change while a reservation is
    // pending; each path is looked up again when its turn comes. Only records typed exactly as
    // hubs are queued.
    for (const auto& [controller, position, record] : DeviceRecords(deviceTable)) {
        if (record.GetDeviceType() == hubabi::kDeviceTypeHub) {
            startQueue_.push_back(DevicePathOf(record));
        }
    }
    PrepareNextForStart();
}

// At most one hub is begun per call. The loop returns as soon as one asks the ledger for a
// reservation, and ReservationReady resumes it through PreparationEnded. Once the queue empties,
// the manager is started.
void CSheet::PrepareNextForStart() {
    CLogger log("CSheet::PrepareNextForStart");
    while (starting_ && !startQueue_.empty()) {
        const QString path = startQueue_.front();
        startQueue_.pop_front();
        CDeviceData* record = RecordByPath(path);
        // A path that no longer resolves, or now names a non-hub, is skipped without counting as a
        // failure.
        if (record == nullptr || record->GetDeviceType() != hubabi::kDeviceTypeHub) {
            continue; // the board left meanwhile
        }
        const int mode = record->GetStorageMode();
        if (mode == kMemoryNone) {
            continue;
        }
        log.Log(CLogger::kLevelMessage, "%s : Setting Config Block",
                qUtf8Printable(record->GetInternalPortName()));
        // With forStart true, BeginHubPreparation does not report its own early failure, so the
        // failure is counted and START is ended here.
        if (!BeginHubPreparation(*record, mode, PrepareReport::MessageBox, true)) {
            ++lastRun_.preparationFailures;
            EndStartWithoutRun(QString::fromLatin1(kPreparationFailed));
            return;
        }
        // A reservation is on its way. Its answer in ReservationReady, or the lack of one, decides
        // how START goes on.
        return; // ReservationReady goes on
    }
    // The loop also stops when STOP cleared the flag, and then the manager must not be started.
    if (!starting_) {
        return;
    }
    log.Log(CLogger::kLevelMessage, "End : Preparing Devices");
    StartManager();
}

void CSheet::StartManager() {
    CLogger log("CSheet::StartManager");
    const bool once = executeOnce_;
    log.Log(CLogger::kLevelMessage, "Calling StartProgramming after prepare programming");
    // The library expects 1 for a single pass and 0 for automated programming. A return of 0 means
    // the manager started.
    const int32_t result = MainEntries().StartProgrammerManager(once ? 1 : 0);
    log.Log(CLogger::kLevelMessage, "Returned after calling StartProgramming");
    lastRun_.started = result == 0;
    // startAttempts_ still lists every number drawn for this START, so EndStartWithoutRun gives
    // them all back.
    if (result != 0) {
        // Its numbers were never used.
        EndStartWithoutRun(QString::fromLatin1(kManagerRefused));
        AddStatus(QString::fromLatin1(kCannotStart));
        return;
    }
    // Clearing the attempts list on success keeps a later STOP from handing back numbers that are
    // now on boards.
    starting_ = false;
    lastRun_.startEnded = true;
    startAttempts_.clear();
    AddStatus(QString::fromLatin1(kStarted));
}

// Shared end of a START that never reached the manager. It can be called from the ledger check, a
// failed preparation, a refused manager or STOP, and it runs then only after the ledger's pending
// work.
void CSheet::EndStartWithoutRun(const QString& reason, std::function<void()> then) {
    CLogger log("CSheet::EndStartWithoutRun");
    starting_ = false;
    startQueue_.clear();
    // Every attempt START opened goes back, latest first, so each counter steps back along
    // the chain it came.
    for (auto id = startAttempts_.rbegin(); id != startAttempts_.rend(); ++id) {
        // A preparation still in preparing_ has not had its reservation answered yet. Removing it
        // makes ReservationReady find nothing and write nothing to the board.
        if (const auto waiting = preparing_.find(*id); waiting != preparing_.end()) {
            const QString port = waiting->second.port;
            preparing_.erase(waiting);
            // Recomputed rather than cleared, since another open preparation may still hold the
            // same position.
            boards_->SetWaiting(port, IsWaiting(port));
        }
        ledger_.NotWritten(*id, reason);
    }
    startAttempts_.clear();
    // START is over, and says why, once its numbers stand in their counters again.
    ledger_.AfterPending([this, then] {
        lastRun_.startEnded = true;
        ShowCounters();
        if (then) {
            then();
        }
        window_.ShowStartButton();
    });
}

bool CSheet::StopProgramming() {
    CLogger log("CSheet::StopProgramming");
    // While START prepares, the manager has not been asked to run, so stopping means giving back
    // START's attempts.
    if (starting_) {
        // STOP while START prepares: nothing has been programmed, the numbers go back.
        EndStartWithoutRun(QStringLiteral("STOP before the board was prepared"));
        return true;
    }
    // The library returns 0 when the manager stopped.
    return MainEntries().StopProgrammerManager() == 0;
}

std::vector<SelectedHub> CSheet::HubsSelectedForAnOperation() {
    const CTCFData& store = CTCFData::Instance();
    std::vector<SelectedHub> selected;
    for (const auto& [controller, position, record] : DeviceRecords(deviceTable)) {
        // Only positions whose topology carries an operation are considered, and only those whose
        // node asks for programming or verification are kept.
        if (record.GetTopoLogy() != kTopologyWithOperation) {
            continue;
        }
        const int node = record.GetTCFIndex();
        if (store.GetProgramRequiredOption(node) || store.GetVerifyOption(node)) {
            selected.push_back({BoardKey(DevicePathOf(record)), record.GetInternalPortName()});
        }
    }
    return selected;
}

bool CSheet::PrepareProgramming(const QString& devicePath) {
    CLogger log("CSheet::PrepareProgramming");
    SheetLock lock(sheetLock);
    // The path is parked in waitingForRecord_. True is returned because the board is not refused,
    // only delayed.
    if (!ledger_.MayPrepare()) {
        // No board is prepared while its attempt cannot be recorded: it waits.
        log.Log(CLogger::kLevelMessage, "%s waits for the production record",
                qUtf8Printable(devicePath));
        waitingForRecord_.push_back(devicePath);
        return true;
    }
    // A preparation that names only the path, used for failures before the record is known, so
    // PreparationEnded's status line can still say which device it was.
    const Preparation failed{devicePath, QString(), QString(), 0, PrepareReport::StatusBox,
                             false,      false};
    if (const Expected<void> parser = CheckParserLibrary(log); !parser) {
        MessageBox(parser.Error().text);
        PreparationEnded(failed, false);
        return false;
    }
    int32_t controller = 0;
    int32_t device = 0;
    // The library answers 1 when the path resolves to a controller and device index.
    if (MainEntries().GetDeviceIndicesUI(Utf16(devicePath), &controller, &device) != 1) {
        // The arrived device is gone again. Preparing every hub instead would have the running
        // manager program boards again that this run already finished, burning OTP writes and
        // serial numbers.
        log.Log(CLogger::kLevelMessage, "%s is not attached; nothing prepared",
                qUtf8Printable(devicePath));
        PreparationEnded(failed, false);
        return false;
    }
    CDeviceData* record = RecordAt(controller, device);
    if (record == nullptr) {
        log.Log(CLogger::kLevelMessage, "controller id %d, device id %d : list controller %d",
                controller, device, static_cast<int>(deviceTable.size()));
        PreparationEnded(failed, false);
        return false;
    }
    const int mode = record->GetStorageMode();
    const int deviceType = record->GetDeviceType();
    // A non-hub, or a hub with no storage mode, is reported as prepared; nothing is reserved and
    // no failure is counted.
    if (deviceType != hubabi::kDeviceTypeHub || mode == kMemoryNone) {
        log.Log(CLogger::kLevelMessage, "Debug LOG: i = %u, j = %u, DevType = %d, sMode = %d",
                static_cast<unsigned>(controller), static_cast<unsigned>(device), deviceType, mode);
        PreparationEnded(Preparation{devicePath, QString(), record->GetInternalPortName(), mode,
                                     PrepareReport::StatusBox, false, false},
                         true);
        return true;
    }
    // Two arrival notices for one board would otherwise draw two serial numbers for it.
    if (ledger_.HasOpenAttempt(devicePath, AttemptOf(*record, mode).BoardIdentity())) {
        // This board is being prepared already (its arrival was told late): once is enough.
        log.Log(CLogger::kLevelMessage, "%s is being prepared already", qUtf8Printable(devicePath));
        return true;
    }
    log.Log(CLogger::kLevelMessage, "Setting Config Block for device %s",
            qUtf8Printable(record->GetInternalPortName()));
    return BeginHubPreparation(*record, mode, PrepareReport::StatusBox, false);
}

// Loads the parser library only to confirm that it loads and exports CreateParser. The error text
// distinguishes a library that failed to load from one without the entry.
Expected<void> CSheet::CheckParserLibrary(CLogger& log) {
    ScopedLibrary parserLibrary(QString::fromLatin1(hubabi::kParserLibraryName));
    const Expected<void> loaded = parserLibrary.Load();
    if (loaded && parserLibrary.Resolve<CreateParserFn>("CreateParser") != nullptr) {
        return {};
    }
    log.Log(CLogger::kLevelMessage, "%s", qUtf8Printable(parserLibrary.ErrorString()));
    return Problem::Failed(QString::fromLatin1(loaded ? kParserEntryMissing : kParserNotLoaded));
}

// Returns true once a reservation has been asked for, or when the mode needs nothing. On false,
// arrivals have already been reported through PreparationEnded, while START's caller handles the
// failure itself.
bool CSheet::BeginHubPreparation(CDeviceData& record, int mode, PrepareReport report,
                                 bool forStart) {
    CLogger log("CSheet::BeginHubPreparation");
    Preparation preparation;
    preparation.port = record.GetInternalPortName();
    preparation.mode = mode;
    preparation.report = report;
    preparation.forStart = forStart;
    // A preparation over before it asked for anything: an arrival says how it went; START's
    // own caller goes on or ends.
    const auto over = [&](bool ok) {
        // START's failures are counted and ended by PrepareNextForStart, and its successes
        // continue from there, so they are not reported twice.
        if (!forStart) {
            PreparationEnded(preparation, ok);
        }
        return ok;
    };
    // Checked before anything is reserved, so a refused board costs no serial number.
    if (!PartFamilyAllows(record)) {
        // Nothing of this position's goes onto a device of another family.
        preparation.path = DevicePathOf(record);
        return over(false);
    }
    const AttemptInfo attempt = AttemptOf(record, mode);
    preparation.path = attempt.devicePath;
    preparation.identity = attempt.BoardIdentity();
    // Without a path the reservation could never be matched to a board again, so nothing is
    // reserved.
    if (attempt.devicePath.isEmpty()) {
        TraceStatus(log, kProgrammerPage,
                    QString::fromLatin1(kSerialNotSaved)
                        .arg(preparation.port, QStringLiteral("the device has no path")));
        ++lastRun_.counterWriteFailures;
        return over(false);
    }
    BlockSerial serial;
    // Image modes skip this block and reserve with no scheme and no own serial.
    if (!IsImageMode(mode)) {
        // Storage modes other than the image, partial-config and OTP ones have nothing to write
        // here and end as a success.
        if (mode != kMemorySpiPartialCfg && mode != kMemoryOtp) {
            log.Log(CLogger::kLevelMessage, "%s : storage mode %d takes nothing",
                    qUtf8Printable(preparation.port), mode);
            return over(true);
        }
        serial = BlockSerialOf(record);
        preparation.schemeSerial = serial.schemeNode != nullptr;
        preparation.announceSerial = serial.announce;
    }
    // Reserve returns the attempt's ID at once. The number arrives later in ReservationReady,
    // which finds this preparation under that ID.
    const QString id =
        ledger_.Reserve(attempt, serial.schemeNode, serial.own,
                        [this](const Reservation& reservation) { ReservationReady(reservation); });
    preparing_[id] = preparation;
    if (forStart) {
        startAttempts_.push_back(id);
    }
    // The position shows that it waits, in the tree and on its tile.
    boards_->SetWaiting(preparation.port, true);
    // Redraws the tree so the waiting mark set just above shows at once.
    window_.InvalidateTree();
    return true;
}

void CSheet::ReservationReady(const Reservation& reservation) {
    CLogger log("CSheet::ReservationReady");
    SheetLock lock(sheetLock);
    const auto it = preparing_.find(reservation.attemptId);
    // The preparation was dropped while its number was on the way, by STOP or by the board
    // leaving, so the number goes back.
    if (it == preparing_.end()) {
        ledger_.NotWritten(reservation.attemptId, QString::fromLatin1(skipreason::kBoardLeft));
        return;
    }
    // Copied before the erase, because the map entry is gone afterwards.
    const Preparation preparation = it->second;
    preparing_.erase(it);
    boards_->SetWaiting(preparation.port, IsWaiting(preparation.port));
    window_.InvalidateTree();
    // Boxes asked on the way come once this preparation is settled.
    const DeferredNotices::Scope defer(*notices_);
    CDeviceData* record = RecordByPath(preparation.path);
    // The ledger could not hand out a number, so the hub is kept from programming with an old
    // block.
    if (!reservation.taken.Taken()) {
        NoSerialNumber(log, record, preparation, reservation.taken);
        return;
    }
    if (record == nullptr) {
        // The board left while its number was on its way: the number goes back.
        ledger_.NotWritten(reservation.attemptId, QString::fromLatin1(skipreason::kBoardLeft),
                           outcome::kSkipped);
        if (preparation.forStart) {
            PrepareNextForStart();
        }
        return;
    }
    const AttemptInfo now = AttemptOf(*record, preparation.mode);
    // The identity captured at reservation time is compared with the board now at the position. A
    // swap within the wait shows up here even though the path is the same.
    if (now.BoardIdentity() != preparation.identity) {
        // Another board sits at the position now: nothing is written, the number goes back,
        // and the new board is prepared afresh with a number of its own.
        TraceStatus(log, QString::fromLatin1(kBoardSwapped).arg(preparation.port));
        ledger_.NotWritten(reservation.attemptId, QString::fromLatin1(kSwapped));
        if (preparation.forStart) {
            // Pushed to the front so the new board at this position is the next one prepared, with
            // its own reservation.
            startQueue_.push_front(preparation.path);
            PrepareNextForStart();
        } else {
            // The result is ignored because BeginHubPreparation reports its own early failure
            // through PreparationEnded for arrivals.
            static_cast<void>(
                BeginHubPreparation(*record, preparation.mode, preparation.report, false));
        }
        return;
    }
    if (preparation.announceSerial) {
        TraceStatus(log, kProgrammerPage,
                    QString::fromLatin1(kCurrentSerial).arg(preparation.port, reservation.serial));
        boards_->OnSerial(preparation.port, reservation.serial);
    }
    // For START, a success continues the queue and a failure ends START; an arrival gets its
    // status line.
    const bool written = WriteToBoard(*record, preparation, reservation);
    PreparationEnded(preparation, written);
}

void CSheet::NoSerialNumber(CLogger& log, CDeviceData* record, const Preparation& preparation,
                            const SerialTaken& taken) {
    // The hub must not be programmed with an old block either.
    if (record != nullptr) {
        // Same guard as a refused part family: the hub must be programmed again and is not
        // validated against its old block.
        record->SetProgramRequired();
        record->SetValidationMethod(hubabi::kValidateNone);
    }
    // kNotStored carries the ledger's own problem text. Any other code is looked up in
    // SerialErrorText.
    const QString text =
        taken.code == SerialTaken::kNotStored
            ? QString::fromLatin1(kSerialNotSaved).arg(preparation.port, taken.problem)
            : QString::fromLatin1(kSerialError)
                  .arg(preparation.port, QString::fromLatin1(SerialErrorText[taken.code]));
    // A number that could not be stored is always a status line and counts as a failed counter
    // write, whatever the report style.
    if (taken.code == SerialTaken::kNotStored) {
        ++lastRun_.counterWriteFailures;
        TraceStatus(log, kProgrammerPage, text);
    } else if (preparation.report == PrepareReport::StatusBox) {
        TraceStatus(log, kProgrammerPage, text);
    } else {
        log.LogText(CLogger::kLevelMessage, text.toStdString());
        // Shown once the preparation's numbers are given back.
        PreparationEnded(preparation, false, [this, text] { MessageBox(text); });
        return;
    }
    PreparationEnded(preparation, false);
}

// The attempt is marked written before the library is called. If the library then refuses, it is
// marked not written with the failure text.
bool CSheet::WriteToBoard(CDeviceData& record, const Preparation& preparation,
                          const Reservation& reservation) {
    CLogger log("CSheet::WriteToBoard");
    ledger_.Written(reservation.attemptId);
    const bool image = IsImageMode(preparation.mode);
    int error = 0;
    QString failure; // the status line should the library refuse it
    if (image) {
        const QString instanceId = record.GetDeviceInstanceID();
        log.Log(CLogger::kLevelMessage, "%s : Setting Firmware Image", qUtf8Printable(instanceId));
        // The record's setters return 0 on success and an error code otherwise.
        error = record.SetSPIFwImage();
        failure = QString::fromLatin1(kFirmwareError).arg(instanceId);
    } else {
        log.Log(CLogger::kLevelMessage, "Serial string is %s", qUtf8Printable(reservation.serial));
        ScopedLibrary parserLibrary(QString::fromLatin1(hubabi::kParserLibraryName));
        const auto createParser =
            parserLibrary.Load() ? parserLibrary.Resolve<CreateParserFn>("CreateParser") : nullptr;
        error = record.SetConfigBlock(createParser, reservation.serial);
        failure = preparation.report == PrepareReport::StatusBox
                      ? QString::fromLatin1(kBlockErrorSingle).arg(preparation.port).arg(error)
                      : QString::fromLatin1(kBlockError).arg(preparation.port);
    }
    if (error == 0) {
        return true;
    }
    // A block failure reported in the status box already shows the code in its line; other
    // failures are appended and the code goes to the log.
    if (!image && preparation.report == PrepareReport::StatusBox) {
        TraceStatus(log, kProgrammerPage, failure); // the line shows the code
    } else {
        window_.AppendStatus(kProgrammerPage, failure);
        log.Log(CLogger::kLevelMessage, "%s: ERRORCODE - %d", qUtf8Printable(failure), error);
    }
    // Adds the file problem line only for kFileUnreadable.
    ReportUnreadFile(record, error);
    ledger_.NotWritten(reservation.attemptId, failure);
    return false;
}

// For START, success continues the queue and failure ends START with the notice. For an arrival,
// the notice runs first, then the status line.
void CSheet::PreparationEnded(const Preparation& preparation, bool ok,
                              std::function<void()> notice) {
    CLogger log("CSheet::PreparationEnded");
    if (preparation.forStart) {
        if (ok) {
            PrepareNextForStart();
        } else {
            ++lastRun_.preparationFailures;
            EndStartWithoutRun(QString::fromLatin1(kPreparationFailed), std::move(notice));
        }
        return;
    }
    if (notice) {
        notice();
    }
    const QString outcome =
        QString::fromLatin1(ok ? kDevicePrepared : kErrorPreparingDevice).arg(preparation.path);
    TraceStatus(log, outcome);
    // A board that left again before it could be prepared is no failure of the run.
    if (!ok && RecordByPath(preparation.path) != nullptr) {
        ++lastRun_.preparationFailures;
    }
}

// Removes every pending preparation and every queued wait for the board that the path names.
// Positions are compared by BoardKey, not by the raw path.
void CSheet::DropPreparationsOf(const QString& path) {
    const QString board = BoardKey(path);
    bool startWaited = false;
    for (auto it = preparing_.begin(); it != preparing_.end();) {
        if (BoardKey(it->second.path) != board) {
            ++it;
            continue;
        }
        // Tracks whether START was waiting on one of the dropped preparations, since only then
        // must START be woken.
        startWaited = startWaited || it->second.forStart;
        const QString port = it->second.port;
        it = preparing_.erase(it);
        boards_->SetWaiting(port, IsWaiting(port));
    }
    // Queued arrivals of the same board are dropped too, so they are not prepared once the record
    // can be written again.
    waitingForRecord_.erase(std::remove_if(waitingForRecord_.begin(), waitingForRecord_.end(),
                                           [&](const QString& p) { return BoardKey(p) == board; }),
                            waitingForRecord_.end());
    if (startWaited && starting_) {
        // START goes on with the next board, once this event is handled.
        QTimer::singleShot(0, &ledger_, [this] { PrepareNextForStart(); });
    }
}

bool CSheet::IsWaiting(const QString& position) const {
    // True while any open preparation belongs to the position.
    return std::any_of(preparing_.begin(), preparing_.end(),
                       [&](const auto& entry) { return entry.second.port == position; });
}

QStringList CSheet::WaitingPositions() const {
    // One entry per open preparation, so a position with two pending attempts appears twice.
    QStringList positions;
    for (const auto& [id, preparation] : preparing_) {
        positions.push_back(preparation.port);
    }
    return positions;
}

void CSheet::ReportUnreadFile(const CDeviceData& record, int error) {
    if (error == CDeviceData::kFileUnreadable) {
        window_.AppendStatus(kProgrammerPage,
                             QString::fromLatin1(kFileNotRead)
                                 .arg(record.GetInternalPortName(), record.FileProblem()));
    }
}

QString CSheet::DevicePathOf(const CDeviceData& record) {
    // An empty string when the library no longer holds a node for the record's indices.
    const OwnedDeviceNode node = hublibrary::FetchDevice(record.Controller(), record.Device());
    return node != nullptr ? FromUtf16(node->GetDevicePath()) : QString();
}

CDeviceData* CSheet::RecordByPath(const QString& path) {
    int32_t controller = 0;
    int32_t device = 0;
    // An empty path is rejected without asking the library.
    if (path.isEmpty() ||
        MainEntries().GetDeviceIndicesUI(Utf16(path), &controller, &device) != 1) {
        return nullptr;
    }
    return RecordAt(controller, device);
}

void CSheet::ExportRecord(const QDate& first, const QDate& last, const QString& path,
                          std::function<void(Expected<void>)> done) {
    CLogger log("CSheet::ExportRecord");
    // Rows are read asynchronously. The CSV replaces the file at path, and done is called exactly
    // once, with the read error, the write error or success.
    ledger_.ReadRows(
        LocalDays(first, last, QString()), [path, done](Expected<std::vector<RecordRow>> rows) {
            CLogger written("CSheet::RecordRowsRead");
            if (!rows) {
                done(rows.Error());
                return;
            }
            QString problem;
            if (!durable::ReplaceFile(path, recordcsv::ToCsv(*rows), &problem)) {
                done(Problem::Failed(QStringLiteral("Cannot write %1: %2")
                                         .arg(QDir::toNativeSeparators(path), problem)));
                return;
            }
            written.Log(CLogger::kLevelMessage, "%d attempt(s) exported to %s",
                        static_cast<int>(rows->size()), qUtf8Printable(path));
            done({});
        });
}

AttemptInfo CSheet::AttemptOf(CDeviceData& record, int mode) {
    AttemptInfo attempt;
    attempt.position = record.GetInternalPortName();
    attempt.portName = record.GetPortName();
    attempt.devicePath = DevicePathOf(record);
    attempt.uuid = record.GetUUIDText();
    // The instance ID is recorded only when the board has no UUID.
    if (attempt.uuid.isEmpty()) {
        attempt.instanceId = record.GetDeviceInstanceID();
    }
    const int index = record.GetTCFIndex();
    const CTCFData& store = CTCFData::Instance();
    const int family = index >= 0 ? store.Item(index).partType : kPartNotRecognized;
    // Out-of-range families are recorded by number; for example, a family of -1 is written as
    // "-1".
    attempt.partFamily = family >= 0 && family < kPartTypeCount
                             ? QString::fromLatin1(kPartTypeNames[family])
                             : QString::number(family);
    if (IsImageMode(mode)) {
        attempt.action = QString::fromLatin1(kActionImage);
    } else {
        const bool program = index >= 0 && store.Item(index).programRequired;
        const bool verify = index >= 0 && store.Item(index).verify;
        // For example, a node with both program and verify set gives "program+verify"; a node with
        // neither gives "none".
        attempt.action = QString::fromLatin1(program && verify ? kActionProgramVerify
                                             : program         ? kActionProgram
                                             : verify          ? kActionVerify
                                                               : kActionNone);
    }
    return attempt;
}

void CSheet::OnProgramoptionsProgramonce() {
    CLogger log("CSheet::OnProgramoptionsProgramonce");
    ChooseExecutionOptionFromMenu(true);
}

void CSheet::OnProgramoptionsAutomatedprogram() {
    CLogger log("CSheet::OnProgramoptionsAutomatedprogram");
    ChooseExecutionOptionFromMenu(false);
}

void CSheet::ChooseExecutionOptionFromMenu(bool once) {
    // The execution option cannot change while START prepares or the manager runs.
    if (starting_ || GetProgrammerStatus()) {
        return;
    }
    // A topology must be saved before an option can be chosen; the box asks for this first.
    if (!topologySaved) {
        MessageBox(QString::fromLatin1(kSaveTopologyFirst), MessageIcon::Information);
        return;
    }
    SetExecutionOption(once);
    ActivatePageNow(kProgrammerPage);
}
