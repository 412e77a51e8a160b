#pragma once
// The project as data: the working calendar, the product with its
// by-products, the eleven cost pages with their unforeseen costs, the notes,
// the diagram's settings and the settings of the plan, its financing, the
// scenarios and the risk simulation. Plain values, no windows: the file
// reader fills them, the windows show them, the figures are computed from
// them (model/Figures.h) and the operations of model/Operations.h change them.
//
// A figure the user types is kept as its text together with what the text
// reads as, since the two may differ ("1,5" shows as typed, reads as 1.5;
// a number beyond the money range shows as typed and reads as nothing).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "economics/Financing.h"
#include "economics/Plan.h"
#include "economics/Scenarios.h"

namespace kalmeto {

// A cell or field that reads as money: the number it reads as, and the text
// the user typed where the two may differ. Empty reads as 0; a text beyond
// the money range reads as nothing (Fits false, Value 0). A number that came
// as money (from the file, or a completion) keeps no text: it shows in the
// money format.
class MoneyText {
public:
    MoneyText() = default;
    explicit MoneyText(std::string text) { Set(std::move(text)); }
    static MoneyText Of(Currency value);
    void Set(std::string text);
    std::string Text() const { return state_ == kNumber ? FormatMoney(value_) : typed_; }
    bool Empty() const { return state_ == kEmpty; }
    bool Fits() const { return fits_; }
    // What the text reads as; 0 when it does not fit (see Fits).
    Currency Value() const { return value_; }
    // The memory it holds beside its own size.
    std::size_t HeldBytes() const { return typed_.capacity() > 15 ? typed_.capacity() : 0; }
    friend bool operator==(const MoneyText& a, const MoneyText& b) {
        if (a.state_ == kNumber && b.state_ == kNumber) return a.value_ == b.value_;
        if (a.state_ == kEmpty || b.state_ == kEmpty) return a.state_ == b.state_;
        return a.Text() == b.Text();
    }
    friend bool operator!=(const MoneyText& a, const MoneyText& b) { return !(a == b); }

private:
    enum State : std::uint8_t { kEmpty, kNumber, kTyped };
    std::string typed_;
    Currency value_;
    State state_ = kEmpty;
    bool fits_ = true;
};

// The cost table's columns, numbered as the table shows them (0: the row number).
enum CostColumn : int { kCostPrice = 1, kCostQuantity = 2, kCostAmount = 3, kCostCategory = 4, kCostSubcategory = 5 };

struct CostLine {
    MoneyText Price, Quantity, Cost;
    std::string Category, Subcategory;  // empty category: the untitled one
    bool Empty() const {
        return Price.Empty() && Quantity.Empty() && Cost.Empty() && Category.empty() && Subcategory.empty();
    }
    // The text of column 1..5 as the table shows it.
    std::string Text(int column) const;
    friend bool operator==(const CostLine& a, const CostLine& b) {
        return a.Price == b.Price && a.Quantity == b.Quantity && a.Cost == b.Cost && a.Category == b.Category &&
               a.Subcategory == b.Subcategory;
    }
    friend bool operator!=(const CostLine& a, const CostLine& b) { return !(a == b); }
};

using StoredBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct CostPage {
    MoneyText UnforeseenPercent;
    bool UnforeseenEnabled = false;
    // At least one row, as the table always shows one.
    std::vector<CostLine> Lines = std::vector<CostLine>(1);
    // How the file keeps the five columns: as read, and as the table writes
    // them back (a price or cost beyond money turns both into text).
    std::array<std::uint8_t, 5> Kinds{7, 0, 7, 0, 0};
    // The record exactly as read, while the rows are as it holds them (null
    // once they change): a page left alone is written back byte for byte.
    StoredBytes Stored;
    // False only for the shift page of a version 1 file, which has no record.
    bool Present = true;
};

struct ByProductLine {
    std::string Name;
    MoneyText Price;
    std::string Quantity, Cost;  // as typed: the sum reads the cost as a real number
    friend bool operator==(const ByProductLine& a, const ByProductLine& b) {
        return a.Name == b.Name && a.Price == b.Price && a.Quantity == b.Quantity && a.Cost == b.Cost;
    }
};

struct Calendar {
    std::uint16_t Year = 0;
    std::uint16_t WorkingDays = 0;
    std::uint8_t ShiftsPerDay = 0;
    Currency HoursPerShift;
    bool AutoWorkingDays = false;
    std::string CurrencyName;  // UTF-8
};

struct Product {
    std::string Name;  // UTF-8
    MoneyText Batch;
    int BatchPeriod = 0;  // 0 "в год" ... 6 "в р. час"
    MoneyText Price;
    std::vector<ByProductLine> ByProducts = std::vector<ByProductLine>(1);
    // The by-products' cell block exactly as read, while the rows are as it holds them.
    StoredBytes StoredByProducts;
};

struct DiagramChoice {
    std::uint16_t RotationAngle = 0;
    std::uint8_t SortOrder = 0;  // 0 by costs, 1 alphabetical
};

struct ProjectModel {
    std::uint8_t Version = 3;  // of the file it was read from
    Calendar Dates;
    Product Item;
    std::array<CostPage, kPageCount> Pages{};
    std::vector<std::string> Notes;  // UTF-8 lines
    DiagramChoice Diagram;
    std::optional<PlanSettings> Plan;
    FinancingSettings Financing;
    std::vector<Scenario> Scenarios;
    std::optional<RiskSettings> Risk;
    std::vector<std::uint8_t> OtherParts;  // of a later version, passed on as read
};

}  // namespace kalmeto
