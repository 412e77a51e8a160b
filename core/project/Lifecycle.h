#pragma once
// The open project's life: new, open, save, save as, the save question and
// the demo projects, over the main window's model. Install() hands these
// commands to the main window (its menu, tool bar, recent list and closing).
#include <cstdint>
#include <string>
#include <vector>

namespace kalmeto {

class Dialogs;
class TMainForm;

class TProjectLifecycle {
public:
    TProjectLifecycle(TMainForm& form, Dialogs& dialogs);

    // Fills the main window's command slots and the recent list's click.
    void Install();

    bool ConfirmSaveChanges();
    void NewProject();
    void OpenCommand();
    void OpenProject(const std::string& path);
    void SaveProject();
    void SaveProjectAs();
    // True when the file was written.
    bool WriteProjectFile();
    void OpenDemo(int n);
    // A project image kept for recovery, opened as the modified project
    // under its own path (empty: a project without a file), so that
    // "Сохранить" writes it there. False when the image is refused.
    bool OpenRecovered(const std::vector<std::uint8_t>& image, const std::string& path);
    // The path OpenDemo opens.
    static std::string DemoPath(int n);

    // How the last OpenProject ended.
    enum class OpenResult { NotAsked, Cancelled, Opened, Refused, Unreadable, Empty };
    OpenResult LastOpen() const { return lastOpen_; }
    // The version byte of the last image read.
    int LastVersion() const { return lastVersion_; }
    // Why the last write failed (empty after a good one).
    const std::string& LastWriteError() const { return lastWriteError_; }

private:
    TMainForm& form_;
    Dialogs& dialogs_;
    OpenResult lastOpen_ = OpenResult::NotAsked;
    int lastVersion_ = 0;
    std::string lastWriteError_;
};

// The message of a file that cannot be opened.
std::string CannotOpenWarning(const std::string& path);
// The message of a save refused because a stored value lies beyond the money range.
std::string OutOfRangeSaveWarning(const std::string& fileName);

}  // namespace kalmeto
