#include "project/WindowModel.h"

#include "base/Cp1251.h"
#include "base/VMathStream.h"
#include "mainwindow/MainWindow.h"
#include "project/ProjectFile.h"
#include "windows/DiagramWindow.h"
#include "windows/ProductWindow.h"

namespace kalmeto {

namespace {

// A text as a record gives it back: at most 255 bytes of Windows-1251.
std::string AsRecordHolds(std::string_view text) {
    std::string bytes = Utf8ToCp1251(text);
    if (bytes.size() > 255) bytes.resize(255);
    return Cp1251ToUtf8(bytes);
}

// The texts the window keeps beside a record that holds them with "?", put
// back where the record still holds them so. Rows count from 1, as shown.
template <typename Line, typename Cell>
void PutBack(std::vector<Line>& lines, const std::vector<TMainWindow::TKeptText>& kept, Cell cell) {
    for (const TMainWindow::TKeptText& k : kept) {
        if (k.Row < 1 || static_cast<std::size_t>(k.Row) > lines.size()) continue;
        cell(lines[static_cast<std::size_t>(k.Row - 1)], k.Col, k.Text);
    }
}

}  // namespace

std::vector<std::uint8_t> AuxProductsBlock(TMathSG& aux) {
    TMathStream block;
    try {
        aux.SaveToStream(block);
    } catch (const ArithmeticError&) {
        // A price beyond the money range travels as the text typed, as the
        // cost table's cells do; the column is money again at once.
        const std::uint8_t kind = aux.GetColKind(1);
        aux.SetColKind(1, ckText);
        block.Clear();
        aux.SaveToStream(block);
        aux.SetColKind(1, kind);
    }
    return block.Bytes();
}

ProjectModel ModelOfWindow(TMainWindow& w) {
    w.SG.SetEditorMode(false);
    w.StoreShownPage();
    const TProjectValues values = w.CollectProjectValues();
    const TMainWindow::TKeptTexts kept = w.KeptTexts();
    ProjectModel m;
    m.Dates.Year = static_cast<std::uint16_t>(values.Year);
    m.Dates.WorkingDays = static_cast<std::uint16_t>(values.WorkingDays);
    m.Dates.ShiftsPerDay = static_cast<std::uint8_t>(values.ShiftsPerDay);
    m.Dates.HoursPerShift = values.HoursPerShift;
    m.Dates.AutoWorkingDays = values.AutoWorkingDays;
    m.Dates.CurrencyName = w.CurrencyName();
    m.Item.Name = values.ProductName;
    m.Item.Batch.Set(w.batchField.Text());
    m.Item.BatchPeriod = values.BatchPeriod;
    m.Item.Price.Set(w.priceField.Text());
    m.Diagram.RotationAngle = values.RotationAngle;
    m.Diagram.SortOrder = values.SortOrder;
    m.Plan = values.Plan;
    m.Financing = values.Financing;
    m.Scenarios = values.Scenarios;
    m.Risk = values.Risk;
    m.OtherParts = values.OtherParts;
    m.Notes = w.notes.Lines();
    for (std::size_t p = 0; p < m.Pages.size(); ++p) {
        CostPage& page = m.Pages[p];
        page = CostPageOfRecord(w.PageStore[p].Share());
        PutBack(page.Lines, kept.Pages[p], [&page](CostLine& l, int col, const std::string& text) {
            std::string shown = l.Text(col);
            if (shown != AsRecordHolds(text)) return;
            page.Stored.reset();  // the texts differ from the record's
            if (col == kCostCategory) l.Category = text;
            else if (col == kCostSubcategory) l.Subcategory = text;
            else if (col == kCostQuantity) l.Quantity.Set(text);
        });
    }
    if (w.productWindow) {
        const std::vector<std::uint8_t> block = AuxProductsBlock(w.productWindow->SG2);
        m.Item.ByProducts = ByProductsOfBlock(block);
        m.Item.StoredByProducts = std::make_shared<const std::vector<std::uint8_t>>(block);
        PutBack(m.Item.ByProducts, kept.Aux, [&m](ByProductLine& l, int col, const std::string& text) {
            std::string* cell = col == 0 ? &l.Name : col == 2 ? &l.Quantity : col == 3 ? &l.Cost : nullptr;
            if (!cell || *cell != AsRecordHolds(text)) return;
            m.Item.StoredByProducts.reset();
            *cell = text;
        });
    }
    return m;
}

}  // namespace kalmeto
