#include "model/Project.h"

namespace kalmeto {

MoneyText MoneyText::Of(Currency value) {
    MoneyText m;
    const std::int64_t units = value.Units();
    // The money format of fewer than 14 whole digits reads back exactly;
    // a larger number is read from its text, as the table reads it.
    if (units > -1000000000000000000LL && units < 1000000000000000000LL) {
        m.state_ = kNumber;
        m.value_ = value;
        return m;
    }
    m.Set(FormatMoney(value));
    return m;
}

void MoneyText::Set(std::string text) {
    typed_ = std::move(text);
    state_ = typed_.empty() ? kEmpty : kTyped;
    try {
        value_ = ReadMoney(typed_);
        fits_ = true;
    } catch (const ArithmeticError&) {
        value_ = Currency();
        fits_ = false;
    }
}

std::string CostLine::Text(int column) const {
    switch (column) {
    case kCostPrice: return Price.Text();
    case kCostQuantity: return Quantity.Text();
    case kCostAmount: return Cost.Text();
    case kCostCategory: return Category;
    default: return Subcategory;
    }
}

}  // namespace kalmeto
