#pragma once
// The main window's model: the working calendar, the product, the cost pages
// with their page store, the profit table and the business results. The
// project lives in these controls; every change funnels into Recalculate.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "windows/CalcState.h"
#include "windows/IndexFeed.h"
#include "components/Controls.h"
#include "components/MathEdit.h"
#include "components/MathSG.h"
#include "components/VButObjects.h"
#include "components/VMenus.h"
#include "mainwindow/ProgramOptions.h"
#include "mainwindow/ProjectDocument.h"
#include "economics/Economics.h"
#include "economics/Financing.h"
#include "economics/Plan.h"
#include "economics/Scenarios.h"
#include "windows/CategoryChooser.h"
#include "base/VMathStream.h"
#include "components/SettingsSections.h"

namespace kalmeto {

class Dialogs;
class TIniFile;
class TDiagramWindow;
class TCostSummaryWindow;
class TProductWindow;

// Commands the main window hands to whoever implements them: the project
// lifecycle and the views. An empty slot does nothing (ConfirmSaveChanges:
// the project may be replaced).
struct TMainCommands {
    std::function<bool()> ConfirmSaveChanges;
    std::function<void()> OpenCommand;
    std::function<void(const std::string& path)> OpenProject;
    std::function<void()> SaveProject;
    std::function<void()> SaveProjectAs;
    std::function<void(int demo)> OpenDemo;
    std::function<void()> ShowOptions;     // "Настро&йки"
    std::function<void()> ShowAbout;       // "&О программе"
    std::function<void()> ShowHelp;        // "&Справка"
    std::function<void()> CloseWindow;     // "В&ыход": the view closes the window
    std::function<void()> PrintReport;     // "&Печать..."
    std::function<void()> ExportPdf;       // "Экспорт" > "PDF..."
    std::function<void()> ExportWorkbook;  // "Экспорт" > "Таблица Excel (xlsx)..."
    // A short message for the user beside the work (a paste that left
    // columns out); empty slot: nothing shown.
    std::function<void(const std::string& text)> ShowStatus;
    std::function<void()> Undo;            // "&Отменить"
    std::function<void()> Redo;            // "&Повторить"
    // "Правка": on the table or field that has the focus (the view knows which).
    std::function<void()> Cut;             // "В&ырезать"
    std::function<void()> Copy;            // "&Копировать"
    std::function<void()> Paste;           // "Вст&авить"
    std::function<void()> Delete;          // "&Удалить"
    // A change was noted for the undo history: the view takes it as a step
    // once the user's action has ended (headless callers commit themselves).
    std::function<void()> StepNoted;
};

// Where the user was: the page shown and the cost table's current cell.
struct TStepView {
    int Page = 0;
    int Col = 1;
    int Row = 1;
};

class TMainWindow : public TForm, public TMainLink {
public:
    explicit TMainWindow(Dialogs& dialogs);
    ~TMainWindow() override;

    // The secondary windows, created after the main window; not owned, any may
    // be null (the main window then leaves that window out).
    void Attach(TCategoryChooser* chooser, TDiagramWindow* diagram, TCostSummaryWindow* costs, TProductWindow* product);
    TCategoryChooser* categoryChooser = nullptr;
    TDiagramWindow* diagramWindow = nullptr;
    TCostSummaryWindow* costWindow = nullptr;
    TProductWindow* productWindow = nullptr;
    // The analysis window, shown and hidden by analysisToggle (may be null).
    TForm* analysisWindow = nullptr;
    // The plan window, shown and hidden by planToggle (may be null).
    TForm* planWindow = nullptr;
    // The scenarios window, shown and hidden by scenariosToggle (may be null).
    TForm* scenariosWindow = nullptr;
    // After every recalculation that ran (not the dropped ones).
    Notifier Recalculated;

    Dialogs& Dlg;
    TMainCommands Commands;
    // The local year for a new project (the system clock unless replaced).
    std::function<int()> CurrentYear;

    // ---- window level -------------------------------------------------------
    // Fixed texts, options (settings may be null: defaults, nothing stored).
    void FormCreate(TIniFile* settings);
    // First activation only: page store, links to the windows, first project.
    void FormActivate(const std::vector<std::string>& arguments);
    bool FormCloseQuery();
    // Writes the options; the panels and the recent list write themselves.
    void FormDestroy();
    void NotesChanged();
    void ProductToggled(bool value);
    void CostsToggled(bool value);
    void DiagramToggled(bool value);
    void AnalysisToggled(bool value);
    void PlanToggled(bool value);
    void ScenariosToggled(bool value);
    void FitCostColumns();
    void FitPageTotals();
    void FitProfitColumns();
    void BlinkErrorMark();
    // cause: what stopped the calculation, for the hint of "партия" (empty:
    // the general "Ошибка при вводе данных").
    void SetErrorIndicator(bool on, const std::string& cause = {});
    bool ErrorIndicatorOn() const { return errorOn_; }

    std::string ApplicationTitle = "Kalmeto";
    bool ShowHints = true;  // the application's hint switch
    TIniFile* Settings = nullptr;
    std::unique_ptr<TProgramOptions> Options;
    bool FirstActivationPending = true;

    // ---- project state (lifecycle) ---------------------------------------------
    std::string FileName;
    std::string ProjectName;
    int UntitledNumber = 0;
    bool Modified = false;
    bool SaveConfirmed = false;
    bool Loading = true;   // recalculations are dropped
    // A project is being read into the windows, and the events of a long
    // open run between its pages: nothing may take the project as it is
    // (no undo step, no recovery copy), and the window does not close.
    bool Opening = false;
    bool Silent = true;    // the recalculation does not mark the project modified
    int FormatVersion = 3; // the version of an image while it is being read
    bool AutoWorkingDays = true;
    // The cash-flow plan's settings (none: the project has no plan, and its
    // file holds none); changed by the plan window, put in and read back with
    // the project's values. PlanChanged follows each change of them.
    std::optional<PlanSettings> ProjectPlan;
    FinancingSettings ProjectFinancing;  // the plan's financing, PlanChanged too
    Notifier PlanChanged;
    // The scenarios and the ranges of the risk simulation, kept the same
    // way; ScenariosChanged follows each change of them.
    std::vector<Scenario> ProjectScenarios;
    std::optional<RiskSettings> ProjectRisk;
    Notifier ScenariosChanged;
    std::vector<std::uint8_t> ProjectOtherParts;  // of a later version, passed on
    // A project is in place (new, opened, or started for a path that could
    // not be read); false only before the first one.
    bool HasProject() const { return !FileName.empty() || UntitledNumber > 0; }

    // Path (may be empty) -> FileName, ProjectName and the captions.
    void SetFileName(const std::string& path);
    // Modified flag and the caption's " *".
    void SetModified(bool value) override;

    // "Новый": the save question, then NewProjectBody.
    void NewProject();
    // The new project itself, without the question.
    void NewProjectBody();
    void NewProjectValues(TProjectValues& values) const;
    // Puts the values into the window (values null: a new project's values).
    void PutProjectIntoWindow(const TProjectValues* fromDocument);
    // The values as they are read back for saving (pages, aux products and the
    // notes are not part of them).
    TProjectValues CollectProjectValues() const;

    // ---- calculation state ---------------------------------------------------
    TCalcState Calc;
    TCalcState& CalcState() override { return Calc; }
    void Recalculate(TReread what) override;
    // What the economics needs, read from the window and the page figures.
    EconomicInputs GatherEconomicInputs() const;
    // What stopped a calculation, in the user's words ("" when it ran through).
    std::string ErrorCause(const EconomicInputs& inputs, const EconomicPicture& picture) const;
    // The picture into the tables, the result fields and the calculation
    // state; after an error what the calculation did not reach is empty.
    void ShowEconomicPicture(const EconomicInputs& inputs, const EconomicPicture& picture);
    const std::array<std::string, kPageCount>& PageNames() const override { return pageNames_; }
    bool RotateOption() const override;
    void SetRotateOption(bool value) override;
    void CategoryChosen() override;

    // ---- undo history -----------------------------------------------------------
    // A change since the last step was taken; its name (the first named in
    // the action), its group and where the user was when it began.
    void NameStep(const std::string& name, int group) override;
    void NameStep(const std::string& name) { NameStep(name, 0); }
    bool StepPending = false;
    std::string StepName;
    int StepGroup = 0;
    TStepView StepBefore;
    bool StepBeforeKnown = false;
    void ClearStep();
    TStepView ViewNow() const;
    // The project was replaced (new, open) or written to its file.
    Notifier ProjectReplaced;
    Notifier ProjectSaved;
    // The shown page's table and box into its record, without showing it
    // again: the page store then holds the whole project.
    void StoreShownPage();

    // The project file keeps its texts in Windows-1251: a character it
    // lacks is stored as "?". The characters of the project's texts that
    // would be, each once ("" for none): currency, product, notes, every
    // page's table and the auxiliary products.
    std::string UnstorableCharacters();
    // The texts become what the file holds, once a save wrote them so.
    void KeepTextsAsStored();
    // A project read from a file has no texts beyond what the file holds.
    void ForgetKeptTexts();
    // Such texts where they stand, for a project image, which holds them
    // with "?" (an undo step): taken after the shown page is stored, and
    // put back where the image read back still holds them so.
    struct TKeptText {
        int Col = 0, Row = 0;
        std::string Text;
        bool operator==(const TKeptText& o) const { return Col == o.Col && Row == o.Row && Text == o.Text; }
    };
    struct TKeptTexts {
        std::string Currency, Product;  // "" when the file holds them as they are
        std::vector<std::string> Notes;  // empty when the file holds them as they are
        std::vector<TKeptText> Aux;
        std::array<std::vector<TKeptText>, kPageCount> Pages{};
        bool operator==(const TKeptTexts& o) const {
            return Currency == o.Currency && Product == o.Product && Notes == o.Notes && Aux == o.Aux &&
                   Pages == o.Pages;
        }
    };
    TKeptTexts KeptTexts() const;
    // Before the image is read (its pages are shown with them), then after.
    void PutBackPageTextsOf(const TKeptTexts& kept) { keptTexts_ = kept.Pages; }
    void PutBackTexts(const TKeptTexts& kept);
    // The page shown takes this record in place of the one its table shows,
    // by changing only the cells that differ (an undo of a cell edit needs
    // no page read again). False, nothing changed, unless the table is as
    // its record holds it and the new record's rows are of the same shape.
    bool ShowChangedRecord(int page, std::shared_ptr<const std::vector<std::uint8_t>> record);

    // ---- menus and tool bars (before the controls that link to them, so that
    // they outlive them) --------------------------------------------------------
    // File
    TMenuItem MFile, MFNew, MFOpen, mGo, MFSave, MFSaveAs, NDemoSep, MDemo1, MDemo2, NExitSep, MExit;
    // "Пр&имеры": the demos by their products' names (the lifecycle names them).
    TMenuItem NExamplesSep, MExamples, MExample1, MExample2;
    TMenuItem NPrintSep, MFPrint, MFExport, MFExportPdf, MFExportXlsx;
    // Views
    TMenuItem MViews, MVInput, MPCalendar, MPProduct, MPMemo, NViewsSep1, MVDetails, MProductShow,
        MCostsShow, NViewsSep2, MVResults, MRFunc, MRProfit, NViewsSep3, MDiagramShow, MAnalysisShow, MPlanShow,
        MScenariosShow, NViewsSep4, nOptions;
    // Costs
    TMenuItem MCosts, MAddRow, MDelRow, MClearTable, NCostsSep1, MRowUp, MRowDown, NCostsSep2,
        MRefresh;
    // Edit
    TMenuItem MEdit, MUndo, MRedo, NEditSep, MCut, MCopy, MPaste, MDelete;
    // Help
    TMenuItem MHelp, MHelpShow, NHelpSep, MAbout;
    // The cost table's pop-up menu.
    TMenuItem PAddRow, PDelRow, PClearTable, NPopSep1, PRowUp, PRowDown, NPopSep2, PRefresh;
    std::vector<TMenuItem*> MainMenu;  // the top-level menus
    std::vector<TMenuItem*> costTableMenu;   // the pop-up's items in order
    // Tool bar buttons as items (hint, image, click); ToolButton2 drops down mGo.
    TMenuItem ToolButton1, ToolButton2, ToolButton3, ToolButton4, ToolButton5, ToolButton6,
        ToolButton10, ToolButton13, ToolButton14, ToolButton7, ToolButtonUndo, ToolButtonRedo;
    std::vector<TMenuItem*> TBFile;    // ToolButton1 .. 4, then undo and redo
    std::vector<TMenuItem*> ToolBar1;  // row and page commands (nullptr: separator)

    // ---- working calendar ----------------------------------------------------
    TMathSG calendarTable{"SGDano"};
    TStatusBar calendarStatus{"SBVD"};
    void CalendarTextSet(int col, int row, const std::string& text);
    void CalendarEdited(int row);
    std::string CurrencyName() const;
    void CurrencyChanged();
    void UpdateWorkingLengths();
    // The shifts per working day as the project file keeps them (and the
    // calculation uses them): one byte of the whole number the cell reads as.
    std::uint8_t ShiftsPerDayKept() const;

    // ---- product ---------------------------------------------------------------
    TLabel productNameLabel{"LProductName"};
    TEdit productNameField{"EProductName"};
    TLabel batchLabel{"LProductPart"};
    TComboBox CB{"CB"};
    TMathEdit batchField{"EProductPart"};
    TLabel priceLabel{"Label2"};
    TMathEdit priceField{"ECena"};
    TMemo notes{"Memo1"};
    void EProductNameChange();
    void ProductPartChange();

    // ---- cost pages --------------------------------------------------------------
    TTabControl pageTabs{"TC"};
    TPanel pageTitlePanel{"PStrTitl"};
    TMathSG SG{"SG"};
    TGroupBox unforeseenBox{"GBSum"};
    TCheckBox unforeseenCheck{"CBNRash"};
    TMathEdit unforeseenPercentField{"ERash"};
    TLabel percentLabel{"Label1"};
    TMathSG pageTotalsTable{"SGStrRes"};

    // The page store: one record per page (unforeseen percentage as money,
    // the check box as a Boolean byte, then the cell block of the table's data
    // area); a record is exactly its bytes. The current page's record is out of
    // date while the user edits it.
    std::array<TMathStream, kPageCount> PageStore;
    bool PageStoreCreated = false;
    int CurrentPage = 0;
    // The document buffer the project image is built and read in.
    TMathStream Document;

    void PageTabChanged() { SwitchPage(); }
    // The next (+1) or previous (-1) cost page, round the eleven.
    void StepPage(int delta);
    // Delete in the cost table: the selected cells are emptied as typed
    // ones would be (the category through the chooser's way), one step.
    void DeleteCostCells();
    // Tab-separated rows pasted at the current cell of the cost table: rows
    // are added as needed, each cell goes in as if typed there (the row is
    // completed and recalculated), categories tidied as the chooser does;
    // empty cells are not typed; cells beyond the last column are dropped
    // and said so.
    void PasteCostRows(const std::string& text);
    void SwitchPage();
    // SwitchPage when the tab stays on the page shown and the table holds it
    // exactly as its record does: the record takes the box and percentage as
    // the store does, and they are shown again from it; the rows, already in
    // the table, are not read in again. False, with nothing done, otherwise.
    bool SwitchToShownPage();
    void StorePage(int page);
    void ShowPage(int page);
    void ShowTitle();
    std::string PageTitleLine(int page) const;
    void UpdatePageTotals(bool sum, bool unforeseen, int page);
    // Row 1 of the totals line; a figure that does not fit money stays empty.
    void ShowPageTotals(int page);
    // Page p's figures read from all its costs and its percentage ...
    bool PageFiguresKnown(int page) const;
    // ... and its sum, unforeseen share and total each fit money.
    bool PageFiguresFitMoney(int page) const;
    void RowEdited(int col, int row);
    void AddRow();
    void DeleteRow(bool ask = true);
    void ClearTable(bool ask = true);
    void RowUp();
    void RowDown();
    // The chooser over the row's category cell, with the cell's text (or the
    // text typed over it) and its list shown as asked.
    void OpenCategoryChooser(int row, TCategoryChooser::TListOnOpen list = TCategoryChooser::TListOnOpen::None,
                             const std::string* typed = nullptr);
    void EnsureCostForCategory(int row);
    // The shown page into the category index, then the known categories.
    void FeedCategoryIndex();
    // Page p's rows (from the shown table) into the index, without rebuilding.
    void IndexShownPage(int page);
    // Page p's figures and index entries straight from its stored record, as
    // showing the page and then totalling and indexing it would make them,
    // without putting its rows into the table. The unforeseen box and
    // percentage show the page's. False, with nothing changed, for a record
    // this reading does not take (other column kinds, a broken block); *rows
    // gets the number of table rows showing the page would give.
    bool TakePageFigures(int page, int* rows = nullptr);
    // TakePageFigures in two halves: the reading of a record's bytes, which
    // touches nothing else and may run on any thread (index: the entries are
    // made as well) ...
    struct TPageScan {
        bool Taken = false;  // false: a record this reading does not take
        int Rows = 0;        // the table rows showing the page would give
        Extended Sum = 0;
        bool CostUnreadable = false;
        bool Indexed = false;
        TIndexPageFeed Index;
    };
    static TPageScan ScanPageRecord(const std::uint8_t* data, std::size_t size, bool index);
    // ... and the taking of what it read, for the page whose record it read.
    // The table must have its usual fixed row and column (TakesScannedPages).
    bool TakeScannedPage(int page, TPageScan&& scan, int* rows = nullptr);
    bool TakesScannedPages() const { return SG.FixedCols() == 1 && SG.FixedRows() == 1; }
    void UnforeseenChanged();
    void CostTextSet(int col, int row, const std::string& text);
    void CostCellSelecting(int col, int row, bool& canSelect);
    void CostTableDoubleClick();
    void CostTableKeyPress(char32_t& key);
    void CostTableKeyDown(int& key, TShiftState shift);
    // Where the chooser opens for a cell (screen coordinates), from the cost
    // table's client origin as the view reports it.
    struct TChooserPlace { int Left = 0, Top = 0, Width = 0; };
    TChooserPlace ChooserPlaceFor(int row) const;

    // ---- business results ------------------------------------------------------
    TGroupBox breakEvenBox{"BGBezubyl"};
    TMathEdit breakEvenField{"EBezubyl"};
    TLabel breakEvenUnitLabel{"Label3"};
    TLabel breakEvenPeriodLabel{"LBezUbyl"};
    TButton takeBreakEvenButton{"Button1"};
    TGroupBox paybackBox{"GBRaz"};
    TLabel investmentLabel{"Label6"};
    TMathEdit investmentField{"ERaz"};
    TLabel annualProfitLabel{"Label5"};
    TMathEdit annualProfitField{"EGPrib"};
    TLabel paybackLabel{"Label4"};
    TMathSG paybackTable{"SGOkup"};
    TMathSG profitTable{"SGPribyl"};
    void TakeBreakEven();
    void TakeBreakEvenClicked() { TakeBreakEven(); }

    // ---- hints -------------------------------------------------------------------
    void CalendarHint(int x, int y);
    void CostTableHint(int x, int y);
    void UnforeseenHint();
    void ProfitTableHint(int x, int y);
    // The cell variants the mouse handlers use.
    std::string CalendarHintAt(int col, int row) const;
    std::string CostTableHintAt(int col, int row) const;
    std::string UnforeseenHintText() const;
    std::string ProfitTableHintAt(int col, int row) const;

    // ---- layout, panels, toggles, timer -----------------------------------------
    TGroupBox inputBox{"GBVvod"};
    TGroupBox costsBox{"GBZatraty"};
    THidePanel calendarPanel{settings_section::kCalendarPanel, TAlign::alTop};
    THidePanel productPanel{settings_section::kProductPanel, TAlign::alTop};
    THidePanel notesPanel{settings_section::kNotesPanel, TAlign::alClient};
    THidePanel resultsPanel{settings_section::kResultsPanel, TAlign::alTop};
    THidePanel profitPanel{settings_section::kProfitPanel, TAlign::alTop};
    TAcBitBtn productToggle{"AcBitBtn1"};
    TAcBitBtn costsToggle{"AcBitBtn2"};
    TAcBitBtn diagramToggle{"AcBitBtn3"};
    TAcBitBtn analysisToggle{"AcBitBtn4"};
    TAcBitBtn planToggle{"AcBitBtn5"};
    TAcBitBtn scenariosToggle{"scenariosToggle"};
    TTimer errorBlinkTimer;
    TMenuList recentProjects;

private:
    // The controls, in parts.
    void BuildControls();
    void BuildCalendar();
    void BuildProductFields();
    void BuildCostPages();
    void BuildBusinessResults();
    void BuildPanels();
    void BuildToggles();
    void BuildRecentList();
    void CommitEdit();
    // The menus and tool bars, in parts.
    void BuildMenus();
    void BuildFileMenu();
    void BuildViewsMenu();
    void BuildCostsMenu();
    void BuildEditMenu();
    void BuildHelpMenu();
    void BuildCostTableMenu();
    void BuildToolBars();
    void BindSharedCommands();
    void EmptyRow(int row);
    bool ShowUnforeseenOfRecord(TMathStream& record);

    // The shown table equals record cleanPage_ from byte 9 on (as cleanRecord_,
    // the record shared when it was marked, holds it) while the table has
    // not changed since: leaving the page then rewrites only the record's
    // header.
    void MarkTableClean(int page);
    // Whether the page's record still holds, from byte 9 on, what cleanRecord_ does.
    bool RecordAsMarked(int page) const;
    int cleanPage_ = -1;
    bool tableDirty_ = true;
    std::shared_ptr<const std::vector<std::uint8_t>> cleanRecord_;

    // The texts of a page's table that its record holds with "?" for
    // characters the file lacks, by cell: put back whenever the page is
    // shown, so that leaving a page loses nothing before a save.
    void KeepPageTexts(int page);
    void PutBackPageTexts(int page);
    std::array<std::vector<TKeptText>, kPageCount> keptTexts_{};

    std::array<std::string, kPageCount> pageNames_{};
    bool errorOn_ = false;
    // The picture the last recalculation wrote, and where: a cell that stays
    // as it was is not formatted again. Only the recalculation writes the
    // result cells, so the tables hold exactly this picture.
    EconomicPicture shownPicture_;
    bool pictureShown_ = false;
    std::string shownSeparator_;
    const void* shownProductWindow_ = nullptr;
    const void* shownCostWindow_ = nullptr;
};

// The project's name as the window's caption gives it for a file: the
// file's name without its extension, cut to 255 characters; empty for a
// path without a file name.
std::string ProjectNameOf(const std::string& path);

}  // namespace kalmeto
