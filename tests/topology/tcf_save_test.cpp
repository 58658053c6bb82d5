/*
 * Checks SaveTopology and SaveSerialCurrent by the exact bytes they leave. The results are
 * compared with fixed expected files, with a file built key by key through the reference
 * private-profile calls, and with a reload through LoadTopology. SaveTopology writes a Header with
 * Count and Version, then every node marked by SetSaveStatus, with a key set that depends on the
 * kind of node. SaveSerialCurrent changes only the counter lines of hubs with a counter scheme.
 * Both refuse a line break or NUL before touching the file, report through TcfWriteError, replace
 * the file in one step and keep a higher counter that another copy stored meanwhile.
 */
#include "tests/topology/private_profile.h"
#include "topology/tcf_data.h"

#include "test_files.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The version every save in these tests writes into Header.
const QString kVersion = QStringLiteral("2.0");

// The file's inode number, or 0 when stat fails. An unchanged inode shows the file was not
// replaced.
ino_t Inode(const QString& path) {
    struct stat info {};
    return ::stat(qPrintable(path), &info) == 0 ? info.st_ino : 0;
}

// Adds a hub marked for saving, with the given serial type and a fixed scheme: KX, 0100 to 0999,
// step 5, current 0105, hex format off. Returns the new node's index.
int AddHub(CTCFData& store, const QString& topology, int serialType) {
    const int index = store.SetTcfItem(topology, QStringLiteral("Hub ") + topology);
    store.SetAsHubItem(index, true);
    store.SetPartType(index, kPartAsterFamily);
    store.SetMemoryType(index, kMemorySpiPartialCfg);
    store.SetVerifyOption(index, true);
    store.SetSerialType(index, serialType);
    store.SetSerialParams(index, QStringLiteral("KX"), QStringLiteral("0100"),
                          QStringLiteral("0999"), 5, QStringLiteral("0105"), false);
    store.SetSaveStatus(index);
    return index;
}

// Adds a non-hub node labelled Dev and marks it for saving.
int AddDevice(CTCFData& store, const QString& topology) {
    const int index = store.SetTcfItem(topology, QStringLiteral("Dev"));
    store.SetSaveStatus(index);
    return index;
}

// Key names of one section of a file written with CR LF line ends, in file order.
std::vector<std::string> SectionKeys(const std::string& bytes, const std::string& section) {
    std::vector<std::string> keys;
    bool inside = false;
    std::size_t pos = 0;
    // Walks the file line by line. A missing final CR LF still yields the last line, and stepping
    // two past the end stops the loop.
    while (pos < bytes.size()) {
        std::size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        const std::string line = bytes.substr(pos, end - pos);
        pos = end + 2;
        // A header line switches the state. Only a header whose name matches exactly, in the same
        // case, counts as inside.
        if (!line.empty() && line.front() == '[') {
            inside = line == "[" + section + "]";
        } else if (inside) {
            // The text before '=' is the key. A line without '=' is taken whole.
            keys.push_back(line.substr(0, line.find('=')));
        }
    }
    return keys;
}

// What SaveTopology writes for AddHub(1-1, decimal scheme) followed by AddDevice(1-1-2). The hub
// gets fourteen keys in a fixed order, with unset ones such as DOPROGRAM and BCFGFILE still
// written, and the device gets two.
const QByteArray kExampleFile = "[Header]\r\n"
                                "Count=2\r\n"
                                "Version=2.0\r\n"
                                "[1-1]\r\n"
                                "UINAME=Hub 1-1\r\n"
                                "ISHUB=1\r\n"
                                "PTYPE=1\r\n"
                                "MEMTYPE=0\r\n"
                                "VERIFY=1\r\n"
                                "DOPROGRAM=0\r\n"
                                "BCFGFILE=\r\n"
                                "SERTYPE=2\r\n"
                                "SERALPHA=KX\r\n"
                                "SERSTART=0100\r\n"
                                "SERMAX=0999\r\n"
                                "SERINC=5\r\n"
                                "SERCURRENT=0105\r\n"
                                "SERHEXFMT=0\r\n"
                                "[1-1-2]\r\n"
                                "UINAME=Dev\r\n"
                                "ISHUB=0\r\n";

TEST(TcfSaveTest, WritesHeaderThenMarkedNodesWithTheirKeys) {
    CTCFData store;
    AddHub(store, QStringLiteral("1-1"), kSerialSchemeDec);
    AddDevice(store, QStringLiteral("1-1-2"));
    const QString file = SandboxPath(QStringLiteral("example.tcf"));
    TcfWriteError error;
    ASSERT_TRUE(store.SaveTopology(file, kVersion, &error));
    // A successful save sets the error kind to kNone.
    EXPECT_EQ(error.kind, TcfWriteError::kNone);
    EXPECT_EQ(ReadBytes(file), kExampleFile);
}

TEST(TcfSaveTest, KeySetDependsOnTheKindOfNode) {
    // The three key sets: a non-hub writes two keys, a hub writes eight up to SERTYPE, and a hub
    // with a counter scheme writes six more.
    const std::vector<std::string> plain = {"UINAME", "ISHUB"};
    const std::vector<std::string> hub = {"UINAME", "ISHUB",     "PTYPE",    "MEMTYPE",
                                          "VERIFY", "DOPROGRAM", "BCFGFILE", "SERTYPE"};
    std::vector<std::string> scheme = hub;
    for (const char* key :
         {"SERALPHA", "SERSTART", "SERMAX", "SERINC", "SERCURRENT", "SERHEXFMT"}) {
        scheme.push_back(key);
    }
    struct Case {
        bool isHub;
        int serialType;
        const std::vector<std::string>& keys;
    };
    // A non-hub writes no hub keys even with a scheme set. The copy type, no type and the unknown
    // type 9 give the hub set, and only the hex and decimal schemes add the counter keys.
    const Case cases[] = {
        {false, kSerialSchemeHex, plain}, {true, kSerialCopyUuid, hub},
        {true, kSerialSchemeHex, scheme}, {true, kSerialSchemeDec, scheme},
        {true, kSerialNone, hub},         {true, 9, hub},
    };
    CTCFData store;
    for (const Case& c : cases) {
        // Topologies run from 1-1 to 1-6, because each name is taken from the count before its
        // node is added.
        const int index =
            AddHub(store, QStringLiteral("1-%1").arg(store.Count() + 1), c.serialType);
        // AddHub always makes a hub, so this line turns the first case back into a non-hub.
        store.SetAsHubItem(index, c.isHub);
    }
    const QString file = SandboxPath(QStringLiteral("keys.tcf"));
    ASSERT_TRUE(store.SaveTopology(file, kVersion));
    const std::string bytes = ReadBytes(file).toStdString();
    for (int i = 0; i < store.Count(); ++i) {
        EXPECT_EQ(SectionKeys(bytes, "1-" + std::to_string(i + 1)), cases[i].keys) << i;
    }
    // Header holds Count and then Version, and nothing more.
    EXPECT_EQ(SectionKeys(bytes, "Header"), (std::vector<std::string>{"Count", "Version"}));
}

TEST(TcfSaveTest, UnmarkedNodesCountButAreNotWritten) {
    CTCFData store;
    AddDevice(store, QStringLiteral("1-1"));
    store.SetTcfItem(QStringLiteral("1-2"), QStringLiteral("absent"));
    AddDevice(store, QStringLiteral("1-3"));
    const QString file = SandboxPath(QStringLiteral("three.tcf"));
    ASSERT_TRUE(store.SaveTopology(file, kVersion));
    // Count is the number of nodes in the store, three here, although the unmarked 1-2 gets no
    // section.
    EXPECT_EQ(ini::GetPrivateProfileInt(QStringLiteral("Header"), QStringLiteral("Count"), 0, file),
              3);
    EXPECT_EQ(
        ini::GetPrivateProfileSectionNames(file),
        (QStringList{QStringLiteral("Header"), QStringLiteral("1-1"), QStringLiteral("1-3")}));
}

// The file is exactly what writing key by key into an empty file gives, whatever was there.
TEST(TcfSaveTest, MatchesTheKeyByKeyWriterFromAnEmptyFile) {
    CTCFData store;
    AddHub(store, QStringLiteral("1-1"), kSerialSchemeHex);
    AddDevice(store, QStringLiteral("1-2"));
    AddDevice(store, QStringLiteral("1-1")); // same section: its keys land in the first one
    // A node named header shares the Header section, since names match regardless of case, so its
    // keys are appended there.
    AddHub(store, QStringLiteral("header"), kSerialNone);
    // A non-ASCII config path checks that the save encodes text the same way the reference writer
    // does.
    store.SetConfigFile(0, QStringLiteral("/d\u00E9j\u00E0/a.cfg"));

    const QString reference = SandboxPath(QStringLiteral("reference.tcf"));
    // Each put is one reference write into a file that starts out absent, in the same order
    // SaveTopology writes its keys.
    auto put = [&](const QString& section, const char* key, const QString& value) {
        ASSERT_TRUE(
            ini::WritePrivateProfileString(section, QString::fromLatin1(key), value, reference));
    };
    // Count comes from the store's size, counting marked and unmarked nodes alike.
    put(QStringLiteral("Header"), "Count", QString::number(store.Count()));
    put(QStringLiteral("Header"), "Version", kVersion);
    for (int i = 0; i < store.Count(); ++i) {
        const TcfItem& item = store.Item(i);
        put(item.topology, "UINAME", item.uiLabel);
        put(item.topology, "ISHUB", item.isHub ? QStringLiteral("1") : QStringLiteral("0"));
        // A non-hub stops after its label and hub flag.
        if (!item.isHub) {
            continue;
        }
        put(item.topology, "PTYPE", QString::number(item.partType));
        put(item.topology, "MEMTYPE", QString::number(item.memoryType));
        put(item.topology, "VERIFY", item.verify ? QStringLiteral("1") : QStringLiteral("0"));
        put(item.topology, "DOPROGRAM",
            item.programRequired ? QStringLiteral("1") : QStringLiteral("0"));
        put(item.topology, "BCFGFILE", item.configFile);
        put(item.topology, "SERTYPE", QString::number(item.serialType));
        // Only the hex and decimal schemes carry the six counter keys.
        if (item.serialType == kSerialSchemeHex || item.serialType == kSerialSchemeDec) {
            put(item.topology, "SERALPHA", item.serialAlpha);
            put(item.topology, "SERSTART", item.serialStart);
            put(item.topology, "SERMAX", item.serialMax);
            put(item.topology, "SERINC", QString::number(item.serialIncrement));
            put(item.topology, "SERCURRENT", item.serialCurrent);
            put(item.topology, "SERHEXFMT",
                item.serialHexFormat ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }

    const QString file = SandboxPath(QStringLiteral("saved.tcf"));
    // Old content with another Count, a section the store lacks and a comment. None of it survives
    // the save.
    WriteBytes(file, "[Header]\r\nCount=9\r\nVersion=1.0\r\n[9-9]\r\nUINAME=old\r\n; note\r\n");
    ASSERT_TRUE(store.SaveTopology(file, kVersion));
    // Byte for byte equal, including where the duplicate 1-1 and the header hub put their keys.
    EXPECT_EQ(ReadBytes(file), ReadBytes(reference));
}

TEST(TcfSaveTest, SavedFileLoadsBackUnchanged) {
    const QString file = SandboxPath(QStringLiteral("round.tcf"));
    WriteBytes(file, kExampleFile);
    CTCFData store;
    ASSERT_TRUE(store.LoadTopology(file));
    for (int i = 0; i < store.Count(); ++i) {
        // Loaded nodes are not marked for saving, so each one is marked before the save.
        store.SetSaveStatus(i);
    }
    const QString again = SandboxPath(QStringLiteral("again.tcf"));
    ASSERT_TRUE(store.SaveTopology(again, kVersion));
    // The save reproduces the very file the nodes were loaded from.
    EXPECT_EQ(ReadBytes(again), kExampleFile);

    CTCFData reloaded;
    ASSERT_TRUE(reloaded.LoadTopology(again));
    // The reload yields the same nodes in the same order, with every field equal.
    ASSERT_EQ(reloaded.Count(), store.Count());
    for (int i = 0; i < store.Count(); ++i) {
        const TcfItem& a = store.Item(i);
        const TcfItem& b = reloaded.Item(i);
        EXPECT_EQ(a.topology, b.topology);
        EXPECT_EQ(a.uiLabel, b.uiLabel);
        EXPECT_EQ(a.isHub, b.isHub);
        EXPECT_EQ(a.partType, b.partType);
        EXPECT_EQ(a.memoryType, b.memoryType);
        EXPECT_EQ(a.configFile, b.configFile);
        EXPECT_EQ(a.verify, b.verify);
        EXPECT_EQ(a.programRequired, b.programRequired);
        EXPECT_EQ(a.serialType, b.serialType);
        EXPECT_EQ(a.serialAlpha, b.serialAlpha);
        EXPECT_EQ(a.serialStart, b.serialStart);
        EXPECT_EQ(a.serialMax, b.serialMax);
        EXPECT_EQ(a.serialIncrement, b.serialIncrement);
        EXPECT_EQ(a.serialCurrent, b.serialCurrent);
        EXPECT_EQ(a.serialHexFormat, b.serialHexFormat);
        EXPECT_EQ(a.serialParamsSet, b.serialParamsSet);
    }
}

// One value to spoil and the key the refusal must name.
struct BadValueCase {
    const char* key;
    std::function<void(CTCFData&, int)> spoil;
};

TEST(TcfSaveTest, LineBreakOrNulInAWrittenValueRefusesTheWholeSave) {
    // The line break is followed by text laid out as a section header and a key line.
    const QString bad = QStringLiteral("/cfg/a.cfg\r\n[1-1]\r\nISHUB=0");
    // The counter texts are spoiled through Item() directly, and the labels and config path
    // through their setters.
    const BadValueCase cases[] = {
        {"UINAME", [&](CTCFData& s, int i) { s.SetUILabel(i, bad); }},
        {"BCFGFILE", [](CTCFData& s, int i) { s.SetConfigFile(i, QStringLiteral("/a\nb")); }},
        {"BCFGFILE", [](CTCFData& s, int i) { s.SetConfigFile(i, QStringLiteral("/a\rb")); }},
        {"SERALPHA", [](CTCFData& s, int i) { s.Item(i).serialAlpha = QStringLiteral("K\nX"); }},
        {"SERSTART", [](CTCFData& s, int i) { s.Item(i).serialStart = QStringLiteral("\n"); }},
        {"SERMAX", [](CTCFData& s, int i) { s.Item(i).serialMax = QStringLiteral("9\r"); }},
        {"SERCURRENT",
         [](CTCFData& s, int i) { s.SetSerialParamCurrentVal(i, QStringLiteral("1\n")); }},
        {"UINAME", [](CTCFData& s, int i) { s.SetUILabel(i, QStringLiteral("a") + QChar(0)); }},
    };
    const QString file = SandboxPath(QStringLiteral("bad.tcf"));
    for (const BadValueCase& c : cases) {
        SCOPED_TRACE(c.key);
        WriteBytes(file, kExampleFile);
        CTCFData store;
        // The spoiled node is the hub at index 1, after a clean device. The check for 1-2
        // therefore shows that the error names the offending node.
        AddDevice(store, QStringLiteral("1-1"));
        const int index = AddHub(store, QStringLiteral("1-2"), kSerialSchemeHex);
        c.spoil(store, index);
        // The folder listing taken before the save, to show that no temporary file is left behind.
        const QStringList entries = FolderEntries(QDir::currentPath());
        TcfWriteError error;
        EXPECT_FALSE(store.SaveTopology(file, kVersion, &error));
        EXPECT_EQ(error.kind, TcfWriteError::kBadValue);
        EXPECT_EQ(error.node, QStringLiteral("1-2"));
        EXPECT_EQ(error.key, QLatin1String(c.key));
        // The old file is untouched, because the whole save was refused.
        EXPECT_EQ(ReadBytes(file), kExampleFile);
        EXPECT_EQ(FolderEntries(QDir::currentPath()), entries);
    }
}

TEST(TcfSaveTest, RefusalNamesNodeAndKeyForTheOperator) {
    CTCFData store;
    const int index = AddHub(store, QStringLiteral("1-1-2"), kSerialNone);
    store.SetConfigFile(index, QStringLiteral("/cfg/a\nb.cfg"));
    TcfWriteError error;
    const QString file = SandboxPath(QStringLiteral("msg.tcf"));
    EXPECT_FALSE(store.SaveTopology(file, kVersion, &error));
    // The message joins node, key and reason as "Cannot write <node> <key>: <reason>".
    EXPECT_EQ(error.Message(file),
              QStringLiteral("Cannot write 1-1-2 BCFGFILE: the value holds a line break"));
    // No file was created, since nothing was written.
    EXPECT_FALSE(QFileInfo::exists(file));

    store.SetConfigFile(index, QString());
    // Clearing the path removes the first fault, so the NUL in the label is now what blocks the
    // save.
    store.SetUILabel(index, QStringLiteral("x") + QChar(0));
    EXPECT_FALSE(store.SaveTopology(file, kVersion, &error));
    EXPECT_EQ(error.Message(file),
              QStringLiteral("Cannot write 1-1-2 UINAME: the value holds a NUL character"));

    store.SetUILabel(index, QString());
    // A bad version is reported under the node name Header and the key Version.
    EXPECT_FALSE(store.SaveTopology(file, QStringLiteral("2.0\r\n[x]"), &error));
    EXPECT_EQ(error.Message(file),
              QStringLiteral("Cannot write Header Version: the value holds a line break"));

    CTCFData named;
    // A ']' cannot be part of a section header. The refusal carries no key, and its message leaves
    // the key out.
    AddDevice(named, QStringLiteral("1-1]"));
    EXPECT_FALSE(named.SaveTopology(file, kVersion, &error));
    EXPECT_EQ(error.kind, TcfWriteError::kBadValue);
    EXPECT_TRUE(error.key.isEmpty());
    EXPECT_EQ(error.Message(file),
              QStringLiteral("Cannot write 1-1]: the topology string holds ']'"));
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Only values that would be written are checked. A non-hub's config path, the counter of a hub
// without a scheme and an unmarked node's label are left unchecked.
TEST(TcfSaveTest, ValuesThatAreNotWrittenDoNotBlockTheSave) {
    CTCFData store;
    const int device = AddDevice(store, QStringLiteral("1-1"));
    store.SetConfigFile(device, QStringLiteral("/a\nb")); // a non-hub's file is not written
    const int uuidHub = AddHub(store, QStringLiteral("1-2"), kSerialCopyUuid);
    store.SetSerialParamCurrentVal(uuidHub, QStringLiteral("x\ny")); // no counter scheme
    const int absent = store.SetTcfItem(QStringLiteral("1-3"), QStringLiteral("a\r\nb"));
    (void)absent; // not marked for saving
    EXPECT_TRUE(store.SaveTopology(SandboxPath(QStringLiteral("ok.tcf")), kVersion));
}

TEST(TcfSaveTest, WriteFailureIsReportedAndLeavesNothingBehind) {
    CTCFData store;
    AddDevice(store, QStringLiteral("1-1"));
    TcfWriteError error;

    const QString folder = SandboxPath(QStringLiteral("folder.tcf"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The listing of the working folder, compared after the failures.
    const QStringList entries = FolderEntries(QDir::currentPath());
    // A folder in place of the file cannot be replaced. The error then carries a nonempty detail
    // text.
    EXPECT_FALSE(store.SaveTopology(folder, kVersion, &error));
    EXPECT_EQ(error.kind, TcfWriteError::kWriteFailed);
    EXPECT_FALSE(error.detail.isEmpty());
    // The message names the path and follows it with ': '.
    EXPECT_TRUE(error.Message(folder).startsWith(QStringLiteral("Cannot write ") + folder +
                                                 QStringLiteral(": ")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(FolderEntries(QDir::currentPath()), entries);

    const QString nowhere = SandboxPath(QStringLiteral("missing/dir/t.tcf"));
    EXPECT_FALSE(store.SaveTopology(nowhere, kVersion, &error));
    EXPECT_EQ(error.kind, TcfWriteError::kWriteFailed);

    // A decimal-scheme hub gives SaveSerialCurrent a counter to write, so it must reach the file
    // and fail as well.
    AddHub(store, QStringLiteral("1-2"), kSerialSchemeDec);
    // The error is reset, so the kind checked below comes from this call alone.
    error = TcfWriteError{};
    EXPECT_FALSE(store.SaveSerialCurrent(folder, &error));
    EXPECT_EQ(error.kind, TcfWriteError::kWriteFailed);
    EXPECT_EQ(FolderEntries(QDir::currentPath()), entries);
}

TEST(TcfSaveTest, ReadOnlyFolderKeepsTheOldFile) {
    const QString folder = SandboxPath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/t.tcf");
    WriteBytes(file, kExampleFile);
    // Read and search rights only, so no file can be made or renamed inside the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // When the permissions do not bind the current user, the test restores the rights and skips
    // instead of checking.
    if (::access(qPrintable(folder), W_OK) == 0) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions do not bind this user";
    }
    CTCFData store;
    AddHub(store, QStringLiteral("1-1"), kSerialSchemeDec);
    // A changed counter gives SaveSerialCurrent something to write.
    store.SetSerialParamCurrentVal(0, QStringLiteral("0110"));
    TcfWriteError error;
    EXPECT_FALSE(store.SaveTopology(file, kVersion, &error));
    EXPECT_EQ(error.kind, TcfWriteError::kWriteFailed);
    EXPECT_FALSE(store.SaveSerialCurrent(file, &error));
    EXPECT_EQ(error.kind, TcfWriteError::kWriteFailed);
    // Write rights are restored before the final checks.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ReadBytes(file), kExampleFile);
    // Only the original file remains, so neither failed save left a temporary file.
    EXPECT_EQ(FolderEntries(folder), QStringList{QStringLiteral("t.tcf")});
}

TEST(TcfSaveTest, SavesReplaceTheFileInOneStep) {
    const QString file = SandboxPath(QStringLiteral("atomic.tcf"));
    const QString link = SandboxPath(QStringLiteral("atomic.link"));
    WriteBytes(file, kExampleFile);
    ASSERT_EQ(::link(qPrintable(file), qPrintable(link)), 0);
    CTCFData store;
    // The loaded counter is 0105. Setting 0110 gives the write-back a change to make.
    ASSERT_TRUE(store.LoadTopology(file));
    const QStringList entries = FolderEntries(QDir::currentPath());
    store.SetSerialParamCurrentVal(0, QStringLiteral("0110"));
    ASSERT_TRUE(store.SaveSerialCurrent(file));
    EXPECT_EQ(ReadBytes(link), kExampleFile); // the old file itself was never rewritten
    // Marking node 0 makes the full save write that node too.
    store.SetSaveStatus(0);
    ASSERT_TRUE(store.SaveTopology(file, kVersion));
    EXPECT_EQ(ReadBytes(link), kExampleFile);
    EXPECT_EQ(FolderEntries(QDir::currentPath()), entries); // no temporary file left over
}

TEST(TcfSaveTest, SerialWriteBackChangesOnlyCounterLines) {
    // LF line ends, a comment, blank lines and a key in other case with blanks around it. [1-3]
    // lacks SERCURRENT, and the last line has no line end.
    const QByteArray before = "; bench A\n"
                              "[Header]\nCount=3\nVersion=2.0\n\n"
                              "[1-1]\nUINAME=Top\nISHUB=1\nSERTYPE=1\nSERALPHA=A\n"
                              "SERSTART=0001\nSERMAX=00FF\nSERINC=1\n serCurrent = 0005 \n"
                              "SERHEXFMT=1\n\n"
                              "[1-2]\nISHUB=1\nSERTYPE=0\nSERCURRENT=keep\nNOTE=Caf\xE9\n\n"
                              "[1-3]\nISHUB=1\nSERTYPE=2\nSERSTART=10\nSERMAX=99\n\n"
                              "[1-5]\nISHUB=0\nSERTYPE=1\nSERCURRENT=7";
    // Only counter lines change. The odd-case line keeps its spelling and leading blank but loses
    // the trailing one, and [1-3] gets SERCURRENT at its end before the blank line. The last line
    // gains a CR LF, and hub 1-4 is added as a section holding only its counter; new lines use CR
    // LF.
    const QByteArray after = "; bench A\n"
                             "[Header]\nCount=3\nVersion=2.0\n\n"
                             "[1-1]\nUINAME=Top\nISHUB=1\nSERTYPE=1\nSERALPHA=A\n"
                             "SERSTART=0001\nSERMAX=00FF\nSERINC=1\n serCurrent = 0006\n"
                             "SERHEXFMT=1\n\n"
                             "[1-2]\nISHUB=1\nSERTYPE=0\nSERCURRENT=keep\nNOTE=Caf\xE9\n\n"
                             "[1-3]\nISHUB=1\nSERTYPE=2\nSERSTART=10\nSERMAX=99\n"
                             "SERCURRENT=12\r\n\n"
                             "[1-5]\nISHUB=0\nSERTYPE=1\nSERCURRENT=7\r\n"
                             "[1-4]\r\nSERCURRENT=DONE\r\n";
    const QString file = SandboxPath(QStringLiteral("serial.tcf"));
    WriteBytes(file, before);
    CTCFData store;
    ASSERT_TRUE(store.LoadTopology(file));
    // [1-1], [1-2], [1-3] and [1-5] load as nodes 0 to 3.
    ASSERT_EQ(store.Count(), 4);
    store.SetSerialParamCurrentVal(0, QStringLiteral("0006"));
    store.SetSerialParamCurrentVal(1, QStringLiteral("zzz")); // Copy UUID: not written
    // 1-3 has no stored counter, so a line for it is added.
    store.SetSerialParamCurrentVal(2, QStringLiteral("12"));
    store.SetSerialParamCurrentVal(3, QStringLiteral("8")); // not a hub: not written
    // A hub that is missing from the file gets a section of its own.
    const int added = AddHub(store, QStringLiteral("1-4"), kSerialSchemeDec);
    store.SetSerialParamCurrentVal(added, QStringLiteral("DONE"));
    TcfWriteError error;
    ASSERT_TRUE(store.SaveSerialCurrent(file, &error));
    EXPECT_EQ(error.kind, TcfWriteError::kNone);
    EXPECT_EQ(ReadBytes(file), after);
}

TEST(TcfSaveTest, SerialWriteBackWithoutCountersLeavesTheFileAlone) {
    CTCFData store;
    AddHub(store, QStringLiteral("1-1"), kSerialCopyUuid);
    AddDevice(store, QStringLiteral("1-2"));
    const QString missing = SandboxPath(QStringLiteral("never.tcf"));
    // With no hub that has a counter scheme, the write-back succeeds without creating the file.
    EXPECT_TRUE(store.SaveSerialCurrent(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString file = SandboxPath(QStringLiteral("same.tcf"));
    WriteBytes(file, kExampleFile);
    CTCFData loaded;
    ASSERT_TRUE(loaded.LoadTopology(file));
    const ino_t inode = Inode(file);
    EXPECT_TRUE(loaded.SaveSerialCurrent(file)); // counters as in the file: nothing to write
    // The same inode shows the file was not replaced.
    EXPECT_EQ(Inode(file), inode);
    EXPECT_EQ(ReadBytes(file), kExampleFile);
}

TEST(TcfSaveTest, SerialWriteBackRefusesALineBreak) {
    const QString file = SandboxPath(QStringLiteral("refuse.tcf"));
    WriteBytes(file, kExampleFile);
    CTCFData store;
    ASSERT_TRUE(store.LoadTopology(file));
    // The value carries a line break followed by a key line.
    store.SetSerialParamCurrentVal(0, QStringLiteral("0110\r\nISHUB=0"));
    TcfWriteError error;
    EXPECT_FALSE(store.SaveSerialCurrent(file, &error));
    EXPECT_EQ(error.kind, TcfWriteError::kBadValue);
    EXPECT_EQ(error.Message(file),
              QStringLiteral("Cannot write 1-1 SERCURRENT: the value holds a line break"));
    // The value is refused before anything is written, so the file keeps its bytes.
    EXPECT_EQ(ReadBytes(file), kExampleFile);
}

// The file's counter section stands in for what another copy of the tool stored meanwhile.
QByteArray CounterFile(const QByteArray& section, const QByteArray& start,
                       const QByteArray& current) {
    // Every key appears in the order SaveTopology writes them. A full save of the loaded node
    // therefore reproduces these bytes when only the counter differs.
    return "[Header]\r\nCount=1\r\nVersion=2.0\r\n[" + section +
           "]\r\nUINAME=\r\nISHUB=1\r\nPTYPE=0\r\nMEMTYPE=3\r\nVERIFY=0\r\nDOPROGRAM=1\r\n"
           "BCFGFILE=\r\nSERTYPE=2\r\nSERALPHA=KZ\r\nSERSTART=" +
           start + "\r\nSERMAX=9999\r\nSERINC=1\r\nSERCURRENT=" + current + "\r\nSERHEXFMT=0\r\n";
}

TEST(TcfSaveTest, SectionsAreAddressedByTheBytesTheyWereReadUnder) {
    // "\xff" is no UTF-8: a name rebuilt from the decoded text would be another section.
    const QByteArray section = "1-\xff-1";
    const QString file = SandboxPath(QStringLiteral("bytes.tcf"));
    WriteBytes(file, CounterFile(section, "0001", "0005"));
    CTCFData store;
    ASSERT_TRUE(store.LoadTopology(file));
    ASSERT_EQ(store.Count(), 1);
    store.SetSerialParamCurrentVal(0, QStringLiteral("0006"));
    // The write-back finds the section under its original bytes and changes only SERCURRENT.
    ASSERT_TRUE(store.SaveSerialCurrent(file));
    EXPECT_EQ(ReadBytes(file), CounterFile(section, "0001", "0006"));

    // A full save also writes the section name back as the same bytes.
    store.SetSaveStatus(0);
    ASSERT_TRUE(store.SaveTopology(file, kVersion));
    EXPECT_EQ(ReadBytes(file), CounterFile(section, "0001", "0006"));
}

TEST(TcfSaveTest, CounterWritesNeverMoveAStoredCounterBackwards) {
    const struct {
        const char* stored; // what another copy of the tool left in the file
        const char* here;   // this copy's counter
        const char* result; // in the file and in the node afterwards
    } cases[] = {
        {"0009", "0006", "0009"}, {"0005", "0006", "0006"}, {"DONE", "0006", "DONE"},
        {"0006", "DONE", "DONE"}, {"0100", "0099", "0100"},
    };
    const QString file = SandboxPath(QStringLiteral("shared.tcf"));
    // Of the stored counter and the local one, the larger is kept, and DONE outranks a number on
    // either side. The kept value also goes back into the node.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " stored, " + c.here + " here");
        // SaveSerialCurrent and a full SaveTopology apply the same rule.
        for (const bool fullSave : {false, true}) {
            // Each round loads 0005, then rewrites the file with another copy's counter before
            // saving.
            WriteBytes(file, CounterFile("1-1", "0001", "0005"));
            CTCFData store;
            ASSERT_TRUE(store.LoadTopology(file));
            WriteBytes(file, CounterFile("1-1", "0001", c.stored));
            store.SetSerialParamCurrentVal(0, QString::fromLatin1(c.here));
            store.SetSaveStatus(0);
            ASSERT_TRUE(fullSave ? store.SaveTopology(file, kVersion)
                                 : store.SaveSerialCurrent(file));
            EXPECT_EQ(ReadBytes(file), CounterFile("1-1", "0001", c.result));
            EXPECT_EQ(store.GetSerialParamCurrentVal(0), QString::fromLatin1(c.result));
        }
    }
    // A scheme the operator changed is saved as it stands: its counter is a new one.
    WriteBytes(file, CounterFile("1-1", "0001", "0009"));
    CTCFData store;
    ASSERT_TRUE(store.LoadTopology(file));
    // A new start of 0005 with current 0005, although the file holds 0009.
    store.SetSerialParams(0, QStringLiteral("KZ"), QStringLiteral("0005"), QStringLiteral("9999"),
                          1, QStringLiteral("0005"), false);
    store.SetSaveStatus(0);
    ASSERT_TRUE(store.SaveTopology(file, kVersion));
    // The lower counter is written, because the scheme itself was changed.
    EXPECT_EQ(ReadBytes(file), CounterFile("1-1", "0005", "0005"));
}

} // namespace
