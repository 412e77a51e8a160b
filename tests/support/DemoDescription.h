#pragma once
// The demo projects are kept in the tree as readable descriptions
// (data/Demos/DemoN.txt); this turns one into the project file the program
// writes for it. Format (UTF-8, "#" starts a comment line):
//
//   Год: 2024                      Рабочих дней: 247     Рабочие дни по году: нет
//   Смен в день: 2                 Часов в смене: 8      Валюта: руб.
//   Продукция: Хлеб               Партия: 1500          Период партии: в р. день
//   Цена: 48                       Угол диаграммы: 0     Порядок диаграммы: по затратам
//   Страница: Вклады               (a page tab name; the rows below belong to it)
//   Непредвиденные: 10 %, включены (or "выключены")
//   | Цена | Количество | Стоимость | Категория | Субкатегория |   (header, then rows)
//   Побочная продукция:            (then | Наименование | Цена | Количество | Стоимость | rows)
//   Заметки:                       (every following line is a line of the notes)
//
// One key per line. An empty cost is completed from price and quantity as
// the cost table does.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "project/ProjectFile.h"

namespace kalmeto::test {

struct DemoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws DemoError naming the line that cannot be understood.
ProjectImage ParseDemoDescription(const std::string& text);
std::vector<std::uint8_t> BuildDemo(const std::string& descriptionPath);

}  // namespace kalmeto::test
