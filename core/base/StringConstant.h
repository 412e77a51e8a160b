#pragma once
// The program's fixed texts: period names, page tabs and titles, column
// headers, messages, and the message boxes asked through the Dialogs port.
#include <array>
#include <string>

#include "ports/Dialogs.h"

namespace kalmeto {

constexpr int kPageCount = 11;
constexpr int kPeriodCount = 7;
// The most data rows a cost page or the auxiliary products may hold: what a
// project file may carry, so that every project can be saved and opened again.
constexpr int kMaxTableRows = 100000;

// Period names in the four places periods appear (index = period 0..6).
const std::array<std::string, kPeriodCount>& BatchPeriodNames();   // "в год" ... "в р. час"
// The column header list of every per-period table: "", "%", "за год" ... "за р. час", "ед. продукции".
const std::array<std::string, 10>& PeriodColumnHeaders();

// Cost pages in tab order.
const std::array<std::string, kPageCount>& PageTabNames();   // "Вклады" ... "Прибыль"
const std::array<std::string, kPageCount>& PageTitles();     // "Разовые вложения" ...

// Fixed texts of the main window's tables.
const std::array<std::string, 5>& CalendarLabels();          // column 0 of calendarTable
const std::array<std::string, 6>& CostTableHeaders();        // row 0 of SG
const std::array<std::string, 3>& PageTotalsHeaders();       // row 0 of pageTotalsTable
const std::array<std::string, 4>& ProfitRowLabels();         // column 0 of profitTable
const std::array<std::string, 3>& PaybackLabels();           // column 0 of paybackTable

// Category names that begin with a no-break space (U+00A0).
const std::string& UntitledCategoryName();     // "\u00A0(Без названия)"
const std::string& UnforeseenCategoryName();   // "\u00A0Непредвиденные затраты"

namespace texts {
extern const char* const ApplicationTitle;     // "Kalmeto"
extern const char* const WarningCaption;       // "Внимание"
extern const char* const InputError;           // "Ошибка при вводе данных"
extern const char* const NoProfit;             // "нет прибыли"
extern const char* const NoPayback;            // "  —"
extern const char* const ClearTableQuestion;   // "Очистить таблицу?"
extern const char* const ProfitTableName;      // Таблица "Прибыль"
}  // namespace texts

// A row command at kMaxTableRows: "В таблице не более 100000 строк ..."
std::string RowLimitWarning();
// Rows pasted beyond kMaxTableRows were left out.
std::string PasteRowLimitWarning();
// "Удалить строку "<number>" ?"
std::string DeleteRowQuestion(const std::string& rowName);
// The break-even take-over question.
std::string TakeBreakEvenQuestion(const std::string& breakEven, const std::string& period);

// The shared message boxes (caption "Внимание").
bool AskOkCancel(Dialogs& dialogs, const std::string& text);
void Warn(Dialogs& dialogs, const std::string& text);
int AskYesNoCancel(Dialogs& dialogs, const std::string& text);

}  // namespace kalmeto
