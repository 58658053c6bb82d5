// What the operator sees when a hub fails, for every fault the bench can play and for real
// limits (an image too big for the flash, an OTP written too often), and what happens to the
// serial number the failed hub was given: quarantined once writing may have begun, given back
// when nothing reached the board. Also firmware images that succeed.
#include "run_fixture.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Describes one fault scenario: the board fault, the hub's memory and actions, an optional
// bench-wide limit, the status lines expected after "Status of H1", and the final status the
// record must hold.
struct FaultCase {
    const char* name;
    const char* fault;
    MemoryType memoryType;
    bool program;
    bool verify;
    const char* benchKey; // a bench-wide limit for real failures, or null
    int benchValue;
    const char* file;                  // the node's file: the example .cfg or image
    std::vector<const char*> hubLines; // after "Status of H1"
    int finalStatus;
};

// gtest prints the case's name in failure output instead of a byte dump of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultRunTest : public EngineRunTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultRunTest, FailedHubIsReportedAndItsSerialIsQuarantinedOrGivenBack) {
    const FaultCase& c = GetParam();
    const QString file = CopyExampleFile(QString::fromLatin1(c.file));
    SimBoard board;
    board.fault = QString::fromLatin1(c.fault);
    SimBenchJson bench;
    bench.Add(board);
    // A bench limit is set only for the cases that fail on real limits rather than on a played
    // fault.
    if (c.benchKey != nullptr) {
        bench.Set(QString::fromLatin1(c.benchKey), c.benchValue);
    }
    TopologyNode hub =
        TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, c.memoryType, file, c.program, c.verify);
    // A scheme is attached only when the hub programs a SPI partial cfg or OTP; the serial checks
    // further down run only for those cases.
    const bool usesSerial =
        c.program && (c.memoryType == kMemorySpiPartialCfg || c.memoryType == kMemoryOtp);
    if (usesSerial) {
        hub.Scheme(false, u"KDX"_s, u"0001"_s, u"9999"_s, u"0001"_s);
    }
    ASSERT_TRUE(StartOn(bench, {TopologyNode::Controller(u"1-1"_s), hub}));
    ASSERT_TRUE(S().ChooseOption(true));

    // The mark lets the status lines be compared only for lines written after this point.
    std::size_t mark = S().Mark();
    ASSERT_TRUE(S().RunToEnd());
    QStringList expected;
    for (const char* line : c.hubLines) {
        expected.push_back(u"Status of H1"_s + QString::fromLatin1(line));
    }
    EXPECT_EQ(S().LinesWith(u"Status of H1"_s, mark), expected);
    // An end result of 2 marks a run with a failed hub; the successful runs further down expect 0.
    EXPECT_EQ(Sheet().LastRun().endResult, 2);
    EXPECT_EQ(Sheet().LastRun().hubFailures, 1);
    ASSERT_EQ(W().messages.size(), 1U);
    EXPECT_EQ(W().messages[0].text, u"Operation on one or more device failed"_s);
    EXPECT_EQ(W().messages[0].icon, MessageIcon::Warning);
    EXPECT_GE(W().startButtonShown, 1);
    const auto record = ReadProgrammingRecord();
    ASSERT_EQ(record.size(), 1U);
    EXPECT_EQ(record[0].finalStatus, c.finalStatus);

    if (usesSerial) {
        // A board that failed after writing began may hold its number: it is quarantined and
        // the next attempt gets the next one. Only a board nothing reached gives it back.
        const bool givenBack = c.finalStatus == hubabi::kStatusFailureOpening;
        const QString next = givenBack ? u"0001"_s : u"0002"_s;
        // The next number is checked both on the node and in the file.
        EXPECT_EQ(NodeCurrent(u"1-1-1"_s), next);
        EXPECT_EQ(FileCurrent(u"1-1-1"_s), next);
        const std::vector<RecordRow> rows = RecordRows();
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].serial, u"KDX0001"_s);
        EXPECT_EQ(rows[0].serialState, QString::fromLatin1(givenBack ? serialstate::kGivenBack
                                                                     : serialstate::kQuarantined));
        // A second run shows which number is actually handed out next: KDX0001 again after "open",
        // KDX0002 otherwise.
        mark = S().Mark();
        ASSERT_TRUE(S().RunToEnd());
        EXPECT_EQ(S().LinesWith(u"Current Serial Number"_s, mark),
                  QStringList({u"1-1-1 : Current Serial Number : KDX"_s + next}));
    }
}

// The last three cases use no played fault but real limits: a 1024-byte SPI with the firmware
// image, an 8-byte OTP, and an OTP already written to its maximum.
const FaultCase kFaultCases[] = {
    {"open",
     "open",
     kMemorySpiPartialCfg,
     true,
     true,
     nullptr,
     0,
     "fennel.cfg",
     {" : Failure opening device"},
     1},
    {"program",
     "program",
     kMemorySpiPartialCfg,
     true,
     false,
     nullptr,
     0,
     "fennel.cfg",
     {" changed to Programming", " : Failed Programming"},
     4},
    {"program_verify",
     "program",
     kMemorySpiPartialCfg,
     true,
     true,
     nullptr,
     0,
     "fennel.cfg",
     {" changed to Programming", " : Programming and Verifying", " : Failed Program Verify"},
     8},
    {"verify_only",
     "verify",
     kMemorySpiPartialCfg,
     false,
     true,
     nullptr,
     0,
     "fennel.cfg",
     {" : Verifying", " : Failed Verify"},
     6},
    {"verify_after_program",
     "verify",
     kMemorySpiPartialCfg,
     true,
     true,
     nullptr,
     0,
     "fennel.cfg",
     {" changed to Programming", " : Programming and Verifying", " : Verifying",
      " : Failed Program Verify"},
     8},
    {"spi",
     "spi",
     kMemorySpiPartialCfg,
     true,
     false,
     nullptr,
     0,
     "fennel.cfg",
     {" changed to Programming", " : ERROR: Cannot access SPI Flash"},
     12},
    {"space",
     "space",
     kMemorySpiPartialCfg,
     true,
     false,
     nullptr,
     0,
     "fennel.cfg",
     {" changed to Programming", " : Failed due to Insufficient space"},
     11},
    {"image_too_big",
     "none",
     kMemorySpi,
     true,
     true,
     "spiSize",
     1024,
     "firmware.bin",
     {" changed to Programming", " : Programming and Verifying",
      " : Failed due to Insufficient space"},
     11},
    {"otp_block_too_big",
     "none",
     kMemoryOtp,
     true,
     false,
     "otpSize",
     8,
     "fennel.cfg",
     {" changed to Programming", " : Failed due to Insufficient space"},
     11},
    {"otp_full",
     "otp-full",
     kMemoryOtp,
     true,
     false,
     nullptr,
     0,
     "fennel.cfg",
     {" changed to Programming", " : ERROR: OTP already Programmed maximum times"},
     13},
};

// Each instance is named after its case, for example Faults/FaultRunTest.open.
INSTANTIATE_TEST_SUITE_P(Faults, FaultRunTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& param) { return std::string(param.param.name); });

class OtpLimitTest : public EngineRunTest {};

TEST_F(OtpLimitTest, OtpWrittenAsOftenAsItAllowsRefusesTheNextWrite) {
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    SimBenchJson bench;
    // otpWrites = 1 allows one OTP write, so the first run succeeds and the second is refused with
    // status 13.
    bench.Add(SimBoard{}).Set(u"otpWrites"_s, 1);
    TopologyNode hub = TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, kMemoryOtp, cfg, true, false);
    hub.Scheme(false, u"KDX"_s, u"0001"_s, u"9999"_s, u"0001"_s);
    ASSERT_TRUE(StartOn(bench, {TopologyNode::Controller(u"1-1"_s), hub}));
    ASSERT_TRUE(S().ChooseOption(true));

    ASSERT_TRUE(S().RunToEnd());
    EXPECT_EQ(Sheet().LastRun().endResult, 0);
    // The successful first run used KDX0001, so the file's next number is 0002.
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"0002"_s);
    std::size_t mark = S().Mark();
    ASSERT_TRUE(S().RunToEnd());
    EXPECT_EQ(S().LinesWith(u"Status of H1 : "_s, mark),
              QStringList({u"Status of H1 : ERROR: OTP already Programmed maximum times"_s}));
    EXPECT_EQ(Sheet().LastRun().endResult, 2);
    // The board may hold KDX0002 after a failed OTP write: it is never handed out again.
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"0003"_s);
    const auto record = ReadProgrammingRecord();
    ASSERT_EQ(record.size(), 2U);
    // The record keeps the first run's successful row with KDX0001 ahead of the refused second
    // attempt.
    EXPECT_EQ(record[0].serial, u"KDX0001"_s);
    EXPECT_EQ(record[1].finalStatus, 13);
}

class FirmwareRunTest : public EngineRunTest {};

// Neither hub has a scheme, so no serial number is drawn or written for either of them.
TEST_F(FirmwareRunTest, SpiAndSpiCopyFromOtpHubsGetTheImageWithoutSerial) {
    const QString image = CopyExampleFile(u"firmware.bin"_s);
    SimBoard first;
    SimBoard second;
    second.position = 2;
    SimBenchJson bench;
    bench.Add(first).Add(second);
    ASSERT_TRUE(StartOn(
        bench,
        {TopologyNode::Controller(u"1-1"_s),
         TopologyNode::Hub(u"1-1-1"_s, u"SPI"_s, kMemorySpi, image, true, true),
         TopologyNode::Hub(u"1-1-2"_s, u"COPY"_s, kMemorySpiCopyFromOtp, image, true, false)}));
    ASSERT_TRUE(S().ChooseOption(true));

    ASSERT_TRUE(S().RunToEnd());
    EXPECT_TRUE(S().LinesWith(u"Current Serial Number"_s).isEmpty());
    EXPECT_TRUE(S().LinesWith(u"ERROR Setting firmware image"_s).isEmpty());
    EXPECT_TRUE(
        S().LinesSince(0).contains(u"Status of SPI : Programmed and Verified Successfully"_s));
    EXPECT_TRUE(S().LinesSince(0).contains(u"Status of COPY : Programmed Successfully"_s));
    EXPECT_EQ(Sheet().LastRun().endResult, 0);
    EXPECT_TRUE(W().messages.empty());
    const auto record = ReadProgrammingRecord();
    ASSERT_EQ(record.size(), 2U);
    // The record tells the two hubs apart by storage mode: 2 for the SPI hub and 1 for the
    // copy-from-OTP hub.
    EXPECT_EQ(record[0].storageMode, 2);
    EXPECT_EQ(record[1].storageMode, 1);
    EXPECT_TRUE(record[0].serial.isEmpty());
    EXPECT_TRUE(record[1].serial.isEmpty());
}

TEST_F(FirmwareRunTest, UnreadableImageStopsThePreparation) {
    SimBenchJson bench;
    bench.Add(SimBoard{});
    // The path points to a file the test never creates, so reading the image fails.
    const QString missing = QDir::current().absoluteFilePath(u"missing.bin"_s);
    ASSERT_TRUE(
        StartOn(bench, {TopologyNode::Controller(u"1-1"_s),
                        TopologyNode::Hub(u"1-1-1"_s, u"SPI"_s, kMemorySpi, missing, true, true)}));
    ASSERT_TRUE(S().ChooseOption(true));

    const std::size_t mark = S().Mark();
    // Preparation stops at the image, so START does not come up and the programmer status stays
    // false.
    EXPECT_FALSE(S().StartAndWait());
    const SimBoard board;
    EXPECT_EQ(
        S().LinesSince(mark),
        QStringList({board.InstanceId() + u" : ERROR Setting firmware image"_s,
                     u"1-1-1 : Cannot read "_s + missing + u": No such file or directory"_s}));
    EXPECT_FALSE(Sheet().GetProgrammerStatus());
}

} // namespace
} // namespace testsupport
