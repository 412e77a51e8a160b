#pragma once
// The message boxes and file dialogs of the program, with Qt.
#include <QMessageBox>
#include <QPointer>
#include <memory>

#include "ports/Dialogs.h"

class QFileDialog;
class QWidget;

namespace kalmeto::gui {

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool AskOkCancel(const std::string& text) override;
    void Warn(const std::string& text) override;
    int AskYesNoCancel(const std::string& text) override;
    int AskYesNo(const std::string& text) override;
    void ShowMessage(const std::string& caption, const std::string& text) override;
    void ShowError(const std::string& caption, const std::string& text) override;
    bool OpenFileDialog(const std::string& initialPath, std::string& path) override;
    bool SaveFileDialog(const std::string& initialPath, std::string& path) override;
    bool ExportFileDialog(const std::string& initialPath, const std::string& filter, const std::string& suffix,
                          std::string& path) override;

    // The boxes and dialogs as they are shown (the tests look at them).
    enum class BoxKind { OkCancel, Warning, YesNoCancel, YesNo };
    std::unique_ptr<QMessageBox> MakeBox(BoxKind kind, const std::string& text) const;
    std::unique_ptr<QFileDialog> MakeFileDialog(bool save, const std::string& initialPath) const;
    // The save dialog of an exported file (the report as PDF, the workbook).
    std::unique_ptr<QFileDialog> MakeExportDialog(const std::string& initialPath, const std::string& filter,
                                                  const std::string& suffix) const;
    // The question asked before an existing file is replaced.
    bool AskOverwrite(const QString& path) const;

private:
    QWidget* Parent() const;
    QPointer<QWidget> parent_;
};

// "\r\n" in the program's messages is a line break.
QString MessageText(const std::string& text);

}  // namespace kalmeto::gui
