#pragma once
// The report as a spreadsheet workbook (.xlsx) that computes by itself: the
// sheet "Исходные данные" holds the project's inputs (the filled cells), and
// "Расчёт", "Категории" and "Анализ" every figure of the program as a formula
// leading back to them, through named cells ("Цена", "Партия",
// "Годовая_прибыль", ...), its stored value the program's figure. A further
// sheet is one more block in the writer; its formulas may use the names of
// the sheets before it.
#include <functional>
#include <optional>
#include <string>

#include "project/Report.h"

namespace kalmeto {

class TMainWindow;
class TCategoryChooser;
class TDiagramWindow;
class TCostSummaryWindow;
class TProductWindow;

// The report for a workbook, as CollectReport reads it, but with the cost
// pages' rows kept in BookRows as the numbers and texts the book writes
// (Pages hold the pages' headers alone): a long project's rows take a
// fraction of the memory of a table of texts.
ReportPicture CollectWorkbookReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                                    TProductWindow& product, const std::string& file, int formatVersion,
                                    std::optional<Extended> targetProfit = std::nullopt);

// How far the workbook is (done of total; the rows written, then the book
// packed); false stops it. Called on the thread that writes the book.
using WorkbookProgress = std::function<bool(long long done, long long total)>;

// Written to a temporary file in the target's folder and renamed over path
// when complete (the rows of the pages come from BookRows when the picture
// has them, from Pages otherwise); false with error set otherwise, the old file untouched.
// Stopped by its progress: false with *cancelled true, the old file untouched.
bool WriteReportWorkbook(const ReportPicture& picture, const std::string& path, std::string& error,
                         const WorkbookProgress& progress = {}, bool* cancelled = nullptr);

// A number as a table shows it ("1 234,5", "95,6341%", "-3.5"): true with
// value (a percentage as its fraction) and percent set; false for any other text.
bool ReadShownNumber(const std::string& text, double& value, bool& percent, bool& fraction);

}  // namespace kalmeto
