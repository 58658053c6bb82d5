// Boards that come and go while the operator has a file dialog or a question of the
// configuration page open: the dialog's event loop builds the tree again under it, and what
// the operation does afterwards uses nothing that went with the old tree.
#include "event_fixture.h"
#include "tests/support/pumping_window.h"

#include "app/device_event.h"
#include "hub/device_data.h"
#include "pages/config_page_model.h"
#include "topology/tcf_data.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

class DialogEventTest : public EventTestBase<PumpingWindow> {
protected:
    void SetUp() override {
        EventTestBase::SetUp();
        ASSERT_TRUE(Sheet().RequestActivePage(kConfigPage));
        config = std::make_unique<ConfigPageModel>(Sheet());
        config->OnInitDialog(false);
    }

    // While a dialog is open, the second hub leaves and comes back: the tree is built twice.
    void SwapWhileOpen() {
        W().whenOpened = [this](const PumpingWindow::OpenBox&) {
            DeviceStatusNotifier(MakeTextBlock(second.Path()), hubabi::kEventRemoved);
            DeviceStatusNotifier(MakeTextBlock(second.Path()), hubabi::kEventArrived);
        };
        W().closeWhen = [this](const PumpingWindow::OpenBox& box) {
            return W()
                .StatusTexts()
                .mid(static_cast<qsizetype>(box.linesAtEntry))
                .contains(u"Device Arrived"_s);
        };
    }
    void Select(const QString& topology) {
        for (TreeItem* item : Sheet().GetTreeCtrl().AllItems()) {
            if (item->Record() != nullptr && item->Record()->GetInternalPortName() == topology) {
                Sheet().SelectTreeItem(item);
                return;
            }
        }
        ADD_FAILURE() << "no item " << topology.toStdString();
    }
    static TcfItem& Node(const QString& topology) {
        return CTCFData::Instance().Item(CTCFData::Instance().GetTcfItem(topology));
    }

    std::unique_ptr<ConfigPageModel> config;
};

TEST_F(DialogEventTest, SaveAndLoadDialogsOpenInTheTopologysFolderWhileTheTreeIsBuiltAgain) {
    for (const QString& topology : {u"1-1-1"_s, u"1-1-2"_s}) {
        Node(topology).configComplete = true;
    }
    ASSERT_TRUE(QDir::current().mkpath(u"line"_s));
    const QString saved = QDir::current().absoluteFilePath(u"line/saved.tcf"_s);
    W().fileAnswers = {saved, saved};
    SwapWhileOpen();

    EXPECT_EQ(Sheet().OnTopologySave(), CSheet::SaveResult::Saved);
    EXPECT_EQ(Sheet().OnTopologyLoad(), CSheet::LoadResult::Loaded);

    ASSERT_EQ(W().fileRequests.size(), 2U);
    EXPECT_EQ(W().fileRequests[0].directory, QFileInfo(tcf).absolutePath());
    EXPECT_EQ(W().fileRequests[1].directory, QFileInfo(saved).absolutePath());
    for (std::size_t box = 0; box < 2; ++box) {
        const QStringList lines = W().LinesWhileOpen(box);
        EXPECT_TRUE(lines.contains(u"Device Removed"_s)) << box;
        EXPECT_TRUE(lines.contains(u"Device Arrived"_s)) << box;
    }
    EXPECT_TRUE(Sheet().IsTopologySaved());
    EXPECT_EQ(Sheet().GetCurrentTopologyFile(), saved);
    EXPECT_EQ(ReadTopologyValue(saved, u"1-1-1"_s, u"SERCURRENT"_s), u"0001"_s);
}

TEST_F(DialogEventTest, BrowseAndResetLeaveANodeAloneThatTheRebuildTookOffThePage) {
    const QString oldFile = QDir::current().absoluteFilePath(u"old/old.cfg"_s);
    const QString newFile = QDir::current().absoluteFilePath(u"new.cfg"_s);
    Node(u"1-1-1"_s).configFile = oldFile;
    Node(u"1-1-1"_s).serialParamsSet = true;

    // The selection goes with the tree built while the dialog is open: the file chosen is
    // not written into a node the page no longer shows.
    Select(u"1-1-1"_s);
    SwapWhileOpen();
    W().fileAnswers = {newFile};
    config->OnBnClickedButtonBrowse();
    ASSERT_EQ(W().fileRequests.size(), 1U);
    EXPECT_EQ(W().fileRequests[0].directory, QFileInfo(oldFile).absolutePath());
    EXPECT_EQ(Sheet().SelectedDevice(), nullptr);
    EXPECT_EQ(Node(u"1-1-1"_s).configFile, oldFile);
    EXPECT_TRUE(Sheet().IsTopologySaved());

    // Reset answered OK while the tree was built again: the scheme stays.
    Select(u"1-1-1"_s);
    W().messageAnswers = {MessageAnswer::Ok};
    config->OnBnClickedButtonReset();
    ASSERT_EQ(W().messages.size(), 1U);
    EXPECT_TRUE(Node(u"1-1-1"_s).serialParamsSet);
    EXPECT_TRUE(Sheet().IsTopologySaved());

    // Without a board coming or going, the choice goes into the node.
    W().whenOpened = nullptr;
    W().closeWhen = nullptr;
    Select(u"1-1-1"_s);
    W().fileAnswers = {newFile};
    config->OnBnClickedButtonBrowse();
    EXPECT_EQ(Node(u"1-1-1"_s).configFile, newFile);
    EXPECT_FALSE(Sheet().IsTopologySaved());
}

} // namespace
} // namespace testsupport
