// A sheet on the simulated bench with both page models bound to a recording window, as the
// real window binds them: the sheet's refresh, status and START calls reach the models.
#pragma once

#include "app/sheet.h"
#include "hub/device_data.h"
#include "pages/config_page_model.h"
#include "pages/programmer_page_model.h"
#include "tests/support/recording_window.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "topology/tcf_data.h"

#include <set>

namespace pagetest {

// Each override passes the call to RecordingWindow first, so the test's records stay complete, and
// then to the bound model. The null checks cover calls made before PageBench sets the pointers.
class PageWindow : public testsupport::RecordingWindow {
public:
    ConfigPageModel* config = nullptr;
    ProgrammerPageModel* programmer = nullptr;

    // Status lines are routed by page number: config page lines go to the config model and
    // programmer page lines to the programmer model.
    void AppendStatus(int page, const QString& line) override {
        RecordingWindow::AppendStatus(page, line);
        if (page == kConfigPage && config != nullptr) {
            config->AddStatus(line);
        } else if (page == kProgrammerPage && programmer != nullptr) {
            programmer->AddStatus(line);
        }
    }
    // Only activation of the programmer page reaches a model, through OnSetActive.
    void ActivatePage(int page) override {
        RecordingWindow::ActivatePage(page);
        if (page == kProgrammerPage && programmer != nullptr) {
            programmer->OnSetActive();
        }
    }
    void ShowExecutionOption(bool once) override {
        RecordingWindow::ShowExecutionOption(once);
        if (programmer != nullptr) {
            programmer->ShowExecutionOption(once);
        }
    }
    void ShowStartButton() override {
        RecordingWindow::ShowStartButton();
        if (programmer != nullptr) {
            programmer->ShowStartButton();
        }
    }
    void UpdateCfgSettingUI() override {
        RecordingWindow::UpdateCfgSettingUI();
        if (config != nullptr) {
            config->UpdateCfgSettingUI();
        }
    }
};

// As a base class it is constructed before every member of PageBench, so the core application
// exists before the window, the sheet and the models.
struct AppFirst {
    AppFirst() { testsupport::EnsureCoreApplication(); }
};

class PageBench : AppFirst {
public:
    // Members are initialized in declaration order, window, sheet, config, programmer. This order
    // lets sheet take window and the models take sheet.
    explicit PageBench(bool otpDump = false) : sheet(window), config(sheet), programmer(sheet) {
        // The models are bound before any OnInitDialog, so the sheet's start-up calls already
        // reach them.
        window.config = &config;
        window.programmer = &programmer;
        config.OnInitDialog(otpDump);
        programmer.OnInitDialog();
        // The tests look at what start-up showed, a failed one included.
        static_cast<void>(sheet.OnInitDialog());
    }
    // The sheet is torn down while the window and models it calls still exist.
    ~PageBench() { sheet.OnDestroy(); }
    // Copying is deleted because window holds pointers to this bench's own config and programmer;
    // a copy's window would point at the original's models.
    PageBench(const PageBench&) = delete;
    PageBench& operator=(const PageBench&) = delete;

    TreeItem* Item(const QString& topology) { return testsupport::ItemAt(sheet, topology); }
    void Select(const QString& topology) { sheet.SelectTreeItem(Item(topology)); }
    // Follows the tree item to its record's TCF index and returns that entry of the CTCFData
    // singleton by reference, so tests edit the data the pages read.
    TcfItem& Node(const QString& topology) {
        return CTCFData::Instance().Item(Item(topology)->Record()->GetTCFIndex());
    }
    // Reads the configuration page's controls only.
    const ControlState& Control(int id) const { return config.Controls().At(id); }
    // The enabled controls among `ids`.
    std::set<int> Enabled(std::initializer_list<int> ids) const {
        std::set<int> enabled;
        for (const int id : ids) {
            if (config.Controls().At(id).enabled) {
                enabled.insert(id);
            }
        }
        return enabled;
    }

    // This declaration order fixes the construction order the constructor depends on.
    PageWindow window;
    CSheet sheet;
    ConfigPageModel config;
    ProgrammerPageModel programmer;
};

// Every settings control of the configuration page.
inline constexpr std::initializer_list<int> kSettingsControls = {
    1003, 1053, 1054, 1004, 1005, 1055, 1024, 1012, 1006, 1020, 1015, 1040, 1041,
    1042, 1046, 1021, 1045, 1025, 1043, 1022, 1044, 1023, 1049, 1048, 1050, 1051};

} // namespace pagetest
