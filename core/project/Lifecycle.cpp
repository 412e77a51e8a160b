#include "project/Lifecycle.h"

#include "base/Cp1251.h"
#include "base/FlagScope.h"
#include "base/IniFile.h"

#include <fstream>
#include <iterator>

#include <array>
#include <exception>
#include <future>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "base/Parallel.h"
#include "base/StringConstant.h"
#include "mainwindow/MainWindow.h"
#include "ports/OpenProgress.h"
#include "base/ProgramPaths.h"
#include "project/ProjectFile.h"
#include "project/WindowModel.h"
#include "windows/ProductWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {

namespace {

// A page record this large is read for its figures on a thread of its own.
constexpr std::size_t kScanBesideFrom = std::size_t{256} << 10;
// A file this large is let go on a thread of its own.
constexpr std::size_t kFreeBesideFrom = std::size_t{8} << 20;

std::string Decimal(long long value) { return FormatWholeNumber(value); }

void Assign(TMathStream& stream, const std::vector<std::uint8_t>& bytes) {
    stream.Clear();
    if (!bytes.empty()) stream.Write(bytes.data(), bytes.size());
    stream.SetPosition(0);
}

// A product name proposed as a file name must stay a name: no folder parts.
std::string AsFileName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name == "." || name == "..") name = "_";
    return name;
}

}  // namespace

std::string CannotOpenWarning(const std::string& path, bool newProject) {
    return path + " — Файл не существует или недоступен." + (newProject ? "\r\nСоздаю новый!" : "");
}

std::string UnreadableFileWarning(const std::string& path, const FileProblem& problem, bool newProject) {
    std::string reason = problem.Reason();
    if (problem.kind == FileProblem::TooLarge)
        reason += ", а файл проекта не бывает больше " + Decimal(static_cast<long long>(kMaxProjectFileSize)) + " байт";
    return path + " — Файл не открыт.\r\n" + reason + "." + (newProject ? "\r\nСоздаю новый проект без имени." : "");
}

std::string SaveFailedMessage(const std::string& path, const std::string& reason) {
    return "Невозможно сохранить файл \r\n" + path + ".\r\n" + reason + ".";
}

std::string UnstorableTextsQuestion(const std::string& lacking) {
    return "Файл проекта (Windows-1251) не хранит знаки " + SpacedCharacters(lacking) +
           ".\r\nОни будут записаны как «?». Сохранить так?";
}

std::string UnstorableTextsWarning(const std::string& lacking) {
    return "Файл проекта (Windows-1251) не хранит знаки " + SpacedCharacters(lacking) + ": они записаны как «?».";
}

std::string ChangedOnDiskQuestion(const std::string& path) {
    return "Файл " + path + " изменён другой программой после открытия. Перезаписать его?";
}

// ---- the image over the main window -------------------------------------------

std::string OutOfRangeSaveWarning(const std::string& fileName) {
    return "Невозможно сохранить файл \r\n" + fileName + ".\r\n" +
           "Число вне допустимого диапазона: проверьте часы в смене, партию и цену.";
}

namespace {

// The image's parts as the page store and the windows hold them, the shown
// page stored by the caller.
ProjectImage CollectProjectImage(TMainWindow& form, PageSources& pages) {
    const TProjectValues values = form.CollectProjectValues();
    ProjectImage image;
    image.Header.Year = static_cast<std::uint16_t>(values.Year);
    image.Header.WorkingDays = static_cast<std::uint16_t>(values.WorkingDays);
    image.Header.ShiftsPerDay = static_cast<std::uint8_t>(values.ShiftsPerDay);
    image.Header.HoursPerShift = values.HoursPerShift;
    image.Header.Batch = values.Batch;
    image.Header.Price = values.Price;
    // The reader refuses any other index; an unset choice is stored as the first.
    image.Header.BatchPeriod =
        values.BatchPeriod >= 0 && values.BatchPeriod < kPeriodCount ? static_cast<std::uint8_t>(values.BatchPeriod) : 0;
    image.Header.AutoWorkingDays = values.AutoWorkingDays;
    image.CurrencyName = values.CurrencyName;
    image.ProductName = values.ProductName;
    image.Diagram.RotationAngle = values.RotationAngle;
    image.Diagram.SortOrder = values.SortOrder;
    image.Plan = values.Plan;
    image.Financing = values.Financing;
    image.Scenarios = values.Scenarios;
    image.Risk = values.Risk;
    image.OtherParts = values.OtherParts;
    pages = PageSources{};
    for (int p = 0; p < kPageCount; ++p) pages[static_cast<std::size_t>(p)] = &form.PageStore[static_cast<std::size_t>(p)].Bytes();
    if (form.productWindow) image.AuxBlock = AuxProductsBlock(form.productWindow->SG2);
    image.Notes = form.notes.Lines();
    return image;
}

}  // namespace

std::vector<std::uint8_t> StoredProjectImage(TMainWindow& form) {
    PageSources pages{};
    const ProjectImage image = CollectProjectImage(form, pages);
    // The image is written from its own buffer: a second copy into the
    // document buffer would only cost time with large projects.
    return BuildProjectImage(image, pages);
}

ImageParts StoredProjectParts(TMainWindow& form) {
    PageSources pages{};
    const ProjectImage image = CollectProjectImage(form, pages);
    std::array<SharedBytes, kPageCount> shared;
    for (std::size_t p = 0; p < shared.size(); ++p) shared[p] = form.PageStore[p].Share();
    return BuildProjectImageParts(image, shared);
}

std::vector<std::uint8_t> WriteProjectImage(TMainWindow& form) { return WriteProjectImage(form, form.FileName); }

namespace {

// The image built by build(image, pages) once it is known to be one that can
// be opened again; what fails is told and gives an empty result.
template <typename Build>
auto WriteProjectWith(TMainWindow& form, const std::string& fileName, Build build) -> decltype(build(ProjectImage(), PageSources())) {
    form.Document.Clear();
    // A cell still being edited belongs to the table being saved.
    form.SG.SetEditorMode(false);
    form.SwitchPage();
    try {
        PageSources pages{};
        const ProjectImage image = CollectProjectImage(form, pages);
        // What could not be opened again is not written.
        if (!ImageWithinLimits(image, pages)) {
            Warn(form.Dlg, BeyondLimitsWarning(fileName));
            return {};
        }
        return build(image, pages);
    } catch (const std::bad_alloc&) {
        Warn(form.Dlg, FileBufferWarning());
        return {};
    } catch (const ArithmeticError&) {
        // A header value beyond the money range: nothing is written.
        Warn(form.Dlg, OutOfRangeSaveWarning(fileName));
        return {};
    }
}

}  // namespace

std::vector<std::uint8_t> WriteProjectImage(TMainWindow& form, const std::string& fileName) {
    return WriteProjectWith(form, fileName,
                            [](const ProjectImage& image, const PageSources& pages) { return BuildProjectImage(image, pages); });
}

ImageParts WriteProjectParts(TMainWindow& form, const std::string& fileName) {
    return WriteProjectWith(form, fileName, [&form](const ProjectImage& image, const PageSources&) {
        std::array<SharedBytes, kPageCount> shared;
        for (std::size_t p = 0; p < shared.size(); ++p) shared[p] = form.PageStore[p].Share();
        return BuildProjectImageParts(image, shared);
    });
}

std::string ReadingPageText(int page) {
    return "Чтение страницы «" + PageTitles()[static_cast<std::size_t>(page)] + "»";
}

std::string FillingTableText(int page) {
    return "Заполнение таблицы страницы «" + PageTitles()[static_cast<std::size_t>(page)] + "»";
}

bool ReadProjectImage(TMainWindow& form, const std::string& fileName, int* version, OpenProgress* progress) {
    return ReadProjectImage(form, form.Document.Data(), form.Document.Size(), fileName, version, progress);
}

bool ReadProjectImage(TMainWindow& form, const std::uint8_t* data, std::size_t size, const std::string& fileName,
                      int* version, OpenProgress* progress) {
    ProjectImage image;
    // A large record is read for its figures and index entries as soon as it
    // is found sound, on the thread that checked it; the pages are taken
    // below in their order.
    std::array<std::optional<TMainWindow::TPageScan>, kPageCount> scans;
    RecordWork scan;
    if (form.TakesScannedPages()) {
        scan = [&scans, index = form.diagramWindow != nullptr](int p, const PageRecord& record) {
            if (record.Bytes.size() < kScanBesideFrom) return;
            scans[static_cast<std::size_t>(p)] =
                TMainWindow::ScanPageRecord(record.Bytes.data(), record.Bytes.size(), index);
        };
    }
    const ImageCheck check = ParseProjectImage(data, size, fileName, image, scan);
    for (const std::string& warning : check.Warnings) Warn(form.Dlg, warning);
    if (!check.Accepted) return false;

    form.FormatVersion = image.Version;
    if (version) *version = image.Version;
    TProjectValues values;
    values.Year = image.Header.Year;
    values.WorkingDays = image.Header.WorkingDays;
    values.ShiftsPerDay = image.Header.ShiftsPerDay;
    values.HoursPerShift = image.Header.HoursPerShift;
    values.CurrencyName = image.CurrencyName;
    values.AutoWorkingDays = image.Header.AutoWorkingDays;
    values.ProductName = image.ProductName;
    values.Batch = image.Header.Batch;
    values.BatchPeriod = image.Header.BatchPeriod;
    values.Price = image.Header.Price;
    values.RotationAngle = image.Diagram.RotationAngle;
    values.SortOrder = image.Diagram.SortOrder;
    values.Plan = image.Plan;
    values.Financing = image.Financing;
    values.Scenarios = image.Scenarios;
    values.Risk = image.Risk;
    values.OtherParts = image.OtherParts;
    form.PutProjectIntoWindow(&values);

    // The pages' totals are recomputed below one step at a time (the sum,
    // then the unforeseen share); the previous project's figures must not
    // take part in a step, or a total could leave the money range.
    for (int p = 0; p < kPageCount; ++p) {
        form.Calc.PageSum[static_cast<std::size_t>(p)] = 0;
        form.Calc.UnforeseenMultiplier[static_cast<std::size_t>(p)] = 1;
        form.Calc.PageTotal[static_cast<std::size_t>(p)] = 0;
    }
    // Each page's figures and index entries come from its record; only the
    // page shown at the end goes into the table. A record the direct reading
    // does not take, and the shift page of a version 1 file (reset by
    // ShowPage from the table as the page before it leaves it), are shown.
    int fewestRows = -1;
    auto shownInTurn = [&image](int p) { return image.Version == 1 && (p == kShiftPage - 1 || p == kShiftPage); };
    // The pages, then the table of the page shown.
    constexpr int kSteps = kPageCount + 1;
    for (int p = 0; p < kPageCount; ++p) {
        if (progress) progress->Step(p, kSteps, ReadingPageText(p));
        PageRecord& page = image.Pages[static_cast<std::size_t>(p)];
        if (page.Present) form.PageStore[static_cast<std::size_t>(p)].Adopt(std::move(page.Bytes));
        const bool shown = shownInTurn(p);
        std::optional<TMainWindow::TPageScan>& scanned = scans[static_cast<std::size_t>(p)];
        int rows = 0;
        if (!shown && (scanned ? form.TakeScannedPage(p, std::move(*scanned), &rows) : form.TakePageFigures(p, &rows))) {
            if (fewestRows < 0 || rows < fewestRows) fewestRows = rows;
            continue;
        }
        // A page whose costs do not add up as money (the program wrote them as
        // they were typed) still opens with its rows: its totals are left empty
        // and the recalculation's indicator tells the rest.
        form.ShowPage(p);
        form.UpdatePageTotals(true, true, p);
        form.IndexShownPage(p);
    }
    form.FormatVersion = 3;
    // The current cell and scrolling as every page shown in turn would have
    // left them: held within the shortest page.
    if (fewestRows > 0 && fewestRows < form.SG.RowCount()) {
        form.SG.BeginUpdate();
        form.SG.SetRowCount(fewestRows);
        form.SG.EndUpdate();
    }

    if (form.productWindow) {
        TMathStream aux;
        Assign(aux, image.AuxBlock);
        form.productWindow->LoadAuxProducts(aux);
    }
    form.notes.SetLines(std::move(image.Notes));
    const int shownPage = form.pageTabs.TabIndex() >= 0 ? form.pageTabs.TabIndex() : 0;
    if (progress) progress->Step(kPageCount, kSteps, FillingTableText(shownPage < kPageCount ? shownPage : 0));
    form.ShowPage(shownPage);
    if (!form.SwitchToShownPage()) form.SwitchPage();
    return true;
}

// ---- the lifecycle ---------------------------------------------------------------

TProjectLifecycle::TProjectLifecycle(TMainWindow& form, Dialogs& dialogs) : form_(form), dialogs_(dialogs) {}

void TProjectLifecycle::Install() {
    form_.Commands.ConfirmSaveChanges = [this] { return ConfirmSaveChanges(); };
    form_.Commands.OpenCommand = [this] { OpenCommand(); };
    form_.Commands.OpenProject = [this](const std::string& path) { OpenProject(path); };
    form_.Commands.SaveProject = [this] { SaveProject(); };
    form_.Commands.SaveProjectAs = [this] { SaveProjectAs(); };
    form_.Commands.OpenDemo = [this](int n) { OpenDemo(n); };
    form_.recentProjects.MenuItemClick = [this](const std::string& path) { OpenProject(path); };
    // The examples by their products' names ("&" would mark an access key).
    for (auto [item, n] : {std::pair{&form_.MExample1, 1}, std::pair{&form_.MExample2, 2}}) {
        std::string caption;
        for (char c : DemoName(n)) caption += c == '&' ? std::string("&&") : std::string(1, c);
        item->Caption = caption;
    }
}

bool TProjectLifecycle::ConfirmSaveChanges() {
    if (!form_.Modified) return true;
    const std::string target =
        form_.FileName.empty() ? "Проекте " + Decimal(form_.UntitledNumber) : "файле " + form_.FileName;
    const int answer = AskYesNoCancel(dialogs_, "Сохранить изменения в " + target + "?");
    if (answer == 1) return true;
    if (answer != 0) return false;
    SaveProject();
    while (form_.Modified) {
        // The save dialog was left without saving.
        if (!form_.SaveConfirmed) return false;
        const std::string& failed = lastFailedPath_.empty() ? form_.FileName : lastFailedPath_;
        const int again = AskYesNoCancel(dialogs_, "Невозможно сохранить файл \r\n" + failed + "." +
                                                       "\r\n" + "Хотите сохранить данные в другом файле?");
        if (again == 0) SaveProjectAs();
        else if (again == 1) return true;
        else return false;
    }
    return true;
}

void TProjectLifecycle::NewProject() { form_.NewProject(); }

std::string TProjectLifecycle::DialogFolder() const {
    const std::size_t slash = form_.FileName.rfind('/');
    if (slash != std::string::npos && slash > 0) return form_.FileName.substr(0, slash);
    if (form_.Settings) return form_.Settings->ReadString(kFilesSection, kLastFolderKey, "");
    return {};
}

void TProjectLifecycle::RememberFolder(const std::string& chosen) {
    const std::size_t slash = chosen.rfind('/');
    if (form_.Settings && slash != std::string::npos && slash > 0)
        form_.Settings->WriteString(kFilesSection, kLastFolderKey, chosen.substr(0, slash));
}

void TProjectLifecycle::OpenCommand() {
    // The dialog starts in the project's folder, else in the one last used;
    // without either the dialog takes the user's documents.
    const std::string folder = DialogFolder();
    std::string path;
    if (dialogs_.OpenFileDialog(folder.empty() ? std::string() : folder + "/", path) && !path.empty()) {
        RememberFolder(path);
        OpenProject(path);
    }
}

class TProjectLifecycle::OpenScope {
public:
    explicit OpenScope(TProjectLifecycle& life) : life_(life), opening_(life.form_.Opening, true) {
        if (life_.Progress) life_.Progress->Begin();
    }
    ~OpenScope() {
        if (!life_.Progress) return;
        try {
            life_.Progress->End();
        } catch (...) {
        }
    }
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

private:
    TProjectLifecycle& life_;
    FlagScope opening_;
};

void TProjectLifecycle::OpenProject(const std::string& path) {
    // One open at a time: the events run during a long one.
    if (form_.Opening || !ConfirmSaveChanges()) {
        lastOpen_ = OpenResult::Cancelled;
        return;
    }
    const OpenScope scope(*this);
    form_.recentProjects.Remove(path);
    form_.Loading = true;
    form_.Document.Clear();
    // Only a regular file is read (opening a pipe or a device could wait
    // forever), and its size is checked before it is read. The image is read
    // where the file was read into: the file is in memory once.
    FileBytes content;
    FileProblem problem;
    const bool read = ReadWholeFile(path, content, nullptr, kMaxProjectFileSize, &problem);
    if (!read && problem.kind == FileProblem::Missing) {
        // Named after the path, so that "Сохранить" writes there without a dialog.
        Warn(dialogs_, CannotOpenWarning(path, !CommandLine));
        form_.NewProjectBody();
        form_.SetFileName(path);
        Remember(path);
        lastOpen_ = OpenResult::Missing;
        return;
    }
    if (!read) {
        // The file is there: a new project must not bear its name, or a plain
        // "Сохранить" would replace it without a question.
        Warn(dialogs_, UnreadableFileWarning(path, problem, !CommandLine));
        form_.NewProjectBody();
        lastOpen_ = OpenResult::Unreadable;
        return;
    }
    if (content.empty()) {
        form_.NewProjectBody();
        form_.SetFileName(path);
        Remember(path);
        lastOpen_ = OpenResult::Empty;
        return;
    }
    const FileStamp opened = StampOf(path);
    form_.ForgetKeptTexts();
    const bool accepted = ReadImage(path, content.data(), content.size());
    // A large file's bytes go beside while the project is made ready:
    // giving back this much memory takes time.
    std::future<void> freed;
    if (content.size() >= kFreeBesideFrom)
        freed = StartBeside([bytes = std::move(content)]() mutable { bytes.Release(); });
    content.Release();
    if (!accepted) {
        form_.Loading = false;
        lastOpen_ = OpenResult::Refused;
        return;
    }
    form_.Loading = false;
    form_.Silent = true;
    form_.Recalculate(TReread::Everything);
    form_.Silent = false;
    if (form_.diagramWindow) form_.diagramWindow->RebuildKnownCategories();
    form_.recentProjects.Add(path);
    form_.SetFileName(path);
    stampPath_ = path;
    stamp_ = opened;
    lastOpen_ = OpenResult::Opened;
    form_.ProjectReplaced.Notify();
    // The file's bytes and the project replaced are gone by now.
    if (freed.valid()) freed.get();
    GiveBackFreedMemory();
}

void TProjectLifecycle::Remember(const std::string& path) {
    stampPath_ = path;
    stamp_ = StampOf(path);
}

void TProjectLifecycle::SaveProject() {
    if (form_.FileName.empty()) {
        SaveProjectAs();
        return;
    }
    form_.SaveConfirmed = true;
    // Another program may have saved the file since it was opened or saved
    // here: its work is not replaced without a question.
    if (stampPath_ == form_.FileName) {
        const FileStamp now = StampOf(form_.FileName);
        if (now.exists && now != stamp_) {
            const int answer = AskYesNoCancel(dialogs_, ChangedOnDiskQuestion(form_.FileName));
            if (answer == 1) {
                SaveProjectAs();
                return;
            }
            if (answer != 0) {
                form_.SaveConfirmed = false;
                return;
            }
        }
    }
    WriteProjectFile();
}

void TProjectLifecycle::SaveProjectAs() {
    std::string proposal;
    if (!form_.FileName.empty()) proposal = form_.FileName;
    else if (!form_.productNameField.Text().empty()) proposal = AsFileName(form_.productNameField.Text());
    else proposal = "Проект" + Decimal(form_.UntitledNumber);
    if (form_.FileName.empty()) {
        const std::string folder = DialogFolder();
        if (!folder.empty()) proposal = folder + "/" + proposal;
    }
    std::string chosen;
    form_.SaveConfirmed = dialogs_.SaveFileDialog(proposal, chosen) && !chosen.empty();
    if (!form_.SaveConfirmed) return;
    RememberFolder(chosen);
    // The project takes the new name only once it is written there.
    if (!WriteTo(chosen)) return;
    form_.SetFileName(chosen);
    form_.SetModified(false);
    form_.recentProjects.Add(chosen);
    Remember(chosen);
    form_.ProjectSaved.Notify();
}

bool TProjectLifecycle::WriteProjectFile() {
    if (!WriteTo(form_.FileName)) return false;
    form_.SetModified(false);
    form_.recentProjects.Add(form_.FileName);
    Remember(form_.FileName);
    form_.ProjectSaved.Notify();
    return true;
}

bool TProjectLifecycle::WriteTo(const std::string& path) {
    lastWriteError_.clear();
    lastFailedPath_ = path;
    // A character the file cannot hold is written as "?" only once the user
    // agrees; leaving the question saves nothing, as leaving the save dialog.
    const std::string lacking = form_.UnstorableCharacters();
    if (!lacking.empty()) {
        if (CommandLine) {
            Warn(dialogs_, UnstorableTextsWarning(lacking));
        } else if (!AskOkCancel(dialogs_, UnstorableTextsQuestion(lacking))) {
            lastWriteError_ = "сохранение отменено";
            form_.SaveConfirmed = false;
            return false;
        }
    }
    // Written as it stands in its parts: the page records are not copied
    // into one image first.
    const ImageParts image = WriteProjectParts(form_, path);
    if (image.Empty()) {
        // Its warning has been shown.
        lastWriteError_ = "образ проекта не построен";
        return false;
    }
    std::string error, reason;
    if (!WriteFileAtomicallyAsMade(
            path, [&image](const PutPiece& put) { image.ForEachPiece(put); }, &error, &reason)) {
        lastWriteError_ = error.empty() ? path : error;
        // A command prints the failure itself, once.
        if (!CommandLine)
            dialogs_.ShowError("Внимание", SaveFailedMessage(path, reason.empty() ? "Ошибка записи" : reason));
        return false;
    }
    lastFailedPath_.clear();
    // The window shows what the file holds now.
    if (!lacking.empty()) form_.KeepTextsAsStored();
    return true;
}

// Spreads the image in the document buffer into the window; the buffer is
// emptied and its memory given back either way, and an escaping error leaves no half-loaded state behind.
bool TProjectLifecycle::ReadDocument(const std::string& path) {
    bool accepted = false;
    try {
        accepted = ReadImage(path, form_.Document.Data(), form_.Document.Size());
    } catch (...) {
        form_.Document.Release();
        throw;
    }
    form_.Document.Release();
    return accepted;
}

bool TProjectLifecycle::ReadImage(const std::string& path, const std::uint8_t* data, std::size_t size) {
    try {
        return ReadProjectImage(form_, data, size, path, &lastVersion_, Progress);
    } catch (...) {
        form_.Loading = false;
        form_.FormatVersion = 3;
        throw;
    }
}

bool TProjectLifecycle::OpenRecovered(const std::vector<std::uint8_t>& image, const std::string& path,
                                       std::int64_t writtenAt) {
    if (form_.Opening || !ConfirmSaveChanges()) return false;
    const OpenScope scope(*this);
    form_.Loading = true;
    Assign(form_.Document, image);
    form_.ForgetKeptTexts();
    const bool accepted = ReadDocument(path);
    form_.Loading = false;
    if (!accepted) return false;
    form_.Silent = true;
    form_.Recalculate(TReread::Everything);
    form_.Silent = false;
    if (form_.diagramWindow) form_.diagramWindow->RebuildKnownCategories();
    form_.SetFileName(path);
    // What the file holds is older: the project differs from it.
    form_.SetModified(true);
    Remember(path);
    // Saved by another program since: a stamp no file has makes the save ask.
    if (stamp_.exists && stamp_.seconds > writtenAt) stamp_ = FileStamp{};
    lastOpen_ = OpenResult::Opened;
    form_.ProjectReplaced.Notify();
    return true;
}

std::string TProjectLifecycle::DemoPath(int n) const { return DemoFolder + "Demo" + Decimal(n) + ".biz"; }

void TProjectLifecycle::OpenDemo(int n) {
    if (n != 1 && n != 2) return;
    const std::string path = DemoPath(n);
    bool listed = false;
    for (int i = 0; i < form_.recentProjects.Count(); ++i) listed = listed || form_.recentProjects.GetEntry(i) == path;
    OpenProject(path);
    if (form_.FileName != path) return;  // not opened: the question was refused
    // A new, unnamed project with the demo's content: saving asks for a name
    // and never writes over the program's own file.
    if (!listed) form_.recentProjects.Remove(path);
    stampPath_.clear();
    form_.SetFileName(std::string());
    form_.SetModified(false);
}

std::string TProjectLifecycle::DemoName(int n) const {
    const std::string fallback = "Demo" + Decimal(n);
    std::ifstream in(DemoPath(n), std::ios::binary);
    if (!in) return fallback;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ProjectImage image;
    if (!ParseProjectImage(bytes, DemoPath(n), image).Accepted || image.ProductName.empty()) return fallback;
    return image.ProductName;
}

}  // namespace kalmeto
