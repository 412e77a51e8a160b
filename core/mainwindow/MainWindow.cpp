/*
 * Puts together the program's main window and keeps the state around it: the file name, the
 * modified mark and the undo step in progress. The constructor builds the menus, then the
 * controls; their handlers call the window's own methods or slots in Commands that are looked up
 * at click time. Attach and FormCreate, in either order, come before the first FormActivate, which
 * opens or makes a project; FormCloseQuery and FormDestroy end the run. Edits go through NameStep
 * or SetModified, which note one step and report it through Commands.StepNoted until ClearStep
 * makes room for the next.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>

#include "base/StringConstant.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"
#include "components/SettingsSections.h"

namespace kalmeto {

namespace {

// The year in the machine's local time zone. localtime_r fills the caller's own struct instead of
// a shared static one, and tm_year counts from 1900, so 124 comes back as 2024.
int SystemYear() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Overwrites name, caption, shortcut and image together: an argument left out clears the old
// shortcut or sets the image to -1. Click handlers, Enabled and Hint are left alone, so they may
// be set before or after.
void SetItem(TMenuItem& item, std::string name, std::string caption, std::string shortCut = {},
             int image = -1) {
    item.Name = std::move(name);
    item.Caption = std::move(caption);
    item.ShortCut = std::move(shortCut);
    item.ImageIndex = image;
}

void Separator(TMenuItem& item, std::string name) { SetItem(item, std::move(name), "-"); }

// A click that runs the command in the slot, if the slot holds one by then.
std::function<void()> RunSlot(const std::function<void()>* slot) {
    // Keeps the slot's address, not its present content, because the menus are built in the
    // constructor, before Commands can be filled. The slot must therefore outlive the menu item,
    // and a slot replaced later takes effect without binding again.
    return [slot] { if (*slot) (*slot)(); };
}

}  // namespace

// SystemYear is handed over as a function and not called here, so the year can be asked for later
// and its source replaced.
TMainWindow::TMainWindow(Dialogs& dialogs) : Dlg(dialogs), CurrentYear(SystemYear) {
    Name = settings_section::kMainWindow;
    SetCaption("Kalmeto");
    ClientWidth = 724;
    ClientHeight = 542;
    // Menus come first: BuildPanels, BuildToggles and BuildRecentList link their controls to menu
    // items that by then have their names, captions and shortcuts. The handlers capture this, so
    // the window must stay at one address for as long as they live.
    BuildMenus();
    BuildControls();
}

// Defined here and not left implicit, since a unique_ptr such as Options can be destroyed only
// where its type is complete, as it is in this source file.
TMainWindow::~TMainWindow() = default;

void TMainWindow::BuildControls() {
    BuildCalendar();
    BuildProductFields();
    BuildCostPages();
    BuildBusinessResults();
    BuildPanels();
    BuildToggles();
    BuildRecentList();
}

// The working calendar: year, working days, shifts, hours, currency.
void TMainWindow::BuildCalendar() {
    calendarTable.SetColCount(2);
    calendarTable.SetRowCount(5);
    // No fixed rows and one fixed column: the labels stand in column 0 and the values in column 1,
    // one value to a row. The row numbers are the keys that CellNumberKind goes by, so moving a
    // row means changing the switch as well.
    calendarTable.SetFixedRows(0);
    calendarTable.SetFixedCols(1);
    calendarTable.SetDefaultRowHeight(20);
    calendarTable.SetColWidths(0, 134);
    calendarTable.SetColWidths(1, 61);
    calendarTable.SetOption(goEditing, true);
    calendarTable.SetScrollBars(TScrollStyle::ssNone);
    calendarTable.SetTopLeft(1, 0);
    calendarTable.OnSetEditText = [this](int c, int r, const std::string& t) { CalendarTextSet(c, r, t); };
    calendarTable.OnMouseMove = [this](TShiftState, int x, int y) { CalendarHint(x, y); };
    // The calendar's values as the calculation and the file count them: the
    // shifts as the one byte the file keeps, though they were once read as money.
    calendarTable.CellNumberKind = [](int col, int row) {
        // Column 0 holds the labels, which are not numbers. In column 1 the last row, 4, falls to
        // the default for the same reason: it holds the currency's name.
        if (col != 1) return TNumberKind::None;
        switch (row) {
        case 0: case 1: return TNumberKind::Whole;
        case 2: return TNumberKind::Byte;
        case 3: return TNumberKind::Money;
        default: return TNumberKind::None;
        }
    };
    calendarTable.MarksUnstorableTexts = true;  // the currency's name
    calendarStatus.Panels = {TStatusPanel{"", 82}, TStatusPanel{"", 50}};
}

// The product: its name, the batch and its period, the price, the notes; the
// timer that blinks "партия" while the input has an error.
void TMainWindow::BuildProductFields() {
    productNameLabel.SetCaption("Название продукции:");
    productNameField.SetHint("Название продукции");
    productNameField.OnChange = [this] { EProductNameChange(); };
    productNameField.MarksUnstorableTexts = true;
    batchLabel.SetCaption("партия");
    batchLabel.SetHint(texts::InputError);
    // The hint text is ready from the start but stays switched off until SetErrorIndicator reports
    // an error.
    batchLabel.ShowHint = false;
    CB.SetItems(std::vector<std::string>(BatchPeriodNames().begin(), BatchPeriodNames().end()));
    // Chosen before OnChange is bound, so this first choice cannot start ProductPartChange and a
    // recalculation while the window is still being built.
    CB.SetItemIndex(0);
    CB.SetHint("Расчетный период");
    CB.OnChange = [this] { ProductPartChange(); };
    // Design texts first, handlers after: the program's own writes raise nothing.
    batchField.SetText("1");
    batchField.SetHint("Расчетная партия");
    batchField.SetDialogs(&Dlg);
    // The batch, the price and the period share one handler, since a change in one of them calls
    // for the same rereading of the product. This one is bound to OnCorrectChange, unlike the
    // plain OnChange of the name and the notes.
    batchField.OnCorrectChange = [this] { ProductPartChange(); };
    batchField.NumberKind = TNumberKind::Money;
    priceLabel.SetCaption("цена за единицу");
    priceField.SetText("1");
    priceField.SetHint("Цена за единицу продукции");
    priceField.SetDialogs(&Dlg);
    priceField.OnCorrectChange = [this] { ProductPartChange(); };
    priceField.NumberKind = TNumberKind::Money;
    notes.ShowHint = false;
    notes.OnChange = [this] { NotesChanged(); };
    notes.MarksUnstorableTexts = true;

    // Half a second hidden and half a second shown make one blink a second. The timer is created
    // stopped; SetErrorIndicator starts and stops it.
    errorBlinkTimer.Interval = 500;
    errorBlinkTimer.SetEnabled(false);
    errorBlinkTimer.OnTimer = [this] { BlinkErrorMark(); };
}

// The cost pages: the tabs, the cost table, the unforeseen costs, the totals line.
void TMainWindow::BuildCostPages() {
    costsBox.Caption = "Затраты";
    inputBox.Caption = "Исходные данные";
    pageTabs.SetItems(std::vector<std::string>(PageTabNames().begin(), PageTabNames().end()));
    pageTabs.SetItemIndex(0);
    pageTabs.SetHint("Страницы затрат");
    pageTabs.ShowHint = false;
    pageTabs.OnChange = [this] { PageTabChanged(); };
    pageTitlePanel.Height = 20;
    SG.SetColCount(6);
    SG.SetRowCount(2);
    SG.SetFixedRows(1);
    SG.SetFixedCols(1);
    SG.SetDefaultRowHeight(20);
    // The first five widths add up to 4 * 72 + 96 = 384. FitCostColumns counts on that sum when it
    // gives column 5 the rest, so change the two together.
    const int widths[6] = {72, 72, 72, 72, 96, 134};
    for (int c = 0; c < 6; ++c) SG.SetColWidths(c, widths[c]);
    SG.SetOption(goEditing, true);
    SG.OnSetEditText = [this](int c, int r, const std::string& t) { CostTextSet(c, r, t); };
    // The flag goes on by reference, so CostCellSelecting can refuse the move to a cell. The key
    // handlers below pass their key the same way and can alter it.
    SG.OnSelectCell = [this](int c, int r, bool& can) { CostCellSelecting(c, r, can); };
    SG.OnDblClick = [this] { CostTableDoubleClick(); };
    SG.OnKeyPress = [this](char32_t& key) { CostTableKeyPress(key); };
    SG.OnKeyDown = [this](int& key, TShiftState shift) { CostTableKeyDown(key, shift); };
    SG.OnMouseMove = [this](TShiftState, int x, int y) { CostTableHint(x, y); };
    // Price, quantity and cost.
    SG.CellNumberKind = [](int col, int) {
        return col >= 1 && col <= 3 ? TNumberKind::Money : TNumberKind::None;
    };
    SG.MarksUnstorableTexts = true;
    SG.OnResize = [this] { FitCostColumns(); };
    SG.SetOption(goTabs, true);
    SG.OnDeleteCells = [this] { DeleteCostCells(); };
    SG.OnPaste = [this](const std::string& text) { PasteCostRows(text); };
    // Enter past the last row adds one, as Shift+Ins does.
    SG.OnAppendRow = [this] { AddRow(); };
    // Marks the table as changed when one text, all texts or the layout change. Other kinds of
    // change leave the flag as it was; nothing here clears it.
    SG.GridChanged.Connect([this](const TGridChange& change) {
        if (change.What == TGridChange::CellText || change.What == TGridChange::AllTexts ||
            change.What == TGridChange::Layout)
            tableDirty_ = true;
    });
    unforeseenBox.Caption = "Непредвиденные расходы";
    unforeseenBox.Width = 199;
    unforeseenCheck.Caption = "Включить";
    // Ticking the box and a valid new percentage end in the same UnforeseenChanged, which
    // therefore cannot tell from the call which of the two was touched.
    unforeseenCheck.OnClick = [this] { UnforeseenChanged(); };
    unforeseenPercentField.SetText("2");
    unforeseenPercentField.SetEnabled(false);
    unforeseenPercentField.SetNoMinus(true);
    unforeseenPercentField.ShowErrorMessage = false;
    unforeseenPercentField.SetDialogs(&Dlg);
    unforeseenPercentField.OnCorrectChange = [this] { UnforeseenChanged(); };
    unforeseenPercentField.NumberKind = TNumberKind::Money;
    percentLabel.SetCaption("%");
    // One header row and one row of totals, for display only: editing is off and the table is
    // disabled, so the figures come from the program and not from the keyboard.
    pageTotalsTable.SetColCount(3);
    pageTotalsTable.SetRowCount(2);
    pageTotalsTable.SetFixedRows(1);
    pageTotalsTable.SetFixedCols(0);
    pageTotalsTable.SetGridLineWidth(0);
    pageTotalsTable.SetOption(goEditing, false);
    pageTotalsTable.SetScrollBars(TScrollStyle::ssNone);
    pageTotalsTable.SetParentColor(true);
    pageTotalsTable.SetEnabled(false);
    pageTotalsTable.SetTopLeft(0, 1);
}

// The business results: break-even point, payback, the profit by periods.
void TMainWindow::BuildBusinessResults() {
    breakEvenBox.Caption = "Точка безубыточности";
    breakEvenBox.SetHint("Точка безубыточности");
    breakEvenField.ReadOnly = true;
    breakEvenUnitLabel.SetCaption("ед.");
    takeBreakEvenButton.Caption = "Установит&ь";
    takeBreakEvenButton.SetEnabled(false);
    takeBreakEvenButton.OnClick = [this] { TakeBreakEvenClicked(); };
    paybackBox.Caption = "Окупаемость";
    paybackBox.SetHint("Окупаемость");
    investmentLabel.SetCaption("разовые вложения");
    investmentField.ReadOnly = true;
    annualProfitLabel.SetCaption("при годовой прибыли");
    annualProfitField.ReadOnly = true;
    paybackLabel.SetCaption("окупятся через:");
    paybackTable.SetColCount(2);
    paybackTable.SetRowCount(3);
    paybackTable.SetFixedCols(1);
    paybackTable.SetFixedRows(0);
    paybackTable.SetColWidths(0, 98);
    paybackTable.SetColWidths(1, 98);
    paybackTable.SetOption(goEditing, false);
    paybackTable.SetTopLeft(1, 0);
    profitTable.SetColCount(10);
    profitTable.SetRowCount(4);
    profitTable.SetFixedRows(1);
    profitTable.SetFixedCols(1);
    // Starting widths; FitProfitColumns replaces them when the table is resized. The 136 for the
    // labels is repeated there as its fixed part, and the nine period columns match its kPeriods.
    profitTable.SetColWidths(0, 136);
    for (int c = 1; c < 10; ++c) profitTable.SetColWidths(c, 40);
    profitTable.SetOption(goEditing, false);
    profitTable.SetScrollBars(TScrollStyle::ssNone);
    profitTable.SetParentColor(true);
    profitTable.OnMouseMove = [this](TShiftState, int x, int y) { ProfitTableHint(x, y); };
    profitTable.OnResize = [this] { FitProfitColumns(); };
    unforeseenBox.ShowHint = true;
}

// The collapsible panels and the menu items that open and close them.
void TMainWindow::BuildPanels() {
    calendarPanel.SetButtonCaption("Время и &деньги");
    calendarPanel.SetButtonHint("панель \"Время и деньги\"");
    // BuildViewsMenu gives these panel items captions and, for the first three, F2 to F4, but no
    // click handler; the link made here ties each item to its panel.
    calendarPanel.SetMenushka(&MPCalendar);
    productPanel.SetButtonCaption("Пр&одукция");
    productPanel.SetButtonHint("панель \"Продукция\"");
    productPanel.SetMenushka(&MPProduct);
    notesPanel.SetButtonCaption("Блок&нотик");
    notesPanel.SetButtonHint("блокнотик");
    notesPanel.SetMenushka(&MPMemo);
    resultsPanel.SetHint("Функции");
    resultsPanel.SetButtonCaption("Р&езультаты бизнеса (срок окупаемости, точка безубыточности)");
    resultsPanel.SetButtonHint("функции");
    resultsPanel.SetMenushka(&MRFunc);
    profitPanel.SetButtonCaption("Ваша &прибыль по периодам");
    profitPanel.SetButtonHint("прибыль");
    profitPanel.SetMenushka(&MRProfit);
}

// The tool bar toggles of the secondary windows.
void TMainWindow::BuildToggles() {
    productToggle.SetCaption("П&родукция");
    productToggle.SetHint("Подробности / Продукция");
    productToggle.Width = 110;
    productToggle.Height = 23;
    productToggle.SetMenushka(&MProductShow);
    // Set to off before OnSetActive is bound, here and for the toggles below, so building the
    // window does not run the handlers.
    productToggle.SetActive(false);
    productToggle.OnSetActive = [this](TControl*, bool v) { ProductToggled(v); };
    costsToggle.SetCaption("З&атраты");
    costsToggle.SetHint("Подробности / Затраты");
    costsToggle.SetMenushka(&MCostsShow);
    costsToggle.SetActive(false);
    costsToggle.OnSetActive = [this](TControl*, bool v) { CostsToggled(v); };
    diagramToggle.SetCaption("Д&иаграмма");
    diagramToggle.SetHint("Показать диаграмму");
    diagramToggle.SetMenushka(&MDiagramShow);
    diagramToggle.SetActive(false);
    // Unlike the other toggles, which stay down while their window is shown, this one springs back
    // once the modal diagram window closes; see DiagramToggled.
    diagramToggle.OnSetActive = [this](TControl*, bool v) { DiagramToggled(v); };
    analysisToggle.SetCaption("Ана&лиз");
    analysisToggle.SetHint("Показать анализ");
    analysisToggle.SetMenushka(&MAnalysisShow);
    analysisToggle.SetActive(false);
    analysisToggle.OnSetActive = [this](TControl*, bool v) { AnalysisToggled(v); };
    planToggle.SetCaption("Пла&н");
    planToggle.SetHint("Показать план денежных потоков по годам или месяцам");
    planToggle.SetMenushka(&MPlanShow);
    planToggle.SetActive(false);
    planToggle.OnSetActive = [this](TControl*, bool v) { PlanToggled(v); };
    scenariosToggle.SetCaption("С&ценарии");
    scenariosToggle.SetHint("Показать сценарии, критические значения и риск");
    scenariosToggle.SetMenushka(&MScenariosShow);
    scenariosToggle.SetActive(false);
    scenariosToggle.OnSetActive = [this](TControl*, bool v) { ScenariosToggled(v); };
}

// The recent projects list under "Запуск".
void TMainWindow::BuildRecentList() {
    recentProjects.Dialog = &Dlg;
    recentProjects.SetImageIndex(1);
    recentProjects.SetMaxCount(10);
    recentProjects.SetZeroString("список проектов пуст");
    recentProjects.SetLinkMenuItem(&mGo);
    // A chosen entry is opened by its path through the same slot that FormActivate uses. The slot
    // is tested at the click, as it may still be empty when the list is built.
    recentProjects.MenuItemClick = [this](const std::string& path) {
        if (Commands.OpenProject) Commands.OpenProject(path);
    };
}

void TMainWindow::BuildMenus() {
    BuildFileMenu();
    BuildViewsMenu();
    BuildCostsMenu();
    BuildEditMenu();
    BuildHelpMenu();
    BuildCostTableMenu();
    BuildToolBars();
    BindSharedCommands();
    // Holds pointers to member items, as the Items lists do, so the items must live as long as the
    // menu. The order in this list is the order of the bar.
    MainMenu = {&MFile, &MEdit, &MViews, &MCosts, &MHelp};
}

// "&Файл".
void TMainWindow::BuildFileMenu() {
    SetItem(MFile, "MFile", "&Файл");
    SetItem(MFNew, "MFNew", "&Новый", "Ctrl+N", 0);
    MFNew.OnClick = [this] { NewProject(); };
    SetItem(MFOpen, "MFOpen", "&Открыть", "Ctrl+O", 1);
    MFOpen.OnClick = RunSlot(&Commands.OpenCommand);
    SetItem(mGo, "mGo", "Запуск", {}, 1);
    SetItem(MFSave, "MFSave", "&Сохранить", "Ctrl+S", 2);
    MFSave.OnClick = RunSlot(&Commands.SaveProject);
    SetItem(MFSaveAs, "MFSaveAs", "Сохранить &как...", "Ctrl+Shift+S", 3);
    MFSaveAs.OnClick = RunSlot(&Commands.SaveProjectAs);
    Separator(NDemoSep, "NDemoSep");
    // The demo items run the same action as those of the examples submenu below. FormCreate hides
    // this pair and its separator, which leaves the submenu as the visible way to the demos.
    SetItem(MDemo1, "MDemo1", "Demo1", "Ctrl+Alt+1");
    MDemo1.OnClick = [this] { if (Commands.OpenDemo) Commands.OpenDemo(1); };
    SetItem(MDemo2, "MDemo2", "Demo2", "Ctrl+Alt+2");
    MDemo2.OnClick = [this] { if (Commands.OpenDemo) Commands.OpenDemo(2); };
    Separator(NExitSep, "NExitSep");
    SetItem(MExit, "MExit", "В&ыход", {}, 10);
    MExit.OnClick = RunSlot(&Commands.CloseWindow);
    Separator(NExamplesSep, "NExamplesSep");
    SetItem(MExamples, "MExamples", "Пр&имеры");
    SetItem(MExample1, "MExample1", "Demo1");
    MExample1.OnClick = [this] { if (Commands.OpenDemo) Commands.OpenDemo(1); };
    SetItem(MExample2, "MExample2", "Demo2");
    MExample2.OnClick = [this] { if (Commands.OpenDemo) Commands.OpenDemo(2); };
    MExamples.Items = {&MExample1, &MExample2};
    Separator(NPrintSep, "NPrintSep");
    // Ctrl+P opens the options, as it always has.
    SetItem(MFPrint, "MFPrint", "&Печать...", "Ctrl+Shift+P");
    MFPrint.OnClick = RunSlot(&Commands.PrintReport);
    SetItem(MFExport, "MFExport", "&Экспорт");
    SetItem(MFExportPdf, "MFExportPdf", "&PDF...");
    MFExportPdf.OnClick = RunSlot(&Commands.ExportPdf);
    SetItem(MFExportXlsx, "MFExportXlsx", "&Таблица Excel (xlsx)...");
    MFExportXlsx.OnClick = RunSlot(&Commands.ExportWorkbook);
    MFExport.Items = {&MFExportPdf, &MFExportXlsx};
    // This list sets the order on screen, not the order of the SetItem calls above: printing and
    // export are prepared last, yet stand before the examples. An item missing from the list does
    // not appear in the menu.
    MFile.Items = {&MFNew, &MFOpen, &mGo, &MFSave, &MFSaveAs, &NPrintSep, &MFPrint, &MFExport, &NExamplesSep,
                   &MExamples, &NDemoSep, &MDemo1, &MDemo2, &NExitSep, &MExit};
}

// "&Виды": the panels, the secondary windows, the options.
void TMainWindow::BuildViewsMenu() {
    SetItem(MViews, "MViews", "&Виды");
    SetItem(MVInput, "MVInput", "Исходные д&анные");
    // The Name string differs from the member here, as it does for MZatratsShow, MRPribyl and
    // MResume below. Code that looks an item up by Name must use the string, so renaming a member
    // does not change it.
    SetItem(MPCalendar, "MPSgDano", "время и &деньги", "F2");
    SetItem(MPProduct, "MPProduct", "пр&одукция", "F3");
    SetItem(MPMemo, "MPMemo", "блок&нотик", "F4");
    MVInput.Items = {&MPCalendar, &MPProduct, &MPMemo};
    Separator(NViewsSep1, "NViewsSep1");
    SetItem(MVDetails, "MVDetails", "Подро&бности");
    SetItem(MProductShow, "MProductShow", "&продукция", "F6");
    SetItem(MCostsShow, "MZatratsShow", "&затраты", "F7");
    MVDetails.Items = {&MProductShow, &MCostsShow};
    Separator(NViewsSep2, "NViewsSep2");
    SetItem(MVResults, "MVResults", "Результ&аты");
    SetItem(MRFunc, "MRFunc", "&функции");
    SetItem(MRProfit, "MRPribyl", "пр&ибыль");
    MVResults.Items = {&MRFunc, &MRProfit};
    Separator(NViewsSep3, "NViewsSep3");
    SetItem(MDiagramShow, "MResume", "Показать диаг&рамму", "F8");
    SetItem(MAnalysisShow, "MAnalysisShow", "Ана&лиз", "F9");
    SetItem(MPlanShow, "MPlanShow", "&План", "F10");
    SetItem(MScenariosShow, "MScenariosShow", "&Сценарии", "F11");
    Separator(NViewsSep4, "NViewsSep4");
    SetItem(nOptions, "nOptions", "Настро&йки", "Ctrl+P");
    // A filled slot takes precedence; otherwise the window edits its own Options. That pointer is
    // null before FormCreate and after FormDestroy, hence the second test.
    nOptions.OnClick = [this] {
        if (Commands.ShowOptions) Commands.ShowOptions();
        else if (Options) Options->Edit();
    };
    MViews.Items = {&MVInput, &NViewsSep1, &MVDetails, &NViewsSep2, &MVResults, &NViewsSep3,
                    &MDiagramShow, &MAnalysisShow, &MPlanShow, &MScenariosShow, &NViewsSep4, &nOptions};
}

// "&Затраты": the row and page commands (bound in BindSharedCommands).
void TMainWindow::BuildCostsMenu() {
    // These items get no handlers here: BindSharedCommands gives the same action to the menu item,
    // the pop-up item and the tool button, so the three cannot drift apart.
    SetItem(MCosts, "MCosts", "&Затраты");
    SetItem(MAddRow, "MAddRow", "&Добавить строку", "Shift+Ins", 4);
    SetItem(MDelRow, "MDelRow", "&Удалить строку", "Shift+Del", 5);
    SetItem(MClearTable, "MClearTable", "О&чистить таблицу", "Ctrl+Del", 6);
    Separator(NCostsSep1, "NCostsSep1");
    SetItem(MRowUp, "MRowUp", "В&верх строку", "Ctrl+Up", 8);
    SetItem(MRowDown, "MRowDown", "В&низ строку", "Ctrl+Down", 9);
    Separator(NCostsSep2, "NCostsSep2");
    SetItem(MRefresh, "MRefresh", "&Обновить", "F5", 7);
    MCosts.Items = {&MAddRow, &MDelRow, &MClearTable, &NCostsSep1, &MRowUp, &MRowDown,
                    &NCostsSep2, &MRefresh};
}

// "Прав&ка".
void TMainWindow::BuildEditMenu() {
    SetItem(MEdit, "MEdit", "Прав&ка");
    SetItem(MUndo, "MUndo", "&Отменить", "Ctrl+Z", 11);
    MUndo.OnClick = RunSlot(&Commands.Undo);
    // Undo and redo start disabled, both here and on the tool bar. The menu item and the button
    // are separate objects, so whoever enables one must enable the other.
    MUndo.Enabled = false;
    SetItem(MRedo, "MRedo", "&Повторить", "Ctrl+Y", 12);
    MRedo.OnClick = RunSlot(&Commands.Redo);
    MRedo.Enabled = false;
    Separator(NEditSep, "NEditSep");
    SetItem(MCut, "MCut", "В&ырезать", "Ctrl+X");
    MCut.OnClick = RunSlot(&Commands.Cut);
    SetItem(MCopy, "MCopy", "&Копировать", "Ctrl+C");
    MCopy.OnClick = RunSlot(&Commands.Copy);
    SetItem(MPaste, "MPaste", "Вст&авить", "Ctrl+V");
    MPaste.OnClick = RunSlot(&Commands.Paste);
    SetItem(MDelete, "MDelete", "&Удалить", "Del");
    MDelete.OnClick = RunSlot(&Commands.Delete);
    MEdit.Items = {&MUndo, &MRedo, &NEditSep, &MCut, &MCopy, &MPaste, &MDelete};
}

// "&?".
void TMainWindow::BuildHelpMenu() {
    SetItem(MHelp, "MHelp", "&?");
    SetItem(MHelpShow, "MHelpShow", "&Справка", "F1");
    MHelpShow.OnClick = RunSlot(&Commands.ShowHelp);
    Separator(NHelpSep, "NHelpSep");
    SetItem(MAbout, "MAbout", "&О программе");
    MAbout.OnClick = RunSlot(&Commands.ShowAbout);
    MHelp.Items = {&MHelpShow, &NHelpSep, &MAbout};
}

// The cost table's pop-up menu.
void TMainWindow::BuildCostTableMenu() {
    // The pop-up items carry no shortcuts, as the main menu's items already hold them; a second
    // copy would claim the same keys twice. The image numbers are those of the matching menu items
    // and tool buttons.
    SetItem(PAddRow, "PAddRow", "Добавить строку", {}, 4);
    SetItem(PDelRow, "PDelRow", "Удалить строку", {}, 5);
    SetItem(PClearTable, "PClearTable", "Очистить", {}, 6);
    Separator(NPopSep1, "NPopSep1");
    SetItem(PRowUp, "PRowUp", "Вверх строку", {}, 8);
    SetItem(PRowDown, "PRowDown", "Вниз строку", {}, 9);
    Separator(NPopSep2, "NPopSep2");
    SetItem(PRefresh, "PRefresh", "Обновить", {}, 7);
    costTableMenu = {&PAddRow, &PDelRow, &PClearTable, &NPopSep1, &PRowUp, &PRowDown, &NPopSep2, &PRefresh};
}

// The tool bars: the file and undo buttons, the row and page commands.
void TMainWindow::BuildToolBars() {
    // Tool buttons are menu items with an empty caption and no shortcut: a picture and a hint
    // stand in for the text.
    auto tool = [](TMenuItem& item, std::string name, int image, std::string hint) {
        SetItem(item, std::move(name), {}, {}, image);
        item.Hint = std::move(hint);
    };
    tool(ToolButton1, "ToolButton1", 0, "Файл / Новый");
    tool(ToolButton2, "ToolButton2", 1, {});
    // Must follow the call above, because the helper passes an empty caption to SetItem and would
    // wipe this one out.
    ToolButton2.Caption = "Запуск";
    tool(ToolButton3, "ToolButton3", 2, "Файл / Сохранить");
    tool(ToolButton4, "ToolButton4", 3, "Файл / Сохранить как...");
    tool(ToolButton5, "ToolButton5", 4, "Затраты / Добавить строку");
    tool(ToolButton6, "ToolButton6", 5, "Затраты / Удалить строку");
    tool(ToolButton10, "ToolButton10", 6, "Затраты / Очистить таблицу");
    tool(ToolButton13, "ToolButton13", 8, "Затраты / переместить строку вверх");
    tool(ToolButton14, "ToolButton14", 9, "Затраты / переместить строку вниз");
    tool(ToolButton7, "ToolButton7", 7, "Затраты / Обновить");
    tool(ToolButtonUndo, "ToolButtonUndo", 11, "Правка / Отменить");
    ToolButtonUndo.Enabled = false;
    tool(ToolButtonRedo, "ToolButtonRedo", 12, "Правка / Повторить");
    ToolButtonRedo.Enabled = false;
    TBFile = {&ToolButton1, &ToolButton2, &ToolButton3, &ToolButton4, &ToolButtonUndo, &ToolButtonRedo};
    // The null entries part the groups of buttons, so code that walks this list must test an entry
    // before using it.
    ToolBar1 = {&ToolButton5, &ToolButton6, nullptr, &ToolButton10, nullptr,
                &ToolButton13, &ToolButton14, nullptr, &ToolButton7};
}

// The same command from the menu, the pop-up and the tool bar.
void TMainWindow::BindSharedCommands() {
    // Each item receives its own copy of the action. The copies act alike because the lambdas hold
    // nothing but the window's pointer or a slot's address.
    auto bind = [](std::initializer_list<TMenuItem*> items, std::function<void()> action) {
        for (TMenuItem* item : items) item->OnClick = action;
    };
    bind({&ToolButton1}, [this] { NewProject(); });
    bind({&ToolButton2}, RunSlot(&Commands.OpenCommand));
    bind({&ToolButton3}, RunSlot(&Commands.SaveProject));
    bind({&ToolButton4}, RunSlot(&Commands.SaveProjectAs));
    bind({&ToolButtonUndo}, RunSlot(&Commands.Undo));
    bind({&ToolButtonRedo}, RunSlot(&Commands.Redo));
    bind({&MAddRow, &PAddRow, &ToolButton5}, [this] { AddRow(); });
    bind({&MDelRow, &PDelRow, &ToolButton6}, [this] { DeleteRow(true); });
    bind({&MClearTable, &PClearTable, &ToolButton10}, [this] { ClearTable(true); });
    bind({&MRowUp, &PRowUp, &ToolButton13}, [this] { RowUp(); });
    bind({&MRowDown, &PRowDown, &ToolButton14}, [this] { RowDown(); });
    bind({&MRefresh, &PRefresh, &ToolButton7}, [this] { SwitchPage(); });
}

// Any of the four may be null, and the caller's windows must outlive their use here. Call it
// before the first FormActivate, which links the toggles and fills the tables of these windows
// just once.
void TMainWindow::Attach(TCategoryChooser* chooser, TDiagramWindow* diagram, TCostSummaryWindow* costs,
                         TProductWindow* product) {
    categoryChooser = chooser;
    diagramWindow = diagram;
    costWindow = costs;
    productWindow = product;
    if (categoryChooser) categoryChooser->SetMainLink(this);
    if (diagramWindow) {
        diagramWindow->SetMainLink(this);
        // Options exists only from FormCreate on. If Attach comes first, this is skipped and
        // FormCreate makes the link at its end; if it comes second, the link is made here.
        if (Options) diagramWindow->RotateSwitch = &Options->Rotate;
    }
    if (productWindow) productWindow->SetMainLink(this);
}

// ---- window level -----------------------------------------------------------

void TMainWindow::FormCreate(TIniFile* settings) {
    Settings = settings;
    if (settings) RestorePlacement(*this, *settings, true);
    // Taken while the caption is still the bare program title. SetFileName later builds captions
    // like "Проект1 — Kalmeto" from it, so reading it after that would pile one project name on
    // another.
    ApplicationTitle = Caption();
    Calc.DaysPerPeriod[2] = 7;
    Calc.DaysPerPeriod[3] = 1;
    Calc.UnitsPerPeriod[8] = 1;
    NDemoSep.SetVisible(false);
    MDemo1.SetVisible(false);
    MDemo2.SetVisible(false);
    LoadHidePanels(settings, {&calendarPanel, &productPanel, &notesPanel, &resultsPanel, &profitPanel});
    // Without a settings file the list would make one of its own.
    if (settings) recentProjects.AttachIni(settings);

    // The second argument picks the kind of line: false writes the headers along row 0, true
    // writes the labels down column 0.
    pageTotalsTable.ToLine(0, false, {PageTotalsHeaders().begin(), PageTotalsHeaders().end()});
    pageTotalsTable.FocusCell(2, 1);
    calendarTable.ToLine(0, true, {CalendarLabels().begin(), CalendarLabels().end()});
    SG.ToLine(0, false, {CostTableHeaders().begin(), CostTableHeaders().end()});
    SG.SetColKind(1, ckMoney);
    SG.SetColKind(3, ckMoney);
    profitTable.ToLine(0, false, {PeriodColumnHeaders().begin(), PeriodColumnHeaders().end()});
    profitTable.ToLine(0, true, {ProfitRowLabels().begin(), ProfitRowLabels().end()});
    paybackTable.ToLine(0, true, {PaybackLabels().begin(), PaybackLabels().end()});

    Options = std::make_unique<TProgramOptions>(settings, &ShowHints);
    if (diagramWindow) diagramWindow->RotateSwitch = &Options->Rotate;
}

void TMainWindow::FormActivate(const std::vector<std::string>& arguments) {
    // The work below is done once. The flag drops before anything else, so a second activation,
    // such as the one after a dialog shown during the opening, returns at once.
    if (!FirstActivationPending) return;
    FirstActivationPending = false;

    if (diagramWindow && categoryChooser) diagramWindow->ChooserList = &categoryChooser->CB;
    // The names come from the tabs as they stand, with the built-in name for a page that has no
    // tab, so the copy is complete even if the tabs are fewer than kPageCount.
    for (int p = 0; p < kPageCount; ++p)
        pageNames_[p] = p < static_cast<int>(pageTabs.Items().size()) ? pageTabs.Items()[p] : PageTabNames()[p];
    if (costWindow) {
        costWindow->Toggle = &costsToggle;
        // Row p of the cost window carries the name of page p, and page 0 gets no row. The bound
        // of 10 requires pageNames_ to have at least 11 entries.
        for (int p = 1; p <= 10; ++p) costWindow->SG.SetCells(0, p, Quoted(pageNames_[p]));
    }
    if (productWindow) {
        productWindow->Toggle = &productToggle;
        productWindow->SG.SetCells(0, 1, "Количество");
        productWindow->SG.SetCells(0, 2, "Стоимость партии");
    }

    // The page records are cleared and filled first, then the flag says they exist, and only then
    // does SwitchPage run, so it finds a record for whichever page it turns to.
    for (int p = 0; p < kPageCount; ++p) {
        PageStore[p].Clear();
        StorePage(p);
    }
    PageStoreCreated = true;
    SwitchPage();

    std::string first;
    // A file named on the command line wins over autoload, which takes entry 0 of the recent list.
    // Both need the OpenProject slot; without it, or with nothing to open, a new project is
    // started.
    if (!arguments.empty() && Commands.OpenProject)
        first = arguments.front();
    else if (Options && Options->autoload != 0 && recentProjects.Count() > 0 && Commands.OpenProject)
        first = recentProjects.GetEntry(0);
    else {
        NewProject();
        return;
    }
    // A first file that is refused (its warning is shown by then), or an open
    // that breaks off, must not leave the window without a project.
    try {
        Commands.OpenProject(first);
    } catch (...) {
        // The window gets a project before the exception goes on to the caller. The same test
        // after the block covers a refusal that returns without throwing.
        if (!HasProject()) NewProjectBody();
        throw;
    }
    if (!HasProject()) NewProjectBody();
}

bool TMainWindow::FormCloseQuery() {
    // True lets the window close. While a project is being opened the answer is no, since its
    // state is half built; with no slot to ask about unsaved changes, closing is allowed.
    if (Opening) return false;
    return Commands.ConfirmSaveChanges ? Commands.ConfirmSaveChanges() : true;
}

void TMainWindow::FormDestroy() {
    if (Settings) SavePlacement(*this, *Settings);
    // RotateSwitch points into the Options object, so it must be cleared before the reset on the
    // next line or the diagram window would be left with a dangling pointer.
    if (diagramWindow) diagramWindow->RotateSwitch = nullptr;
    Options.reset();
    for (TMathStream& record : PageStore) record.Clear();
    Document.Clear();
}

void TMainWindow::NotesChanged() {
    // Named before SetModified on purpose: NameStep marks the step pending and reports it with its
    // name. The other way round, StepNoted would be called while StepName is still empty.
    NameStep("заметки");
    SetModified(true);
}

void TMainWindow::ProductToggled(bool value) {
    if (productWindow) productWindow->SetVisible(value);
}

void TMainWindow::CostsToggled(bool value) {
    if (costWindow) costWindow->SetVisible(value);
}

void TMainWindow::DiagramToggled(bool value) {
    // ShowModal returns when the diagram is closed, and the toggle is then released, even if there
    // is no diagram window. Releasing it can bring a second call with false, which ends on this
    // line.
    if (!value) return;
    if (diagramWindow) diagramWindow->ShowModal();
    diagramToggle.SetActive(false);
}

void TMainWindow::PlanToggled(bool value) {
    // The plan, scenarios and analysis windows are not set by Attach, so these pointers may still
    // be null when a toggle is pressed.
    if (planWindow) planWindow->SetVisible(value);
}

void TMainWindow::ScenariosToggled(bool value) {
    if (scenariosWindow) scenariosWindow->SetVisible(value);
}

void TMainWindow::AnalysisToggled(bool value) {
    if (analysisWindow) analysisWindow->SetVisible(value);
}

// 390 is the 384 pixels of the first five columns plus 6 more. A client width of 524 gives 524 -
// 390 = 134, the starting width; below 390 the column shrinks to 0 instead of going negative.
void TMainWindow::FitCostColumns() { SG.SetColWidths(5, std::max(0, SG.ClientWidth - 390)); }

void TMainWindow::FitPageTotals() { pageTotalsTable.FitCells(1, 0); }

void TMainWindow::FitProfitColumns() {
    const int fixed = 136;
    const int line = profitTable.GridLineWidth();
    const int rest = profitTable.ClientWidth - fixed;
    if (rest < 0) return;  // not laid out yet
    // Nine columns of one width, but a column whose figures need more is as
    // wide as they are and the others share what is left: the table stays
    // whole (per unit included) as long as its figures fit at all.
    constexpr int kPeriods = 9;
    std::array<int, kPeriods> figures{};
    for (int c = 1; c <= kPeriods; ++c) figures[static_cast<std::size_t>(c - 1)] = profitTable.FigureWidth(c);
    // Sorted widest first, so the loop can stop at the first column that fits: those after it are
    // no wider. The unsorted figures are still needed below, where the column number counts.
    std::array<int, kPeriods> widest = figures;
    std::sort(widest.begin(), widest.end(), std::greater<int>());
    int share = rest / kPeriods - line;
    int wideSum = 0, wide = 0;
    while (wide < kPeriods && widest[static_cast<std::size_t>(wide)] > share) {
        wideSum += widest[static_cast<std::size_t>(wide)];
        ++wide;
        // Setting a wide column aside lowers the share of the others, so the next widest has to be
        // tested against the new value. When all nine are wide nobody is left to share, and the 0
        // avoids a division by zero.
        share = wide < kPeriods ? (rest - kPeriods * line - wideSum) / (kPeriods - wide) : 0;
    }
    // Wide columns that together exceed the room make the share negative.
    share = std::max(0, share);
    int used = 0;
    // Counts a column at the greater of its share and its figures, plus its line. In the example
    // above that is 61 + 8 * 38 = 365, so 4 of the 369 pixels are left and the labels get 136 + 4
    // - 2 = 138.
    for (int c = 1; c <= kPeriods; ++c) used += std::max(share, figures[static_cast<std::size_t>(c - 1)]) + line;
    profitTable.BeginUpdate();
    for (int c = 1; c <= kPeriods; ++c) profitTable.SetColWidths(c, share);
    // The labels take the pixels the division leaves over.
    profitTable.SetColWidths(0, std::max(0, fixed + std::max(0, rest - used) - 2 * line));
    profitTable.EndUpdate();
}

// Flips what is there, so the rhythm goes on from either state; SetErrorIndicator puts the label
// back in view when the error ends.
void TMainWindow::BlinkErrorMark() { batchLabel.SetVisible(!batchLabel.Visible()); }

void TMainWindow::SetErrorIndicator(bool on, const std::string& cause) {
    // An error without a cause of its own gets the general text, and so does the label once the
    // error is over.
    batchLabel.SetHint(on && !cause.empty() ? cause : std::string(texts::InputError));
    errorOn_ = on;
    errorBlinkTimer.SetEnabled(on);
    // Hides the label at once when an error begins, so the first blink is seen without waiting for
    // the timer. When it ends, the label is shown whatever phase the blinking stopped in.
    batchLabel.SetVisible(!on);
    batchLabel.SetFontColor(on ? colors::Red : colors::WindowText);
    // ShowHint is a plain field, so writing it tells nobody; the notice is sent by hand, and only
    // on a real change, not on repeated reports of one error.
    if (batchLabel.ShowHint != on) {
        batchLabel.ShowHint = on;
        batchLabel.Changed.Notify();
    }
}

// ---- project state ------------------------------------------------------------

std::string ProjectNameOf(const std::string& path) {
    // Both slashes count as separators. The dot is sought after the folders are cut off, so
    // "work.old/shop" gives "shop", and only the last extension goes: "plan.v2.txt" gives
    // "plan.v2".
    const std::size_t slash = path.find_last_of("/\\");
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot != std::string::npos) last.erase(dot);
    return CutTo255(last);
}

void TMainWindow::SetFileName(const std::string& path) {
    FileName = path;
    const std::size_t slash = path.find_last_of("/\\");
    // True if something follows the last slash. An empty path, or one like "dir/" (slash at 3,
    // size 4), names no file, so the project gets the next untitled number; another such call
    // moves the number on again.
    if (slash == std::string::npos ? !path.empty() : slash + 1 < path.size()) {
        ProjectName = ProjectNameOf(path);
    } else {
        ++UntitledNumber;
        ProjectName = "Проект" + FormatWholeNumber(UntitledNumber);
    }
    // A project still modified keeps its mark under the new name.
    SetCaption(ProjectName + " — " + ApplicationTitle + (Modified ? " *" : ""));
    if (diagramWindow) diagramWindow->SetCaption(ProjectName + " — " + "Диаграмма");
}

void TMainWindow::SetModified(bool value) {
    // Comes before the early return below, so an edit in a project that is already modified still
    // opens a step. StepPending holds back further notices until ClearStep, and loading a project
    // makes no steps.
    if (value && !Loading && !StepPending) {
        StepPending = true;
        if (Commands.StepNoted) Commands.StepNoted();
    }
    if (value == Modified) return;
    Modified = value;
    std::string caption = Caption();
    // SetFileName may already have put the mark in the caption, so it is checked to avoid a second
    // one.
    const bool marked = !caption.empty() && caption.back() == '*';
    if (value && !marked) {
        SetCaption(caption + " *");
    } else if (!value && marked) {
        // Removes the space and the star, two single-byte characters, so the Cyrillic letters
        // before them stay whole. A caption shorter than two bytes is emptied.
        caption.erase(caption.size() >= 2 ? caption.size() - 2 : 0);
        SetCaption(caption);
    }
}

// Without Options, before FormCreate or after FormDestroy, rotation counts as on, and the setter
// below drops its value.
bool TMainWindow::RotateOption() const { return Options ? Options->Rotate : true; }

void TMainWindow::SetRotateOption(bool value) {
    if (Options) Options->Rotate = value;
}

// ---- undo history -------------------------------------------------------------

void TMainWindow::NameStep(const std::string& name, int group) {
    if (Loading) return;
    // The first name stands until ClearStep: later edits in the same step change neither the name,
    // the group nor the starting view.
    if (StepName.empty()) {
        StepName = name;
        StepGroup = group;
        // Where the change began: an undo shows it there.
        StepBefore = ViewNow();
        StepBeforeKnown = true;
    }
    // Tested apart from the name, since SetModified may have opened the step unnamed; it then gets
    // its name here without a second notice. The flag is set before the call, so an edit made
    // inside StepNoted does not report again.
    if (!StepPending) {
        StepPending = true;
        if (Commands.StepNoted) Commands.StepNoted();
    }
}

void TMainWindow::ClearStep() {
    StepPending = false;
    StepName.clear();
    StepGroup = 0;
    // StepBefore keeps its old value; this flag is what says that it no longer counts.
    StepBeforeKnown = false;
}

TStepView TMainWindow::ViewNow() const {
    TStepView view;
    view.Page = CurrentPage;
    view.Col = SG.Col();
    view.Row = SG.Row();
    return view;
}

void TMainWindow::StoreShownPage() {
    // The edit in progress is committed first, so that the page is stored with the text just typed
    // and not with the cell's earlier one.
    CommitEdit();
    StorePage(CurrentPage);
}

// ---- product --------------------------------------------------------------------

void TMainWindow::EProductNameChange() {
    NameStep("изменение продукции");
    // The name also heads the product window's table, in its corner cell. The figures do not
    // depend on it, so nothing is recalculated.
    if (productWindow) productWindow->SG.SetCells(0, 0, productNameField.Text());
}

void TMainWindow::ProductPartChange() {
    NameStep("изменение продукции");
    // The break-even label repeats the chosen period, so it is renewed before the figures. The
    // handler is shared with batch and price, whose changes merely write the same text again.
    breakEvenPeriodLabel.SetCaption(CB.ItemText());
    Recalculate(TReread::Product);
}

}  // namespace kalmeto
