#include "model/Project.h"

namespace kalmeto {

MoneyText MoneyText::Of(Currency value) {
    MoneyText m;
    m.text_ = FormatMoney(value);
    m.value_ = value;
    return m;
}

void MoneyText::Set(std::string text) {
    text_ = std::move(text);
    try {
        value_ = ReadMoney(text_);
        fits_ = true;
    } catch (const ArithmeticError&) {
        value_ = Currency();
        fits_ = false;
    }
}

const std::string& CostLine::Text(int column) const {
    switch (column) {
    case kCostPrice: return Price.Text();
    case kCostQuantity: return Quantity.Text();
    case kCostAmount: return Cost.Text();
    case kCostCategory: return Category;
    default: return Subcategory;
    }
}

}  // namespace kalmeto
