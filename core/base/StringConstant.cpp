/*
 * Holds the program's fixed Russian texts and builds the few messages that carry a number or a
 * name. The lists and category names are function-local statics, built on the first call and
 * returned by const reference, so they are ready even when another static initializer asks for
 * them. Messages are put together anew at each call, and the dialog functions at the end hand
 * their text on to the Dialogs they are given.
 */
#include "base/StringConstant.h"

namespace kalmeto {

const std::array<std::string, kPeriodCount>& BatchPeriodNames() {
    // An entry too many does not compile, but one too few does and leaves an empty name at the
    // end.
    static const std::array<std::string, kPeriodCount> names{
        "в год", "в месяц", "в неделю", "в сутки", "в р. день", "в смену", "в р. час"};
    return names;
}

const std::array<std::string, 10>& PeriodColumnHeaders() {
    // Periods start at index 2 here: period 0 is "за год" at index 2, period 6 is "за р. час" at
    // index 8.
    static const std::array<std::string, 10> names{
        "", "%", "за год", "за месяц", "за неделю", "за сутки",
        "за р. день", "за смену", "за р. час", "ед. продукции"};
    return names;
}

const std::array<std::string, kPageCount>& PageTabNames() {
    // The order must match PageTitles. Pages 2 to 8 are the periods 0 to 6 in order, so period 3
    // ("в сутки") is page 5, "Сутки".
    static const std::array<std::string, kPageCount> names{
        "Вклады", "На единицу", "Год", "Месяц", "Неделя", "Сутки",
        "День", "Смена", "Час", "Оборот", "Прибыль"};
    return names;
}

const std::array<std::string, kPageCount>& PageTitles() {
    static const std::array<std::string, kPageCount> names{
        "Разовые вложения",
        "Затраты на единицу продукции",
        "Ежегодные затраты",
        "Ежемесячные затраты",
        "Еженедельные затраты",
        "Ежесуточные затраты",
        "Затраты каждый рабочий день",
        "Затраты за каждую смену",
        "Затраты каждый рабочий час",
        "Затраты на оборот",
        "Затраты на прибыль"};
    return names;
}

const std::array<std::string, 5>& CalendarLabels() {
    static const std::array<std::string, 5> names{
        "Год", "Рабочих дней", "Смен в рабочий день", "Рабочих часов в смену", "Денежная единица"};
    return names;
}

const std::array<std::string, 6>& CostTableHeaders() {
    static const std::array<std::string, 6> names{
        "№", "Цена", "Количество", "Стоимость", "Категория", "Субкатегория"};
    return names;
}

const std::array<std::string, 3>& PageTotalsHeaders() {
    static const std::array<std::string, 3> names{"Затраты", "Непредвиденные", "Всего затрат"};
    return names;
}

const std::array<std::string, 4>& ProfitRowLabels() {
    static const std::array<std::string, 4> names{
        "Прибыль", "Прибыль от продукции", "Затраты", "Чистая прибыль"};
    return names;
}

const std::array<std::string, 3>& PaybackLabels() {
    static const std::array<std::string, 3> names{"лет", "месяцев", "дней"};
    return names;
}

const std::string& UntitledCategoryName() {
    // A no-break space differs from an ordinary one, so a name typed with a plain leading space
    // does not compare equal.
    static const std::string name = "\u00A0(Без названия)";
    return name;
}

const std::string& UnforeseenCategoryName() {
    static const std::string name = "\u00A0Непредвиденные затраты";
    return name;
}

namespace texts {
// Namespace-level constants are local to their source file by default; the extern declarations in
// the included header make these visible elsewhere.
const char* const ApplicationTitle = "Kalmeto";
const char* const WarningCaption = "Внимание";
const char* const InputError = "Ошибка при вводе данных";
const char* const NoProfit = "нет прибыли";
const char* const NoPayback = "  —";
const char* const ClearTableQuestion = "Очистить таблицу?";
const char* const ProfitTableName = "Таблица \"Прибыль\"";
}  // namespace texts

std::string RowLimitWarning() {
    return "В таблице не более " + std::to_string(kMaxTableRows) + " строк: новая строка не добавлена.";
}

std::string PasteRowLimitWarning() {
    return "В таблице не более " + std::to_string(kMaxTableRows) +
           " строк: строки сверх этого не вставлены.";
}

std::string DeleteRowQuestion(const std::string& rowName) {
    return "Удалить строку \"" + rowName + "\" ?";
}

// Both arguments arrive as finished text: "120" and "в год" give "(120 ед. в год)?" on the second
// line.
std::string TakeBreakEvenQuestion(const std::string& breakEven, const std::string& period) {
    return "Установить партию продукции равной\r\nточке безубыточности (" + breakEven + " ед. " +
           period + ")?";
}

bool AskOkCancel(Dialogs& dialogs, const std::string& text) { return dialogs.AskOkCancel(text); }
void Warn(Dialogs& dialogs, const std::string& text) { dialogs.Warn(text); }
int AskYesNoCancel(Dialogs& dialogs, const std::string& text) { return dialogs.AskYesNoCancel(text); }

}  // namespace kalmeto
