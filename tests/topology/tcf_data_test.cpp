/*
 * Checks the in-memory node list of CTCFData: how nodes are added and found, and what a new node
 * holds. It also checks that each getter and setter reaches only its own field, and which calls
 * write a trace scope to the CIndentWrite log. Nodes are reached by the index SetTcfItem returns,
 * and Item() gives direct access to TcfItem fields the accessors do not cover. GetTopologyVersion
 * is static and reads the file without a store.
 */
#include "topology/tcf_data.h"

#include "log/indent_write.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(TcfDataTest, NewNodeHoldsTheNewNodeValues) {
    CTCFData store;
    // SetTcfItem appends a node and returns its index. It does not look for an existing node with
    // the same topology, so the repeat becomes a second node at index 1.
    EXPECT_EQ(store.SetTcfItem(QStringLiteral("1-1"), QStringLiteral("Hub")), 0);
    EXPECT_EQ(store.SetTcfItem(QStringLiteral("1-1"), QStringLiteral("Again")), 1);
    // Node 0 still carries the first call's label, which shows the repeat did not relabel it.
    const TcfItem& item = store.Item(0);
    EXPECT_EQ(item.topology, QStringLiteral("1-1"));
    EXPECT_EQ(item.uiLabel, QStringLiteral("Hub"));
    EXPECT_FALSE(item.isHub);
    EXPECT_FALSE(item.saveStatus);
    EXPECT_EQ(item.partType, kPartNotRecognized);
    EXPECT_EQ(item.memoryType, kMemoryNone);
    EXPECT_TRUE(item.configFile.isEmpty());
    EXPECT_FALSE(item.verify);
    EXPECT_FALSE(item.programRequired);
    EXPECT_EQ(item.serialType, kSerialNone);
    EXPECT_TRUE(item.serialAlpha.isEmpty() && item.serialStart.isEmpty() &&
                item.serialMax.isEmpty() && item.serialCurrent.isEmpty());
    EXPECT_EQ(item.serialIncrement, 1);
    EXPECT_FALSE(item.serialHexFormat);
    EXPECT_FALSE(item.serialParamsSet);
    // configComplete is the one flag a new node starts with set, and the serial increment starts
    // at 1 rather than 0.
    EXPECT_TRUE(item.configComplete);
}

// Topology strings are compared exactly. Other letter case, a trailing blank or a mere prefix all
// miss and give -1.
TEST(TcfDataTest, GetTcfItemMatchesExactlyAndTakesTheFirst) {
    CTCFData store;
    EXPECT_EQ(store.GetTcfItem(QStringLiteral("1-1")), -1);
    store.SetTcfItem(QStringLiteral("1-1"), QString());
    store.SetTcfItem(QStringLiteral("Port-A"), QString());
    store.SetTcfItem(QStringLiteral("1-2"), QString());
    store.SetTcfItem(QStringLiteral("1-2"), QString());
    EXPECT_EQ(store.GetTcfItem(QStringLiteral("Port-A")), 1);
    EXPECT_EQ(store.GetTcfItem(QStringLiteral("port-a")), -1);
    // With 1-2 at both index 2 and index 3, the first of them is returned.
    EXPECT_EQ(store.GetTcfItem(QStringLiteral("1-2")), 2);
    EXPECT_EQ(store.GetTcfItem(QStringLiteral("1-1 ")), -1);
    EXPECT_EQ(store.GetTcfItem(QStringLiteral("1")), -1);
    // After ClearTopology the list is empty, lookups miss, and the next node gets index 0 again.
    store.ClearTopology();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.GetTcfItem(QStringLiteral("1-1")), -1);
    EXPECT_EQ(store.SetTcfItem(QStringLiteral("1-1"), QString()), 0);
}

// Only the second node is changed, so the untouched first node exposes any setter that writes at
// the wrong index.
TEST(TcfDataTest, AccessorsReachTheirOwnFieldOnly) {
    CTCFData store;
    store.SetTcfItem(QStringLiteral("1-1"), QString());
    const int index = store.SetTcfItem(QStringLiteral("1-2"), QString());
    store.SetPartType(index, kPartFennel);
    store.SetMemoryType(index, kMemoryOtp);
    store.SetUILabel(index, QStringLiteral("Left hub"));
    store.SetConfigFile(index, QStringLiteral("/cfg/a.cfg"));
    store.SetVerifyOption(index, true);
    store.SetProgramRequiredOption(index, true);
    store.SetAsHubItem(index, true);
    store.SetSerialType(index, kSerialSchemeHex);
    // SetSaveStatus takes no flag. It marks the node for saving, which Item() shows below.
    store.SetSaveStatus(index);
    EXPECT_EQ(store.GetPartType(index), kPartFennel);
    EXPECT_EQ(store.GetMemoryType(index), kMemoryOtp);
    EXPECT_EQ(store.GetUILabel(index), QStringLiteral("Left hub"));
    EXPECT_EQ(store.GetConfigFile(index), QStringLiteral("/cfg/a.cfg"));
    EXPECT_TRUE(store.GetVerifyOption(index));
    EXPECT_TRUE(store.GetProgramRequiredOption(index));
    EXPECT_TRUE(store.IsItemHub(index));
    EXPECT_EQ(store.GetSerialType(index), kSerialSchemeHex);
    EXPECT_TRUE(store.Item(index).saveStatus);
    // Setting the serial type changes no other field; the scheme is not marked accepted.
    EXPECT_FALSE(store.Item(index).serialParamsSet);
    EXPECT_TRUE(store.Item(index).serialCurrent.isEmpty());

    // The flag is raised through Item() directly. The check below therefore shows only that
    // SetSerialParams leaves it set.
    store.Item(index).serialParamsSet = true;
    // The arguments are alpha, start, max, increment, current and the hex-format flag. The serial
    // type set earlier is not among them and stays as it was.
    store.SetSerialParams(index, QStringLiteral("AB"), QStringLiteral("0010"),
                          QStringLiteral("00FF"), 3, QStringLiteral("0013"), true);
    EXPECT_EQ(store.GetSerialType(index), kSerialSchemeHex);
    EXPECT_TRUE(store.Item(index).serialParamsSet);
    EXPECT_TRUE(store.Item(index).serialHexFormat);
    QString alpha, start, max, current;
    // GetSerialParams returns the increment and hands the four texts back through its reference
    // arguments.
    EXPECT_EQ(store.GetSerialParams(index, alpha, start, max, current), 3);
    EXPECT_EQ(alpha, QStringLiteral("AB"));
    EXPECT_EQ(start, QStringLiteral("0010"));
    EXPECT_EQ(max, QStringLiteral("00FF"));
    EXPECT_EQ(current, QStringLiteral("0013"));
    // Replacing only the current value leaves alpha, start, max and increment as they were, as the
    // following checks show.
    store.SetSerialParamCurrentVal(index, QStringLiteral("DONE"));
    EXPECT_EQ(store.GetSerialParamCurrentVal(index), QStringLiteral("DONE"));
    EXPECT_EQ(store.GetSerialParamAlphaVal(index), QStringLiteral("AB"));
    EXPECT_EQ(store.GetSerialParamStartVal(index), QStringLiteral("0010"));
    EXPECT_EQ(store.GetSerialParamMaxVal(index), QStringLiteral("00FF"));
    EXPECT_EQ(store.GetSerialParamIncrementVal(index), 3);

    // The first node kept its new-node values throughout.
    EXPECT_FALSE(store.IsItemHub(0));
    EXPECT_EQ(store.GetPartType(0), kPartNotRecognized);
    EXPECT_FALSE(store.Item(0).saveStatus);
}

TEST(TcfDataTest, InstanceIsOneStore) {
    // Instance() hands out one shared object. The other tests build their own stores, so they
    // share no nodes.
    EXPECT_EQ(&CTCFData::Instance(), &CTCFData::Instance());
}

TEST(TcfDataTest, VersionIsReadFromHeaderOrDefaults) {
    const QString file = SandboxPath(QStringLiteral("v.tcf"));
    // A Version key outside Header is ignored. The Header section matches in any case, and the
    // blanks around key and value are trimmed.
    WriteBytes(file, "[1-1]\r\nVersion=9\r\n[header]\r\nversion = 2.0 \r\n");
    EXPECT_EQ(CTCFData::GetTopologyVersion(file), QStringLiteral("2.0"));
    WriteBytes(file, "[Header]\r\nVersion=1.2.3.4.5.6.7.8.9.10.11\r\n");
    // An eleven-part version keeps only its first 19 characters. "1.2.3.4.5.6.7.8.9." is 18
    // characters, and the leading 1 of 10 makes 19.
    EXPECT_EQ(CTCFData::GetTopologyVersion(file), QStringLiteral("1.2.3.4.5.6.7.8.9.1"));
    WriteBytes(file, "[Header]\r\nCount=1\r\n");
    // With no Version key, and likewise with no file at all, the result is 0.0.0.
    EXPECT_EQ(CTCFData::GetTopologyVersion(file), QStringLiteral("0.0.0"));
    EXPECT_EQ(CTCFData::GetTopologyVersion(SandboxPath(QStringLiteral("none.tcf"))),
              QStringLiteral("0.0.0"));
}

// Every store operation opens its own trace scope; the version read and the serial
// write-back do not.
TEST(TcfDataTest, OperationsOpenTheirTraceScopes) {
    // Sets the shared writer's verbosity before the calls whose log lines are checked.
    CIndentWrite& writer = CIndentWrite::Instance();
    writer.SetVerbosity(3);
    CTCFData store;
    const QString file = SandboxPath(QStringLiteral("trace.tcf"));
    QString a, b, c, d;
    // Each entry pairs a method name with a call to it, and every call uses index 0, which the
    // first entry creates. SaveTopology runs before ClearTopology and LoadTopology, so the load
    // has a file to read.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"SetTcfItem", [&] { store.SetTcfItem(QStringLiteral("1-1"), QString()); }},
        {"GetTcfItem", [&] { store.GetTcfItem(QStringLiteral("1-1")); }},
        {"GetPartType", [&] { store.GetPartType(0); }},
        {"SetPartType", [&] { store.SetPartType(0, 1); }},
        {"GetMemoryType", [&] { store.GetMemoryType(0); }},
        {"SetMemoryType", [&] { store.SetMemoryType(0, 1); }},
        {"GetUILabel", [&] { store.GetUILabel(0); }},
        {"SetUILabel", [&] { store.SetUILabel(0, a); }},
        {"GetConfigFile", [&] { store.GetConfigFile(0); }},
        {"SetConfigFile", [&] { store.SetConfigFile(0, a); }},
        {"GetVerifyOption", [&] { store.GetVerifyOption(0); }},
        {"SetVerifyOption", [&] { store.SetVerifyOption(0, true); }},
        {"GetProgramRequiredOption", [&] { store.GetProgramRequiredOption(0); }},
        {"SetProgramRequiredOption", [&] { store.SetProgramRequiredOption(0, true); }},
        {"GetSerialType", [&] { store.GetSerialType(0); }},
        {"SetSerialType", [&] { store.SetSerialType(0, 1); }},
        {"GetSerialParamAlphaVal", [&] { store.GetSerialParamAlphaVal(0); }},
        {"GetSerialParamStartVal", [&] { store.GetSerialParamStartVal(0); }},
        {"GetSerialParamMaxVal", [&] { store.GetSerialParamMaxVal(0); }},
        {"GetSerialParamCurrentVal", [&] { store.GetSerialParamCurrentVal(0); }},
        {"GetSerialParamIncrementVal", [&] { store.GetSerialParamIncrementVal(0); }},
        {"SetSerialParamCurrentVal", [&] { store.SetSerialParamCurrentVal(0, a); }},
        {"SetSerialParams", [&] { store.SetSerialParams(0, a, b, c, 1, d, false); }},
        {"GetSerialParams", [&] { store.GetSerialParams(0, a, b, c, d); }},
        {"IsItemHub", [&] { store.IsItemHub(0); }},
        {"SetAsHubItem", [&] { store.SetAsHubItem(0, true); }},
        {"SetSaveStatus", [&] { store.SetSaveStatus(0); }},
        // Only the trace is looked at here.
        {"SaveTopology",
         [&] { static_cast<void>(store.SaveTopology(file, QStringLiteral("2.0"))); }},
        {"ClearTopology", [&] { store.ClearTopology(); }},
        {"LoadTopology", [&] { static_cast<void>(store.LoadTopology(file)); }},
    };
    for (const auto& [name, run] : operations) {
        // The log file's size before the call marks where that call's own lines begin.
        const qsizetype before = ReadBytes(QString::fromStdString(writer.FilePath())).size();
        run();
        const std::string added =
            ReadBytes(QString::fromStdString(writer.FilePath())).mid(before).toStdString();
        const std::string scope = std::string("CTCFData::") + name;
        // A scope opens with the qualified name followed by --->{ and closes with }//<--- followed
        // by the same name.
        EXPECT_NE(added.find(scope + "--->{"), std::string::npos) << name;
        EXPECT_NE(added.find("}//<---" + scope), std::string::npos) << name;
    }
    // The same before-and-after comparison, this time for the two calls that must log nothing
    // under CTCFData.
    const qsizetype before = ReadBytes(QString::fromStdString(writer.FilePath())).size();
    CTCFData::GetTopologyVersion(file);
    static_cast<void>(store.SaveSerialCurrent(file));
    EXPECT_FALSE(
        ReadBytes(QString::fromStdString(writer.FilePath())).mid(before).contains("CTCFData"));
}

} // namespace
