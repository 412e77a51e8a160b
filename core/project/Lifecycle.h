#pragma once
// The open project's life: new, open, save, save as, the save question and
// the demo projects, over the main window's model. Install() hands these
// commands to the main window (its menu, tool bar, recent list and closing).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ProgramPaths.h"

namespace kalmeto {

class Dialogs;
class OpenProgress;
class TMainWindow;

class TProjectLifecycle {
public:
    TProjectLifecycle(TMainWindow& form, Dialogs& dialogs);

    // Fills the main window's command slots and the recent list's click.
    void Install();

    bool ConfirmSaveChanges();
    void NewProject();
    void OpenCommand();
    void OpenProject(const std::string& path);
    void SaveProject();
    void SaveProjectAs();
    // Writes the project to FileName; true when the file was written. A failed
    // write is shown in the error box with the path and the system's reason.
    bool WriteProjectFile();
    // Opens a demo as a new, unnamed project holding its content.
    void OpenDemo(int n);
    // A project image kept for recovery, opened as the modified project
    // under its own path (empty: a project without a file), so that
    // "Сохранить" writes it there. False when the image is refused. A file
    // saved after the image was kept (writtenAt, seconds since the epoch)
    // holds other work: "Сохранить" asks before it replaces it.
    bool OpenRecovered(const std::vector<std::uint8_t>& image, const std::string& path, std::int64_t writtenAt);
    // The path OpenDemo reads: DemoFolder + "Demo1.biz" ...
    std::string DemoPath(int n) const;
    // The demo's product name, for the menu ("Demo1" when it cannot be read).
    std::string DemoName(int n) const;
    // Where the demos are (the program's data folder).
    std::string DemoFolder = DataFolder() + "Demos/";
    // Where the open and save dialogs start: the project's folder, else the
    // last one used (kept in the settings file); "" leaves it to the dialog.
    std::string DialogFolder() const;

    // How the last OpenProject ended.
    // Missing: no such file (a new project bears its path); Unreadable: the
    // file is there but cannot be read (a new unnamed project).
    enum class OpenResult { NotAsked, Cancelled, Opened, Refused, Missing, Unreadable, Empty };
    OpenResult LastOpen() const { return lastOpen_; }
    // The version byte of the last image read.
    int LastVersion() const { return lastVersion_; }
    // Why the last write failed (empty after a good one).
    const std::string& LastWriteError() const { return lastWriteError_; }

    // The headless commands: nobody is there to work on a new project, so the
    // messages of a file that cannot be opened do not announce one.
    bool CommandLine = false;
    // Told of each page while a file or a recovered image is opened (none:
    // the open runs through without a word).
    OpenProgress* Progress = nullptr;

private:
    bool ReadDocument(const std::string& path);
    // The image at data[0..size) made the open project; an escaping error
    // leaves no half-loaded state behind.
    bool ReadImage(const std::string& path, const std::uint8_t* data, std::size_t size);
    // The open's span: Opening is set and the progress told of the start and
    // of the end, however the open ends.
    class OpenScope;
    void RememberFolder(const std::string& chosen);
    static constexpr const char* kFilesSection = "Files";
    static constexpr const char* kLastFolderKey = "LastFolder";
    // Builds the image and writes it to path; a failure is shown.
    bool WriteTo(const std::string& path);
    // The file at FileName is the one opened or last saved: it is ours to replace.
    void Remember(const std::string& path);

    TMainWindow& form_;
    Dialogs& dialogs_;
    OpenResult lastOpen_ = OpenResult::NotAsked;
    int lastVersion_ = 0;
    std::string lastWriteError_;
    std::string lastFailedPath_;
    // The file as it was when opened or last saved, and its path.
    std::string stampPath_;
    FileStamp stamp_;
};

// The message of a file that does not exist (newProject: a new project is
// started for it).
std::string CannotOpenWarning(const std::string& path, bool newProject = true);
// The message of a file that is there but cannot be read, and why.
std::string UnreadableFileWarning(const std::string& path, const FileProblem& problem, bool newProject = true);
// The error box of a failed write.
std::string SaveFailedMessage(const std::string& path, const std::string& reason);
// Before a save that would write characters the file's code page lacks
// (lacking: the characters, as UnstorableCharacters gives them) as "?"; a
// command writes them so and tells it.
std::string UnstorableTextsQuestion(const std::string& lacking);
std::string UnstorableTextsWarning(const std::string& lacking);
// The question before saving over a file another program has changed.
std::string ChangedOnDiskQuestion(const std::string& path);
// The message of a save refused because a stored value lies beyond the money range.
std::string OutOfRangeSaveWarning(const std::string& fileName);

}  // namespace kalmeto
