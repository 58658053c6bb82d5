// AboutDlg: the About box (dialog 142) with the tool's icon, its name and its version, and
// the hub library in use.
#pragma once

#include <QDialog>

class QLabel;

class AboutDlg : public QDialog {
    Q_OBJECT

public:
    // The version is the project's own (CMake's project version), as the runner prints it.
    static constexpr const char* kVersionText = "Version " TESSARO_VERSION;

    explicit AboutDlg(QWidget* parent = nullptr);
    // Fills the version field (control 1062).
    bool OnInitDialog();
    // The hub library in use, shown below the tool's name.
    void SetHubLibraryText(const QString& text);

private:
    QLabel* hubLibrary_ = nullptr;
};
