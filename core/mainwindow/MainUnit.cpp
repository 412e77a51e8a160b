/*
 * Builds the main window of the cost program in code and ties its menus, grids and input boxes to
 * the form's methods and to the Commands slots. The constructor creates the menus and controls;
 * FormCreate then reads the settings, writes the fixed texts and makes the Options; FormActivate
 * fills the page records once and opens a first project or starts an empty one. FormDestroy saves
 * the placement and undoes the links. User edits pass through NameStep or SetModified, which share
 * StepPending, so Commands.StepNoted is called once per step until ClearStep resets it.
 */
#include "mainwindow/MainUnit.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>

#include "base/StringConstant.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "windows/KategorySelect.h"
#include "windows/Product.h"
#include "windows/Rashods.h"
#include "windows/ResumeUnit.h"

namespace kalmeto {

namespace {

int SystemYear() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, not the static one that localtime shares, and
    // gives local time, so the year turns at local midnight.
    localtime_r(&now, &local);
    // tm_year counts from 1900: 124 becomes 2024.
    return local.tm_year + 1900;
}

// Overwrites all four fields at each call, with an empty shortcut and image -1 unless given.
// Anything that must differ, such as a caption set apart, has to be assigned after this call;
// Enabled, Hint and OnClick are left alone.
void SetItem(TMenuItem& item, std::string name, std::string caption, std::string shortCut = {},
             int image = -1) {
    item.Name = std::move(name);
    item.Caption = std::move(caption);
    item.ShortCut = std::move(shortCut);
    item.ImageIndex = image;
}

void Separator(TMenuItem& item, std::string name) { SetItem(item, std::move(name), "-"); }

}  // namespace

// CurrentYear receives the function, not its result, so the year is worked out when it is asked
// for. When BuildControls hands menu items such as MPSgDano to the panels, BuildMenus has already
// filled in their names, captions and shortcuts.
TMainForm::TMainForm(Dialogs& dialogs) : Dlg(dialogs), CurrentYear(SystemYear) {
    Name = "MainForm";
    SetCaption("Kalmeto");
    ClientWidth = 724;
    ClientHeight = 542;
    BuildMenus();
    BuildControls();
}

TMainForm::~TMainForm() = default;

// The handlers set here capture this, so the form must stay at one address for as long as its
// controls can call them.
void TMainForm::BuildControls() {
    // Working calendar.
    SGDano.SetColCount(2);
    SGDano.SetRowCount(5);
    SGDano.SetFixedRows(0);
    SGDano.SetFixedCols(1);
    SGDano.SetDefaultRowHeight(20);
    SGDano.SetColWidths(0, 134);
    SGDano.SetColWidths(1, 61);
    SGDano.SetOption(goEditing, true);
    SGDano.SetScrollBars(TScrollStyle::ssNone);
    SGDano.SetTopLeft(1, 0);
    SGDano.OnSetEditText = [this](int c, int r, const std::string& t) { SGDanoSetEditText(c, r, t); };
    SGDano.OnMouseMove = [this](TShiftState, int x, int y) { DanoHint(x, y); };
    // The year and the working days are whole numbers, shifts and hours are
    // read as money; the currency's name is a text.
    SGDano.CellNumberKind = [](int col, int row) {
        if (col != 1) return TNumberKind::None;
        if (row <= 1) return TNumberKind::Whole;
        return row <= 3 ? TNumberKind::Money : TNumberKind::None;
    };
    // The calendar's values as the calculation and the file count them: the
    // shifts as the one byte the file keeps, though they were once read as money.
    SGDano.CellNumberKind = [](int col, int row) {
        // Column 0 holds the row labels and takes no number. In column 1, row 4 with the
        // currency's name falls through to the default, so it is not treated as a number either.
        if (col != 1) return TNumberKind::None;
        switch (row) {
        case 0: case 1: return TNumberKind::Whole;
        case 2: return TNumberKind::Byte;
        case 3: return TNumberKind::Money;
        default: return TNumberKind::None;
        }
    };
    SGDano.MarksUnstorableTexts = true;  // the currency's name
    SBVD.Panels = {TStatusPanel{"", 82}, TStatusPanel{"", 50}};

    // Product.
    LProductName.SetCaption("Название продукции:");
    EProductName.SetHint("Название продукции");
    EProductName.OnChange = [this] { EProductNameChange(); };
    EProductName.MarksUnstorableTexts = true;
    LProductPart.SetCaption("партия");
    // The hint text is ready but switched off; SetErrorIndicator turns it on and may replace it
    // with the cause of the error.
    LProductPart.SetHint(texts::InputError);
    LProductPart.ShowHint = false;
    CB.SetItems(std::vector<std::string>(BatchPeriodNames().begin(), BatchPeriodNames().end()));
    CB.SetItemIndex(0);
    CB.SetHint("Расчетный период");
    CB.OnChange = [this] { ProductPartChange(); };
    // Design texts first, handlers after: the program's own writes raise nothing.
    EProductPart.SetText("1");
    EProductPart.SetHint("Расчетная партия");
    EProductPart.SetDialogs(&Dlg);
    EProductPart.OnCorrectChange = [this] { ProductPartChange(); };
    EProductPart.NumberKind = TNumberKind::Money;
    Label2.SetCaption("цена за единицу");
    ECena.SetText("1");
    ECena.SetHint("Цена за единицу продукции");
    ECena.SetDialogs(&Dlg);
    ECena.OnCorrectChange = [this] { ProductPartChange(); };
    ECena.NumberKind = TNumberKind::Money;
    Memo1.ShowHint = false;
    Memo1.OnChange = [this] { Memo1Change(); };
    Memo1.MarksUnstorableTexts = true;

    // Cost pages.
    GBZatraty.Caption = "Затраты";
    GBVvod.Caption = "Исходные данные";
    TC.SetItems(std::vector<std::string>(PageTabNames().begin(), PageTabNames().end()));
    TC.SetItemIndex(0);
    TC.SetHint("Страницы затрат");
    TC.ShowHint = false;
    TC.OnChange = [this] { TCChange(); };
    PStrTitl.Height = 20;
    SG.SetColCount(6);
    SG.SetRowCount(2);
    SG.SetFixedRows(1);
    SG.SetFixedCols(1);
    SG.SetDefaultRowHeight(20);
    // The first five widths add up to 384. Column 5 starts at 134 and is the one that SGResize
    // later stretches to the grid's width.
    const int widths[6] = {72, 72, 72, 72, 96, 134};
    for (int c = 0; c < 6; ++c) SG.SetColWidths(c, widths[c]);
    SG.SetOption(goEditing, true);
    SG.OnSetEditText = [this](int c, int r, const std::string& t) { SGSetEditText(c, r, t); };
    SG.OnSelectCell = [this](int c, int r, bool& can) { SGSelectCell(c, r, can); };
    SG.OnDblClick = [this] { SGDblClick(); };
    SG.OnKeyPress = [this](char32_t& key) { SGKeyPress(key); };
    SG.OnKeyDown = [this](int& key, TShiftState shift) { SGKeyDown(key, shift); };
    SG.OnMouseMove = [this](TShiftState, int x, int y) { CostTableHint(x, y); };
    // Price, quantity and cost.
    SG.CellNumberKind = [](int col, int) {
        return col >= 1 && col <= 3 ? TNumberKind::Money : TNumberKind::None;
    };
    SG.MarksUnstorableTexts = true;
    SG.OnResize = [this] { SGResize(); };
    SG.SetOption(goTabs, true);
    SG.OnDeleteCells = [this] { DeleteCostCells(); };
    SG.OnPaste = [this](const std::string& text) { PasteCostRows(text); };
    // Enter past the last row adds one, as Shift+Ins does.
    SG.OnAppendRow = [this] { AddRow(); };
    // Only changes of texts or layout mark the table as dirty; any other kind of grid notification
    // leaves the flag as it was.
    SG.GridChanged.Connect([this](const TGridChange& change) {
        if (change.What == TGridChange::CellText || change.What == TGridChange::AllTexts ||
            change.What == TGridChange::Layout)
            tableDirty_ = true;
    });
    GBSum.Caption = "Непредвиденные расходы";
    GBSum.Width = 199;
    CBNRash.Caption = "Включить";
    CBNRash.OnClick = [this] { CBNRashClick(); };
    // The starting text is set before OnCorrectChange is connected. Afterwards the box and the
    // check box share CBNRashClick, so a new percentage and a switch of the option take the same
    // path.
    ERash.SetText("2");
    ERash.SetEnabled(false);
    ERash.SetNoMinus(true);
    ERash.ShowErrorMessage = false;
    ERash.SetDialogs(&Dlg);
    ERash.OnCorrectChange = [this] { CBNRashClick(); };
    ERash.NumberKind = TNumberKind::Money;
    Label1.SetCaption("%");
    SGStrRes.SetColCount(3);
    SGStrRes.SetRowCount(2);
    SGStrRes.SetFixedRows(1);
    SGStrRes.SetFixedCols(0);
    SGStrRes.SetGridLineWidth(0);
    SGStrRes.SetOption(goEditing, false);
    SGStrRes.SetScrollBars(TScrollStyle::ssNone);
    SGStrRes.SetParentColor(true);
    SGStrRes.SetEnabled(false);
    SGStrRes.SetTopLeft(0, 1);

    // Business results.
    BGBezubyl.Caption = "Точка безубыточности";
    BGBezubyl.SetHint("Точка безубыточности");
    EBezubyl.ReadOnly = true;
    Label3.SetCaption("ед.");
    Button1.Caption = "Установит&ь";
    Button1.SetEnabled(false);
    Button1.OnClick = [this] { Button1Click(); };
    GBRaz.Caption = "Окупаемость";
    GBRaz.SetHint("Окупаемость");
    Label6.SetCaption("разовые вложения");
    ERaz.ReadOnly = true;
    Label5.SetCaption("при годовой прибыли");
    EGPrib.ReadOnly = true;
    Label4.SetCaption("окупятся через:");
    SGOkup.SetColCount(2);
    SGOkup.SetRowCount(3);
    SGOkup.SetFixedCols(1);
    SGOkup.SetFixedRows(0);
    SGOkup.SetColWidths(0, 98);
    SGOkup.SetColWidths(1, 98);
    SGOkup.SetOption(goEditing, false);
    SGOkup.SetTopLeft(1, 0);
    SGPribyl.SetColCount(10);
    SGPribyl.SetRowCount(4);
    SGPribyl.SetFixedRows(1);
    SGPribyl.SetFixedCols(1);
    // The same 136 pixels are the constant "fixed" in SGPribylResize; change both together. The
    // nine columns of 40 set below are starting values which that method replaces.
    SGPribyl.SetColWidths(0, 136);
    for (int c = 1; c < 10; ++c) SGPribyl.SetColWidths(c, 40);
    SGPribyl.SetOption(goEditing, false);
    SGPribyl.SetScrollBars(TScrollStyle::ssNone);
    SGPribyl.SetParentColor(true);
    SGPribyl.OnMouseMove = [this](TShiftState, int x, int y) { ProfitTableHint(x, y); };
    SGPribyl.OnResize = [this] { SGPribylResize(); };
    GBSum.ShowHint = true;

    // Panels and toggles.
    PDano.SetButtonCaption("Время и &деньги");
    PDano.SetButtonHint("панель \"Время и деньги\"");
    // MPSgDano gets no OnClick in BuildMenus; its tie to the panel is made here. The same holds
    // for the other items passed to SetMenushka below.
    PDano.SetMenushka(&MPSgDano);
    Panel2.SetButtonCaption("Пр&одукция");
    Panel2.SetButtonHint("панель \"Продукция\"");
    Panel2.SetMenushka(&MPProduct);
    Panel4.SetButtonCaption("Блок&нотик");
    Panel4.SetButtonHint("блокнотик");
    Panel4.SetMenushka(&MPMemo);
    HPFunc.SetHint("Функции");
    HPFunc.SetButtonCaption("Р&езультаты бизнеса (срок окупаемости, точка безубыточности)");
    HPFunc.SetButtonHint("функции");
    HPFunc.SetMenushka(&MRFunc);
    HPPribyl.SetButtonCaption("Ваша &прибыль по периодам");
    HPPribyl.SetButtonHint("прибыль");
    HPPribyl.SetMenushka(&MRPribyl);

    AcBitBtn1.SetCaption("П&родукция");
    AcBitBtn1.SetHint("Подробности / Продукция");
    AcBitBtn1.Width = 110;
    AcBitBtn1.Height = 23;
    AcBitBtn1.SetMenushka(&MProductShow);
    // Set before OnSetActive is connected, here and for the other four buttons, so giving the
    // starting state does not call a handler that shows or hides a form.
    AcBitBtn1.SetActive(false);
    AcBitBtn1.OnSetActive = [this](TControl*, bool v) { AcBitBtn1SetActive(v); };
    AcBitBtn2.SetCaption("З&атраты");
    AcBitBtn2.SetHint("Подробности / Затраты");
    AcBitBtn2.SetMenushka(&MZatratsShow);
    AcBitBtn2.SetActive(false);
    AcBitBtn2.OnSetActive = [this](TControl*, bool v) { AcBitBtn2SetActive(v); };
    AcBitBtn3.SetCaption("Д&иаграмма");
    AcBitBtn3.SetHint("Показать диаграмму");
    AcBitBtn3.SetMenushka(&MResume);
    AcBitBtn3.SetActive(false);
    AcBitBtn3.OnSetActive = [this](TControl*, bool v) { AcBitBtn3SetActive(v); };
    AcBitBtn4.SetCaption("Ана&лиз");
    AcBitBtn4.SetHint("Показать анализ");
    AcBitBtn4.SetMenushka(&MAnalysisShow);
    AcBitBtn4.SetActive(false);
    AcBitBtn4.OnSetActive = [this](TControl*, bool v) { AcBitBtn4SetActive(v); };
    AcBitBtn5.SetCaption("Пла&н");
    AcBitBtn5.SetHint("Показать план денежных потоков по годам или месяцам");
    AcBitBtn5.SetMenushka(&MPlanShow);
    AcBitBtn5.SetActive(false);
    AcBitBtn5.OnSetActive = [this](TControl*, bool v) { AcBitBtn5SetActive(v); };

    Timer1.Interval = 500;
    // Stays off until SetErrorIndicator starts it to blink the label of the batch.
    Timer1.SetEnabled(false);
    Timer1.OnTimer = [this] { Timer1Timer(); };

    mlFile.Dialog = &Dlg;
    mlFile.SetImageIndex(1);
    mlFile.SetMaxCount(10);
    mlFile.SetZeroString("список проектов пуст");
    mlFile.SetLinkMenuItem(&mGo);
    // Goes through the same command slot as the other ways of opening a file; while the slot is
    // empty, a click in the list does nothing.
    mlFile.MenuItemClick = [this](const std::string& path) {
        if (Commands.OpenProject) Commands.OpenProject(path);
    };
}

// The menus and bars built here hold plain pointers to items that are members of the form, so
// nothing in these lists owns or frees an item.
void TMainForm::BuildMenus() {
    auto run = [](const std::function<void()>* slot) {
        // Captures the address of the slot, not a copy of its function. Commands is still empty
        // during construction, and a command assigned or replaced later is picked up at the next
        // click; an empty slot makes the click do nothing.
        return [slot] { if (*slot) (*slot)(); };
    };

    SetItem(MFile, "MFile", "&Файл");
    SetItem(MFNew, "MFNew", "&Новый", "Ctrl+N", 0);
    MFNew.OnClick = [this] { NewProject(); };
    SetItem(MFOpen, "MFOpen", "&Открыть", "Ctrl+O", 1);
    MFOpen.OnClick = run(&Commands.OpenCommand);
    // No handler is set for mGo; BuildControls links it to the mlFile list of projects.
    SetItem(mGo, "mGo", "Запуск", {}, 1);
    SetItem(MFSave, "MFSave", "&Сохранить", "Ctrl+S", 2);
    MFSave.OnClick = run(&Commands.SaveProject);
    SetItem(MFSaveAs, "MFSaveAs", "Сохранить &как...", "Ctrl+Shift+S", 3);
    MFSaveAs.OnClick = run(&Commands.SaveProjectAs);
    // FormCreate hides this separator and the two Demo items after it. The same two commands are
    // also offered under MExamples, which it does not hide.
    Separator(NDemoSep, "NDemoSep");
    SetItem(MDemo1, "MDemo1", "Demo1", "Ctrl+Alt+1");
    MDemo1.OnClick = [this] { if (Commands.OpenDemo) Commands.OpenDemo(1); };
    SetItem(MDemo2, "MDemo2", "Demo2", "Ctrl+Alt+2");
    MDemo2.OnClick = [this] { if (Commands.OpenDemo) Commands.OpenDemo(2); };
    Separator(NExitSep, "NExitSep");
    SetItem(MExit, "MExit", "В&ыход", {}, 10);
    MExit.OnClick = run(&Commands.CloseWindow);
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
    MFPrint.OnClick = run(&Commands.PrintReport);
    SetItem(MFExport, "MFExport", "&Экспорт");
    SetItem(MFExportPdf, "MFExportPdf", "&PDF...");
    MFExportPdf.OnClick = run(&Commands.ExportPdf);
    SetItem(MFExportXlsx, "MFExportXlsx", "&Таблица Excel (xlsx)...");
    MFExportXlsx.OnClick = run(&Commands.ExportWorkbook);
    MFExport.Items = {&MFExportPdf, &MFExportXlsx};
    MFile.Items = {&MFNew, &MFOpen, &mGo, &MFSave, &MFSaveAs, &NPrintSep, &MFPrint, &MFExport, &NExamplesSep,
                   &MExamples, &NDemoSep, &MDemo1, &MDemo2, &NExitSep, &MExit};

    SetItem(MViews, "MViews", "&Виды");
    SetItem(MVInput, "MVInput", "Исходные д&анные");
    SetItem(MPSgDano, "MPSgDano", "время и &деньги", "F2");
    SetItem(MPProduct, "MPProduct", "пр&одукция", "F3");
    SetItem(MPMemo, "MPMemo", "блок&нотик", "F4");
    MVInput.Items = {&MPSgDano, &MPProduct, &MPMemo};
    Separator(NViewsSep1, "NViewsSep1");
    SetItem(MVDetails, "MVDetails", "Подро&бности");
    SetItem(MProductShow, "MProductShow", "&продукция", "F6");
    SetItem(MZatratsShow, "MZatratsShow", "&затраты", "F7");
    MVDetails.Items = {&MProductShow, &MZatratsShow};
    Separator(NViewsSep2, "NViewsSep2");
    SetItem(MVResults, "MVResults", "Результ&аты");
    SetItem(MRFunc, "MRFunc", "&функции");
    SetItem(MRPribyl, "MRPribyl", "пр&ибыль");
    MVResults.Items = {&MRFunc, &MRPribyl};
    Separator(NViewsSep3, "NViewsSep3");
    SetItem(MResume, "MResume", "Показать диаг&рамму", "F8");
    SetItem(MAnalysisShow, "MAnalysisShow", "Ана&лиз", "F9");
    SetItem(MPlanShow, "MPlanShow", "&План", "F10");
    Separator(NViewsSep4, "NViewsSep4");
    SetItem(nOptions, "nOptions", "Настро&йки", "Ctrl+P");
    nOptions.OnClick = [this] {
        // The command slot comes first, and the built-in Options->Edit() serves only when it is
        // empty. Options exists only between FormCreate and FormDestroy, so outside that span the
        // fallback must be able to do nothing.
        if (Commands.ShowOptions) Commands.ShowOptions();
        else if (Options) Options->Edit();
    };
    MViews.Items = {&MVInput, &NViewsSep1, &MVDetails, &NViewsSep2, &MVResults, &NViewsSep3,
                    &MResume, &MAnalysisShow, &MPlanShow, &NViewsSep4, &nOptions};

    SetItem(MCosts, "MCosts", "&Затраты");
    // The items of this menu get their actions from bind near the end of the method, together with
    // their twins in the pop-up menu and on the tool bar.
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

    SetItem(MEdit, "MEdit", "Прав&ка");
    SetItem(MUndo, "MUndo", "&Отменить", "Ctrl+Z", 11);
    MUndo.OnClick = run(&Commands.Undo);
    // Undo and redo start disabled, in the menu and on the tool bar. Each menu item and its tool
    // button are separate objects with their own Enabled, so both must be changed together.
    MUndo.Enabled = false;
    SetItem(MRedo, "MRedo", "&Повторить", "Ctrl+Y", 12);
    MRedo.OnClick = run(&Commands.Redo);
    MRedo.Enabled = false;
    Separator(NEditSep, "NEditSep");
    SetItem(MCut, "MCut", "В&ырезать", "Ctrl+X");
    MCut.OnClick = run(&Commands.Cut);
    SetItem(MCopy, "MCopy", "&Копировать", "Ctrl+C");
    MCopy.OnClick = run(&Commands.Copy);
    SetItem(MPaste, "MPaste", "Вст&авить", "Ctrl+V");
    MPaste.OnClick = run(&Commands.Paste);
    SetItem(MDelete, "MDelete", "&Удалить", "Del");
    MDelete.OnClick = run(&Commands.Delete);
    MEdit.Items = {&MUndo, &MRedo, &NEditSep, &MCut, &MCopy, &MPaste, &MDelete};

    SetItem(MHelp, "MHelp", "&?");
    SetItem(MHelpShow, "MHelpShow", "&Справка", "F1");
    MHelpShow.OnClick = run(&Commands.ShowHelp);
    Separator(NHelpSep, "NHelpSep");
    SetItem(MAbout, "MAbout", "&О программе");
    MAbout.OnClick = run(&Commands.ShowAbout);
    MHelp.Items = {&MHelpShow, &NHelpSep, &MAbout};

    SetItem(PAddRow, "PAddRow", "Добавить строку", {}, 4);
    SetItem(PDelRow, "PDelRow", "Удалить строку", {}, 5);
    SetItem(PClearTable, "PClearTable", "Очистить", {}, 6);
    Separator(NPopSep1, "NPopSep1");
    SetItem(PRowUp, "PRowUp", "Вверх строку", {}, 8);
    SetItem(PRowDown, "PRowDown", "Вниз строку", {}, 9);
    Separator(NPopSep2, "NPopSep2");
    SetItem(PRefresh, "PRefresh", "Обновить", {}, 7);
    SGPopap = {&PAddRow, &PDelRow, &PClearTable, &NPopSep1, &PRowUp, &PRowDown, &NPopSep2, &PRefresh};

    auto tool = [](TMenuItem& item, std::string name, int image, std::string hint) {
        SetItem(item, std::move(name), {}, {}, image);
        item.Hint = std::move(hint);
    };
    tool(ToolButton1, "ToolButton1", 0, "Файл / Новый");
    tool(ToolButton2, "ToolButton2", 1, {});
    // Must follow the call of tool, which passes an empty caption to SetItem and would wipe this
    // text.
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
    // The nullptr entries divide the buttons into groups; code that walks this list must test for
    // them before using an entry.
    ToolBar1 = {&ToolButton5, &ToolButton6, nullptr, &ToolButton10, nullptr,
                &ToolButton13, &ToolButton14, nullptr, &ToolButton7};

    // The same command from the menu, the pop-up and the tool bar.
    auto bind = [](std::initializer_list<TMenuItem*> items, std::function<void()> action) {
        // Each item receives its own copy of the action, so giving one of them another handler
        // later does not affect the others.
        for (TMenuItem* item : items) item->OnClick = action;
    };
    bind({&ToolButton1}, [this] { NewProject(); });
    bind({&ToolButton2}, run(&Commands.OpenCommand));
    bind({&ToolButton3}, run(&Commands.SaveProject));
    bind({&ToolButton4}, run(&Commands.SaveProjectAs));
    bind({&ToolButtonUndo}, run(&Commands.Undo));
    bind({&ToolButtonRedo}, run(&Commands.Redo));
    bind({&MAddRow, &PAddRow, &ToolButton5}, [this] { AddRow(); });
    bind({&MDelRow, &PDelRow, &ToolButton6}, [this] { DeleteRow(true); });
    bind({&MClearTable, &PClearTable, &ToolButton10}, [this] { ClearTable(true); });
    bind({&MRowUp, &PRowUp, &ToolButton13}, [this] { RowUp(); });
    bind({&MRowDown, &PRowDown, &ToolButton14}, [this] { RowDown(); });
    bind({&MRefresh, &PRefresh, &ToolButton7}, [this] { SwitchPage(); });

    MainMenu = {&MFile, &MEdit, &MViews, &MCosts, &MHelp};
}

void TMainForm::Attach(TFormCB* chooser, TResumeForm* diagram, TFormRashod* costs,
                       TFormProduct* product) {
    // The forms are kept as plain pointers and not owned here. Any of them may be null, so the
    // code that uses them tests first.
    FormCB = chooser;
    ResumeForm = diagram;
    FormRashod = costs;
    FormProduct = product;
    if (FormCB) FormCB->SetMainLink(this);
    if (ResumeForm) {
        ResumeForm->SetMainLink(this);
        // Options is still empty when Attach runs before FormCreate. Both methods therefore make
        // this link, and whichever runs second completes it.
        if (Options) ResumeForm->FRotateOption = &Options->Rotate;
    }
    if (FormProduct) FormProduct->SetMainLink(this);
}

// ---- window level -----------------------------------------------------------

void TMainForm::FormCreate(TIniFile* settings) {
    // A null settings pointer is allowed: placement is then not restored, the list of projects is
    // not attached to a file, and FormDestroy saves no placement.
    Settings = settings;
    if (settings) RestorePlacement(*this, *settings, true);
    // Taken while the caption is still the bare program name. SetFileName appends it to each
    // project name, so reading it after a project was named would carry that name into every later
    // caption.
    ApplicationTitle = Caption();
    Calc.DaysPerPeriod[2] = 7;
    Calc.DaysPerPeriod[3] = 1;
    Calc.UnitsPerPeriod[8] = 1;
    NDemoSep.SetVisible(false);
    MDemo1.SetVisible(false);
    MDemo2.SetVisible(false);
    LoadHidePanels(settings, {&PDano, &Panel2, &Panel4, &HPFunc, &HPPribyl});
    // Without a settings file the list would make one of its own.
    if (settings) mlFile.AttachIni(settings);

    // The flag of ToLine chooses the direction: false writes along row 0, true down column 0. It
    // matches the fixed row or column given to each grid in BuildControls.
    SGStrRes.ToLine(0, false, {PageTotalsHeaders().begin(), PageTotalsHeaders().end()});
    SGStrRes.FocusCell(2, 1);
    SGDano.ToLine(0, true, {CalendarLabels().begin(), CalendarLabels().end()});
    SG.ToLine(0, false, {CostTableHeaders().begin(), CostTableHeaders().end()});
    SG.SetColKind(1, ckMoney);
    SG.SetColKind(3, ckMoney);
    SGPribyl.ToLine(0, false, {PeriodColumnHeaders().begin(), PeriodColumnHeaders().end()});
    SGPribyl.ToLine(0, true, {ProfitRowLabels().begin(), ProfitRowLabels().end()});
    SGOkup.ToLine(0, true, {PaybackLabels().begin(), PaybackLabels().end()});

    // The options get the address of ShowHints, a member of this form, so they must not outlive
    // it; FormDestroy releases them.
    Options = std::make_unique<TProgramOptions>(settings, &ShowHints);
    if (ResumeForm) ResumeForm->FRotateOption = &Options->Rotate;
}

void TMainForm::FormActivate(const std::vector<std::string>& arguments) {
    if (!FirstActivationPending) return;
    // Cleared before the work starts, not after it. Opening a project may show a warning and
    // activate the window again, and that second call must return at once; an exception below does
    // not make the start-up run again either.
    FirstActivationPending = false;

    if (ResumeForm && FormCB) ResumeForm->FKnownCategories = &FormCB->CB;
    // The name of a page is the caption of its tab; the built-in name fills in only where the tab
    // list is shorter than kPageCount.
    for (int p = 0; p < kPageCount; ++p)
        pageNames_[p] = p < static_cast<int>(TC.Items().size()) ? TC.Items()[p] : PageTabNames()[p];
    if (FormRashod) {
        FormRashod->FToggle = &AcBitBtn2;
        // Row p takes the name of page p, for pages 1 to 10. Page 0 has no row here, and
        // pageNames_ must reach at least index 10.
        for (int p = 1; p <= 10; ++p) FormRashod->SG.SetCells(0, p, Quoted(pageNames_[p]));
    }
    if (FormProduct) {
        // The link works both ways: AcBitBtn1SetActive shows or hides the form, and FToggle gives
        // the form its button. FormRashod and AcBitBtn2 are paired likewise.
        FormProduct->FToggle = &AcBitBtn1;
        FormProduct->SG.SetCells(0, 1, "Количество");
        FormProduct->SG.SetCells(0, 2, "Стоимость партии");
    }

    for (int p = 0; p < kPageCount; ++p) {
        // Each record is emptied before StorePage fills it.
        PageStore[p].Clear();
        StorePage(p);
    }
    // Set only when every page has its record, and before the first SwitchPage.
    PageStoreCreated = true;
    SwitchPage();

    std::string first;
    // Order of choice: the first command line argument, then entry 0 of the project list if
    // autoload is on, then an empty project. Further arguments are ignored, and without an
    // OpenProject command the result is an empty project in every case.
    if (!arguments.empty() && Commands.OpenProject)
        first = arguments.front();
    else if (Options && Options->autoload != 0 && mlFile.Count() > 0 && Commands.OpenProject)
        first = mlFile.GetEntry(0);
    else {
        NewProject();
        return;
    }
    // A first file that is refused (its warning is shown by then), or an open
    // that breaks off, must not leave the window without a project.
    try {
        Commands.OpenProject(first);
    } catch (...) {
        // Rethrown so that the caller still learns of the failure. If the open had already set up
        // a project before it broke off, that project stays.
        if (!HasProject()) NewProjectBody();
        throw;
    }
    // A refused file returns without an exception, so this case needs a check of its own.
    if (!HasProject()) NewProjectBody();
}

bool TMainForm::FormCloseQuery() {
    // While a project is being opened the window refuses to close and asks nothing. Otherwise the
    // command decides, and without one the window closes unasked.
    if (Opening) return false;
    return Commands.ConfirmSaveChanges ? Commands.ConfirmSaveChanges() : true;
}

void TMainForm::FormDestroy() {
    if (Settings) SavePlacement(*this, *Settings);
    // FRotateOption points into the object that the next line destroys, so it has to be cleared
    // first or the diagram would keep a dangling pointer.
    if (ResumeForm) ResumeForm->FRotateOption = nullptr;
    Options.reset();
    for (TMathStream& record : PageStore) record.Clear();
    Document.Clear();
}

void TMainForm::Memo1Change() {
    // The name has to come first. NameStep records it and raises StepNoted, and SetModified then
    // finds StepPending set and stays silent; the other way round, StepNoted would run while the
    // step had no name yet.
    NameStep("заметки");
    SetModified(true);
}

void TMainForm::AcBitBtn1SetActive(bool value) {
    if (FormProduct) FormProduct->SetVisible(value);
}

void TMainForm::AcBitBtn2SetActive(bool value) {
    if (FormRashod) FormRashod->SetVisible(value);
}

void TMainForm::AcBitBtn3SetActive(bool value) {
    // ShowModal returns only once the diagram is closed, and the button is then released. That
    // release can call this handler again with false, which ends here.
    if (!value) return;
    if (ResumeForm) ResumeForm->ShowModal();
    AcBitBtn3.SetActive(false);
}

void TMainForm::AcBitBtn5SetActive(bool value) {
    // Attach does not set FormPlan, nor FormAnalysis below; while such a pointer is null, the
    // button changes its state and shows nothing.
    if (FormPlan) FormPlan->SetVisible(value);
}

void TMainForm::AcBitBtn4SetActive(bool value) {
    if (FormAnalysis) FormAnalysis->SetVisible(value);
}

// The other five columns are reckoned at 390 pixels: a client width of 524 leaves 134 for the last
// one. Below 390 the result would be negative and is raised to 0.
void TMainForm::SGResize() { SG.SetColWidths(5, std::max(0, SG.ClientWidth - 390)); }

void TMainForm::Panel5Resize() { SGStrRes.FitCells(1, 0); }

void TMainForm::SGPribylResize() {
    const int fixed = 136;
    const int line = SGPribyl.GridLineWidth();
    const int rest = SGPribyl.ClientWidth - fixed;
    if (rest < 0) return;  // not laid out yet
    // Nine columns of one width, but a column whose figures need more is as
    // wide as they are and the others share what is left: the table stays
    // whole (per unit included) as long as its figures fit at all.
    constexpr int kPeriods = 9;
    std::array<int, kPeriods> figures{};
    // Column c of the grid is kept at index c - 1, because column 0 holds the labels.
    for (int c = 1; c <= kPeriods; ++c) figures[static_cast<std::size_t>(c - 1)] = SGPribyl.FigureWidth(c);
    std::array<int, kPeriods> widest = figures;
    // Only the copy is sorted, widest first; figures keeps the order of the columns for the sum
    // further down.
    std::sort(widest.begin(), widest.end(), std::greater<int>());
    int share = rest / kPeriods - line;
    int wideSum = 0, wide = 0;
    while (wide < kPeriods && widest[static_cast<std::size_t>(wide)] > share) {
        wideSum += widest[static_cast<std::size_t>(wide)];
        ++wide;
        // When all nine columns are wide there is none left to share, and the test avoids a
        // division by zero.
        share = wide < kPeriods ? (rest - kPeriods * line - wideSum) / (kPeriods - wide) : 0;
    }
    // Figures that together need more than the available width drive the share below zero.
    share = std::max(0, share);
    int used = 0;
    // A column whose figures exceed the share is counted at the width of its figures, although the
    // call below passes it the share like the rest. In the example above this gives 101 + 8 * 43 =
    // 445.
    for (int c = 1; c <= kPeriods; ++c) used += std::max(share, figures[static_cast<std::size_t>(c - 1)]) + line;
    SGPribyl.BeginUpdate();
    for (int c = 1; c <= kPeriods; ++c) SGPribyl.SetColWidths(c, share);
    // The labels take the pixels the division leaves over.
    SGPribyl.SetColWidths(0, std::max(0, fixed + std::max(0, rest - used) - 2 * line));
    SGPribyl.EndUpdate();
}

// Each tick flips the label, so one full blink takes two ticks.
void TMainForm::Timer1Timer() { LProductPart.SetVisible(!LProductPart.Visible()); }

void TMainForm::SetErrorIndicator(bool on, const std::string& cause) {
    // An error without a stated cause, and the state without an error, both fall back to the
    // general text.
    LProductPart.SetHint(on && !cause.empty() ? cause : std::string(texts::InputError));
    errorOn_ = on;
    Timer1.SetEnabled(on);
    // With an error the label starts hidden and the first tick brings it back in red. Without one
    // it is made visible again, since the timer may have stopped in a hidden phase.
    LProductPart.SetVisible(!on);
    LProductPart.SetFontColor(on ? colors::Red : colors::WindowText);
    // ShowHint is a plain field that announces nothing by itself, so the change is notified by
    // hand, and only when the value really differs.
    if (LProductPart.ShowHint != on) {
        LProductPart.ShowHint = on;
        LProductPart.Changed.Notify();
    }
}

// ---- project state ------------------------------------------------------------

void TMainForm::SetFileName(const std::string& path) {
    FileName = path;
    // Both separators count, so a path written with backslashes also yields its last part.
    const std::size_t slash = path.find_last_of("/\\");
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!last.empty()) {
        // Only the last extension is dropped: "plan.v2.biz" gives "plan.v2".
        const std::size_t dot = last.rfind('.');
        if (dot != std::string::npos) last.erase(dot);
        ProjectName = CutTo255(last);
    } else {
        // Reached for an empty path or one that ends in a separator. Every such call uses up a
        // number: with UntitledNumber at 2 the project becomes "Проект3".
        ++UntitledNumber;
        ProjectName = "Проект" + FormatWholeNumber(UntitledNumber);
    }
    // A project still modified keeps its mark under the new name.
    SetCaption(ProjectName + " — " + ApplicationTitle + (Modified ? " *" : ""));
    if (ResumeForm) ResumeForm->SetCaption(ProjectName + " — " + "Диаграмма");
}

void TMainForm::SetModified(bool value) {
    // Stands before the comparison below because a project already modified can still begin a new
    // step, which must be announced. Loading suppresses the step but not the change of the flag.
    if (value && !Loading && !StepPending) {
        StepPending = true;
        if (Commands.StepNoted) Commands.StepNoted();
    }
    if (value == Modified) return;
    Modified = value;
    std::string caption = Caption();
    // SetFileName may already have written the mark, so the caption itself is checked and the star
    // is never added twice.
    const bool marked = !caption.empty() && caption.back() == '*';
    if (value && !marked) {
        SetCaption(caption + " *");
    } else if (!value && marked) {
        // Removes the space and the star, the two characters added above; a caption shorter than
        // that is emptied.
        caption.erase(caption.size() >= 2 ? caption.size() - 2 : 0);
        SetCaption(caption);
    }
}

// Before FormCreate and after FormDestroy there are no options: reading then gives true, and
// SetRotateOption drops the value.
bool TMainForm::RotateOption() const { return Options ? Options->Rotate : true; }

void TMainForm::SetRotateOption(bool value) {
    if (Options) Options->Rotate = value;
}

// ---- undo history -------------------------------------------------------------

void TMainForm::NameStep(const std::string& name, int group) {
    // Writes made while a project is loading are not the user's and must not become an undo step.
    if (Loading) return;
    // The first name wins: until ClearStep, later changes belong to the same step and alter
    // neither its name, its group nor the stored view.
    if (StepName.empty()) {
        StepName = name;
        StepGroup = group;
        // Where the change began: an undo shows it there.
        StepBefore = ViewNow();
        StepBeforeKnown = true;
    }
    // SetModified may have announced the step already, without a name; then only the name is added
    // here.
    if (!StepPending) {
        StepPending = true;
        if (Commands.StepNoted) Commands.StepNoted();
    }
}

void TMainForm::ClearStep() {
    StepPending = false;
    // The empty name is what lets NameStep begin a new step. StepBefore keeps its old value, so it
    // may be read only while StepBeforeKnown is true.
    StepName.clear();
    StepGroup = 0;
    StepBeforeKnown = false;
}

TStepView TMainForm::ViewNow() const {
    TStepView view;
    view.Page = CurrentPage;
    view.Col = SG.Col();
    view.Row = SG.Row();
    return view;
}

void TMainForm::StoreShownPage() {
    // Text still being typed in a cell has to be committed first, or the stored page would lack
    // it.
    CommitEdit();
    StorePage(CurrentPage);
}

// ---- product --------------------------------------------------------------------

void TMainForm::EProductNameChange() {
    NameStep("изменение продукции");
    // Cell (0, 0) is the corner above the two row labels that FormActivate writes, so the product
    // form shows the name as the heading of its table.
    if (FormProduct) FormProduct->SG.SetCells(0, 0, EProductName.Text());
}

// Shared by the period list, the batch size and the unit price, so a change of any of them is the
// same kind of undo step and leads to the same recalculation. The label takes the chosen period's
// name before the figures are worked out anew.
void TMainForm::ProductPartChange() {
    NameStep("изменение продукции");
    LBezUbyl.SetCaption(CB.ItemText());
    Recalculate(false, true, false, false);
}

}  // namespace kalmeto
