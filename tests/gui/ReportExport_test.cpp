// The printed report on the offscreen platform: a long cost table over many
// pages, the print preview, and printing and exporting through the main
// window's menu.
#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Application.h"
#include "DemoDescription.h"
#include "FakeDialogs.h"
#include "TestSupport.h"
#include "MainWindowView.h"
#include "ReportPreview.h"
#include "PrintPreview.h"
#include "ReportPrinter.h"
#include "TempFolder.h"
#include "UserLocale.h"
#include "ZipEntries.h"
#include "base/IniFile.h"
#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "ports/ConsoleDialogs.h"
#include "project/ProgramModels.h"
#include "project/Headless.h"
#include "project/PlanJson.h"
#include "project/ReportExport.h"
#include "project/Workbook.h"

namespace kalmeto::gui {
namespace {

// A project of 200 rows on the month page; every tenth subcategory is long
// enough to wrap over several lines (within the 255 characters a cell
// keeps), its first and last word numbered.
std::string ManyRows() {
    std::string d = "Год: 2024\nРабочих дней: 247\nРабочие дни по году: нет\nСмен в день: 1\nЧасов в смене: 8\n"
                    "Валюта: руб.\nПродукция: Изделие\nПартия: 100\nПериод партии: в месяц\nЦена: 500\n"
                    "Страница: Месяц\nНепредвиденные: 0 %, выключены\n"
                    "| Цена | Количество | Стоимость | Категория | Субкатегория |\n";
    for (int r = 1; r <= 200; ++r) {
        std::string sub = "начало" + std::to_string(r);
        if (r % 10 == 0)
            for (int w = 0; w < 8; ++w) sub += " длинное описание статьи";
        sub += " конец" + std::to_string(r);
        d += "| " + std::to_string(r) + " | 1 | | Категория | " + sub + " |\n";
    }
    return d;
}

std::string WriteProject(const test::TempFolder& folder, const std::string& description) {
    const auto bytes = BuildProjectImage(test::ParseDemoDescription(description));
    const std::string path = folder / "project.biz";
    EXPECT_TRUE(WriteFileAtomically(path, std::string(bytes.begin(), bytes.end())));
    return path;
}

struct Program {
    std::ostringstream sink;
    ConsoleDialogs console{sink};
    ProgramModels models{console};
    explicit Program(const std::string& file) { models.form.FormActivate({file}); }
    ReportPicture Picture() {
        return CollectReport(models.form, models.chooser, models.diagram, models.costs, models.product,
                             models.form.FileName, 3);
    }
};

// The pages of a PDF as text, or nothing without pdftotext.
std::vector<std::string> PdfPages(const std::string& pdf) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    std::vector<std::string> pages;
    std::string text = p.readAllStandardOutput().toStdString();
    std::size_t start = 0;
    for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(text.substr(start, ff - start));
    return pages;
}

TEST(ReportPdf, ALongTableRunsOverPagesWithItsHeaderAndWholeRows) {
    SetDecimalSeparator(",");
    test::TempFolder folder("report");
    Program program(WriteProject(folder, ManyRows()));
    std::string error;
    const std::string pdf = folder / "report.pdf";
    ASSERT_TRUE(WriteReportPdf(program.Picture(), pdf, error)) << error;
    const auto pages = PdfPages(pdf);
    if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed";
    const int count = static_cast<int>(pages.size());
    ASSERT_GE(count, 5);

    // Each row whole on one page, its first and last word together; the
    // table's header on every page that holds rows of it.
    std::vector<int> pageOf(201, -1);
    for (int r = 1; r <= 200; ++r) {
        for (int i = 0; i < count; ++i) {
            const bool first = std::regex_search(pages[i], std::regex("начало" + std::to_string(r) + "\\b"));
            const bool last = std::regex_search(pages[i], std::regex("конец" + std::to_string(r) + "\\b"));
            if (first || last) {
                EXPECT_TRUE(first && last) << "row " << r << " is split at page " << i + 1;
                if (pageOf[r] < 0) pageOf[r] = i;
            }
        }
        ASSERT_GE(pageOf[r], 0) << "row " << r << " is missing";
        if (r > 1) {
            EXPECT_GE(pageOf[r], pageOf[r - 1]) << "row " << r << " out of order";
        }
    }
    int pagesWithRows = 0;
    for (int i = pageOf[1]; i <= pageOf[200]; ++i) {
        ++pagesWithRows;
        EXPECT_NE(pages[i].find("Субкатегория"), std::string::npos) << "no header on page " << i + 1;
    }
    EXPECT_GE(pagesWithRows, 4);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(pages[i].find(ReportPageFooter(i + 1, count)), std::string::npos) << "page " << i + 1;
    // The totals line after the last row (or at the top of the next page):
    // 200 rows of 1 to 200.
    std::string after = pages[pageOf[200]].substr(pages[pageOf[200]].find("конец200"));
    if (pageOf[200] + 1 < count) after += pages[pageOf[200] + 1];
    EXPECT_NE(after.find("Сумма: 20 100,00; всего: 20 100,00"), std::string::npos) << after;
}

// Demo1 with the loans of tests/data/plans/Demo1_loans.json: the PDF has the
// financing's section, the workbook its sheet, whose debt service, DSCR and
// cash balance are formulas with the program's figures cached.
TEST(ReportPdf, TheFinancingHasItsSectionAndItsSheet) {
    SetDecimalSeparator(",");
    test::TempFolder folder("report");
    Program program(test::SourcePath("data/Demos/Demo1.biz"));
    std::string json, error;
    ASSERT_TRUE(ReadWholeFile(test::SourcePath("tests/data/plans/Demo1_loans.json"), json));
    PlanSettings plan;
    FinancingSettings financing;
    ASSERT_TRUE(ReadPlanJson(json, plan, financing, error)) << error;
    program.models.form.ProjectPlan = plan;
    program.models.form.ProjectFinancing = financing;
    const ReportPicture picture = program.Picture();
    ASSERT_TRUE(picture.Financing.Available());

    const std::string book = folder / "report.xlsx";
    ASSERT_TRUE(WriteReportWorkbook(picture, book, error)) << error;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(book, bytes));
    const auto entries = test::ZipEntries(bytes);
    std::smatch id;
    const std::string& contents = entries.at("xl/workbook.xml");
    ASSERT_TRUE(std::regex_search(contents, id, std::regex("name=\"Финансирование\" sheetId=\"([0-9]+)\"")));
    const std::string& sheet = entries.at("xl/worksheets/sheet" + id[1].str() + ".xml");
    // Rows 6 to 11 are the periods from the start to 2028.
    for (const char* formula : {"<f>C7+D7</f>", "<f>F6+B7-D7</f>", "<f>(H7+C7)/E7</f>", "<f>J10+I11</f>"})
        EXPECT_NE(sheet.find(formula), std::string::npos) << formula;
    // The lowest cash balance as the report has it; in the sheet at full
    // precision, with a full stop.
    EXPECT_EQ(PlanFigureText(picture.Financing.LowestCashBalance), "-1700586,2962");
    EXPECT_NE(sheet.find("<f>MIN(J6:J11)</f><v>-1700586.296"), std::string::npos);

    const std::string pdf = folder / "report.pdf";
    ASSERT_TRUE(WriteReportPdf(picture, pdf, error)) << error;
    const auto pages = PdfPages(pdf);
    if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed";
    std::string text;
    for (const auto& page : pages) text += page;
    for (const char* wanted : {"Финансирование", "Источники и направления", "График платежей по годам: Сбербанк",
                               "График платежей по годам: Заём учредителя",
                               "DSCR и остаток денежных средств по периодам", "Показатели финансирования",
                               "График денежных потоков",
                               "Внимание: DSCR ниже порога 1,50 в периодах: 2024, 2025, 2026."})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
    // The first loan's 2024: six months of interest alone, then six
    // instalments; the sums of those twelve payments of its schedule.
    EXPECT_TRUE(std::regex_search(text, std::regex("2024 +273 392,61 +229 646,34 +1 770 353,66"))) << text;
    EXPECT_NE(text.find("523 694,21 руб."), std::string::npos);  // the owner's NPV
}

// The command's PDF names "Составитель" as the window's print does: from
// the options kept in the settings file, and no line without one.
TEST(ReportPdf, TheCommandNamesTheAuthorOfTheOptions) {
    test::TempFolder folder("report-author");
    struct Restored {
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        std::string before = saved ? saved : "";
        ~Restored() { saved ? ::setenv("XDG_CONFIG_HOME", before.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME"); }
    } restored;
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const std::string settings = SettingsFilePath();
    ASSERT_EQ(settings, folder / "config/kalmeto/Kalmeto.ini") << "the tests' folder holds the program's data";
    const std::string pdf = folder / "report.pdf";
    const auto firstPage = [&] {
        std::ostringstream out, err;
        EXPECT_EQ(RunHeadlessCommand({"--report", test::SourcePath("data/Demos/Demo2.biz"), "--format", "pdf",
                                      "--output", pdf},
                                     out, err, HeadlessReportWriters()),
                  0)
            << err.str();
        const auto pages = PdfPages(pdf);
        return pages.empty() ? std::string() : pages[0];
    };
    const std::string without = firstPage();
    {
        TIniFile ini(settings);
        ASSERT_TRUE(ini.WriteString("Options", "author", "Петров И. И., главный экономист"));
    }
    const std::string with = firstPage();
    if (with.empty()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(std::regex_search(with, std::regex("Составитель +Петров И. И., главный экономист"))) << with;
    EXPECT_NE(without.find("Проект"), std::string::npos) << without;
    EXPECT_EQ(without.find("Составитель"), std::string::npos) << without;
}

TEST(ReportPdf, StoppedByItsProgressLeavesTheOldFile) {
    SetDecimalSeparator(",");
    test::TempFolder folder("report");
    Program program(WriteProject(folder, ManyRows()));
    const std::string pdf = folder / "report.pdf";
    { std::ofstream(pdf) << "old"; }
    std::string error;
    bool cancelled = false;
    int asked = 0;
    EXPECT_FALSE(WriteReportPdf(program.Picture(), pdf, error, {}, [&](int page, int) { ++asked; return page < 2; },
                                &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(asked, 2);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(pdf, content));
    EXPECT_EQ(content, "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);  // no temporary left
}

// Nine pages of 6000 rows: well over half a second to lay out and paint.
std::string LargeProject() {
    std::string d = "Год: 2024\nРабочих дней: 247\nРабочие дни по году: нет\nСмен в день: 1\nЧасов в смене: 8\n"
                    "Валюта: руб.\nПродукция: Изделие\nПартия: 100\nПериод партии: в месяц\nЦена: 500000\n";
    for (const char* page : {"Вклады", "На единицу", "Год", "Месяц", "Неделя", "Сутки", "День", "Смена", "Час"}) {
        d += std::string("Страница: ") + page + "\nНепредвиденные: 0 %, выключены\n"
             "| Цена | Количество | Стоимость | Категория | Субкатегория |\n";
        for (int r = 1; r <= 6000; ++r)
            d += "| 0,01 | 1 | | Категория " + std::to_string(r % 20) + " | Статья " + std::to_string(r) + " |\n";
    }
    return d;
}

// A long PDF from the window shows its progress and stops at its cancel
// button, leaving the old file.
TEST(ReportPdf, ALongReportShowsItsProgressAndCanBeCancelled) {
    SetDecimalSeparator(",");
    test::TempFolder folder("report");
    Program program(WriteProject(folder, LargeProject()));
    const ReportPicture picture = program.Picture();
    const std::string pdf = folder / "report.pdf";
    { std::ofstream(pdf) << "old"; }
    bool sawProgress = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || !progress->isVisible()) continue;
            sawProgress = true;
            poll.stop();
            if (auto* cancel = progress->findChild<QPushButton*>()) cancel->click();
        }
    });
    poll.start(10);
    std::string error;
    bool cancelled = false;
    EXPECT_FALSE(WriteReportPdfShowingProgress(nullptr, picture, pdf, error, cancelled));
    poll.stop();
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(cancelled);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(pdf, content));
    EXPECT_EQ(content, "old");
}

// A picture of many rows for the workbook: longer than half a second to write.
ReportPicture LongWorkbookPicture() {
    ReportPicture p;
    p.ProjectName = "Длинный";
    for (int n = 0; n < 10; ++n) {
        ReportPage page;
        page.Tab = "Страница " + std::to_string(n);
        for (int r = 1; r <= 15000; ++r)
            page.Rows.push_back({std::to_string(r), "1,5", "2", "3", "Сырьё", "Статья " + std::to_string(r)});
        page.Totals = {"45000", "0", "45000"};
        p.Pages.push_back(std::move(page));
    }
    return p;
}

// A long workbook shows its progress while the windows stay painted; its
// cancel keeps the dialog up, saying the writing stops, until it has, and the
// old file stays. A short one is written without a dialog.
TEST(ReportWorkbook, ALongOneShowsItsProgressAndStopsAtItsCancel) {
    test::TempFolder folder("workbook");
    const std::string book = folder / "book.xlsx";
    { std::ofstream(book) << "old"; }
    bool sawProgress = false, stayedUp = false;
    QString stopping;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || !progress->isVisible()) continue;
            if (!sawProgress) {
                sawProgress = true;
                if (auto* cancel = progress->findChild<QPushButton*>()) cancel->click();
                stopping = progress->labelText();
                stayedUp = progress->isVisible() && !progress->findChild<QPushButton*>()->isEnabled();
            }
        }
    });
    poll.start(10);
    std::string error;
    bool cancelled = false;
    EXPECT_FALSE(WriteReportWorkbookShowingProgress(nullptr, LongWorkbookPicture(), book, error, cancelled));
    poll.stop();
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(stayedUp);
    EXPECT_EQ(stopping, QString::fromUtf8("Запись прерывается..."));
    EXPECT_TRUE(cancelled);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(book, content));
    EXPECT_EQ(content, "old");

    ReportPicture small;
    small.ProjectName = "Малый";
    small.ProfitTable = {{"", "Год"}, {"Выручка", "100"}};
    bool shown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) shown = true;
    });
    look.start(10);
    EXPECT_TRUE(WriteReportWorkbookShowingProgress(nullptr, small, book, error, cancelled)) << error;
    look.stop();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(cancelled);
    ASSERT_TRUE(ReadWholeFile(book, content));
    EXPECT_EQ(content.rfind("PK", 0), 0u);
}

// The main window with the report commands, as the program builds them.
class ReportMenu : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        exporter_.Install();
        exporter_.WritePdf = [](const ReportPicture& p, const std::string& path, std::string& error, bool& cancelled) {
            return WriteReportPdf(p, path, error, {}, {}, &cancelled);
        };
        exporter_.Preview = [this](const ReportPicture& p) { ShowReportPreview(view_.get(), p); };
        view_ = std::make_unique<MainWindowView>(models_.form);
        view_->show();
        models_.form.FormActivate({SourcePath("data/Demos/Demo1.biz")});
        QApplication::processEvents();
    }
    static std::string SourcePath(const std::string& relative) { return std::string(KALMETO_SOURCE_DIR) + "/" + relative; }

    test::FakeDialogs dialogs_;
    ProgramModels models_{dialogs_};
    TReportExport exporter_{models_.form, dialogs_};
    std::unique_ptr<MainWindowView> view_;
    test::TempFolder folder_{"report-menu"};
};

TEST_F(ReportMenu, ThePrintPreviewOpensWithTheReportAndChangesNothing) {
    TMainWindow& form = models_.form;
    form.SG.UserSelectCell(3, 2);
    const bool modified = form.Modified;
    QAction* print = view_->ActionFor(form.MFPrint);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    int previewPages = -1;
    QString title;
    // The preview is modal: looked for until it shows, then closed.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(w); preview && preview->isVisible()) {
                poll.stop();
                title = preview->windowTitle();
                previewPages = 0;
                if (auto* widget = preview->findChild<QPrintPreviewWidget*>()) previewPages = widget->pageCount();
                preview->reject();
            }
        }
    });
    poll.start(20);
    QTimer::singleShot(20000, [&] {
        // A preview that never showed: whatever is modal now is closed.
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    print->trigger();
    poll.stop();
    EXPECT_EQ(title, QString::fromUtf8("Печать — Demo1"));
    EXPECT_GE(previewPages, 4);
    EXPECT_EQ(form.Modified, modified);
    EXPECT_EQ(form.SG.Row(), 2);
    EXPECT_EQ(form.SG.Col(), 3);
}

TEST_F(ReportMenu, ExportWritesTheFileTheDialogNamesOrTellsWhyNot) {
    TMainWindow& form = models_.form;
    struct Case {
        TMenuItem* item;
        std::string name;
        const char* magic;  // how the file starts
    };
    const Case cases[] = {{&form.MFExportPdf, "Demo1.pdf", "%PDF"}, {&form.MFExportXlsx, "Demo1.xlsx", "PK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder_ / c.name;
        dialogs_.AnswerSaveFile(target);
        view_->ActionFor(*c.item)->trigger();
        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        // The proposal: the project's name beside it, with the extension.
        EXPECT_EQ(dialogs_.Boxes()[0].text, SourcePath("data/Demos/" + c.name));
        std::string content;
        ASSERT_TRUE(ReadWholeFile(target, content));
        EXPECT_EQ(content.rfind(c.magic, 0), 0u);
        dialogs_.ClearBoxes();

        // Into a folder that is a file: the error box, nothing written.
        const std::string blocked = folder_ / "plain";
        { std::ofstream(blocked) << "plain"; }
        dialogs_.AnswerSaveFile(blocked + "/" + c.name);
        view_->ActionFor(*c.item)->trigger();
        ASSERT_EQ(dialogs_.Count(test::BoxKind::Error), 1u);
        EXPECT_EQ(dialogs_.Texts(test::BoxKind::Error)[0].rfind("Файл не записан:", 0), 0u);
        ASSERT_TRUE(ReadWholeFile(blocked, content));
        EXPECT_EQ(content, "plain");
        dialogs_.ClearBoxes();

        // Over a folder of that name: the error box, the folder as it was.
        const std::string folderTarget = folder_ / ("folder-" + c.name);
        std::filesystem::create_directory(folderTarget);
        dialogs_.AnswerSaveFile(folderTarget);
        view_->ActionFor(*c.item)->trigger();
        EXPECT_EQ(dialogs_.Count(test::BoxKind::Error), 1u);
        EXPECT_TRUE(std::filesystem::is_directory(folderTarget));
        dialogs_.ClearBoxes();

        // Cancelled: nothing.
        dialogs_.AnswerSaveFile(std::nullopt);
        view_->ActionFor(*c.item)->trigger();
        EXPECT_EQ(dialogs_.Count(test::BoxKind::Error), 0u);
        dialogs_.ClearBoxes();
    }
    EXPECT_FALSE(form.Modified);
}

// The window's workbook, written on its own thread as the program does, in
// the process locale the application took from the environment: every
// number a spreadsheet reads has a full stop, also under ru_RU.UTF-8.
TEST_F(ReportMenu, TheWorkbookHoldsNumbersASpreadsheetReadsInAnyLocale) {
    const test::UserLocale user;
    exporter_.WriteWorkbook = [this](const ReportPicture& p, const std::string& path, std::string& error,
                                     bool& cancelled) {
        return WriteReportWorkbookShowingProgress(view_.get(), p, path, error, cancelled);
    };
    const std::string target = folder_ / "Demo1.xlsx";
    dialogs_.AnswerSaveFile(target);
    view_->ActionFor(models_.form.MFExportXlsx)->trigger();
    EXPECT_EQ(dialogs_.Count(test::BoxKind::Error), 0u);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(target, content));
    std::vector<std::string> wrong;
    const std::set<std::string> values = test::WorkbookNumbers(content, wrong);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    // Demo1's break-even batch and annual profit, as its report gives them.
    EXPECT_EQ(values.count("1386.2039"), 1u);
    EXPECT_EQ(values.count("786145.2339"), 1u);
}

}  // namespace
}  // namespace kalmeto::gui
