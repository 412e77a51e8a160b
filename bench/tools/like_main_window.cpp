// A plain Qt window holding what the program's main window holds, with no
// program behind it: what Qt alone takes to build and show a window like it.
// The second yardstick of the start, beside the empty window: the widgets of
// the main window with Demo1 open, counted by class (5 tables with their
// headers, corner buttons and scroll bars, 3 tool bars with 15 tool buttons,
// 9 picture buttons, 5 group boxes, 12 labels, 7 line edits, a tab bar of 11
// pages, a combo box, a check box, a text box, 14 menus with 115 commands), in
// a layout of the same shape and size, with the cost pages' title font.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Draws an icon in a hue derived from the seed: 0, 1 and 2 give 0, 37 and 74, and 10 gives 370 %
// 360 = 10. Since 37 and 360 share no factor, seeds below 360 all get different hues. A QPixmap
// needs the application object, so call this only after main has created it.
QIcon Picture(int seed, int width = 16) {
    QPixmap pixmap(width, 16);
    // A new pixmap's content is undefined; without this fill the area around the rounded rectangle
    // would show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(QColor::fromHsv(seed * 37 % 360, 160, 200));
    painter.drawRoundedRect(1, 1, width - 3, 13, 3, 3);
    return QIcon(pixmap);
}

// Every cell and header gets an item of its own, so the cost of a table grows with rows times
// columns. The cell at r = 1, c = 2 reads 1000.25 * 2 + 2, shown as 2002.5000.
QTableView* Table(int rows, int cols, QWidget* parent) {
    auto* view = new QTableView(parent);
    // The model is a child of the view because setModel takes no ownership; this way it is deleted
    // together with the view.
    auto* model = new QStandardItemModel(rows, cols, view);
    for (int c = 0; c < cols; ++c)
        model->setHorizontalHeaderItem(c, new QStandardItem(QStringLiteral("Столбец %1").arg(c + 1)));
    for (int r = 0; r < rows; ++r) {
        model->setVerticalHeaderItem(r, new QStandardItem(QStringLiteral("Строка %1").arg(r + 1)));
        for (int c = 0; c < cols; ++c)
            model->setItem(r, c, new QStandardItem(QString::number(1000.25 * (r + 1) + c, 'f', 4)));
    }
    view->setModel(model);
    // Fixed sections keep the size set by the code: neither the user nor the contents can change
    // it.
    for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()})
        header->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(21);
    return view;
}

QPushButton* PictureButton(const QString& text, int seed, QWidget* parent) {
    auto* button = new QPushButton(Picture(seed, 24), text, parent);
    button->setFlat(true);
    return button;
}

// Stacks a flat caption button over the content. The content arrives with another parent, because
// it is built as an argument before the panel exists, and is moved under the panel here. Five
// calls of this, with the four buttons of the windows' tool bar, make the nine picture buttons.
QWidget* Panel(const QString& caption, int seed, QWidget* content, QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(PictureButton(caption, seed, panel));
    content->setParent(panel);
    column->addWidget(content);
    return panel;
}

QLineEdit* Edit(const QString& text, QWidget* parent) { return new QLineEdit(text, parent); }

}  // namespace

int main(int argc, char** argv) {
    // Must come before any widget or pixmap. The window is declared after it, so it is destroyed
    // first, while the application still exists.
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Like the main window"));

    // Tool bars: 6 + 6 + 3 tool buttons, and 4 picture buttons of the windows.
    const int buttons[] = {6, 6, 3};
    for (int b = 0; b < 3; ++b) {
        QToolBar* bar = window.addToolBar(QStringLiteral("Панель %1").arg(b + 1));
        for (int i = 0; i < buttons[b]; ++i) {
            auto* button = new QToolButton(bar);
            button->setAutoRaise(true);
            button->setIcon(Picture(b * 10 + i));
            button->setToolTip(QStringLiteral("Подсказка %1").arg(i + 1));
            bar->addWidget(button);
            // Follows the third button: it splits the bars of six into 3 + 3 and stands at the end
            // of the bar of three.
            if (i == 2) bar->addSeparator();
        }
    }
    QToolBar* windows = window.addToolBar(QStringLiteral("Окна"));
    for (const char* name : {"Продукция", "Затраты", "Диаграмма", "Анализ"})
        windows->addWidget(PictureButton(QString::fromUtf8(name), 40, windows));

    auto* central = new QWidget(&window);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(2, 2, 2, 2);

    // The input column: a table, the product's lines and a text box.
    auto* input = new QGroupBox(QStringLiteral("Исходные данные"), central);
    // The fixed width, together with the stretch of 1 given to the right side below, sends all
    // extra window width to the cost pages and results.
    input->setFixedWidth(209);
    auto* inputColumn = new QVBoxLayout(input);
    inputColumn->addWidget(Panel(QStringLiteral("Время и деньги"), 1, Table(5, 1, input), input));
    inputColumn->addWidget(new QLabel(QStringLiteral("суток — 366    недель — 52.2857"), input));
    auto* product = new QWidget(input);
    auto* productColumn = new QVBoxLayout(product);
    productColumn->addWidget(new QLabel(QStringLiteral("Название продукции:"), product));
    productColumn->addWidget(Edit(QStringLiteral("Хлеб пшеничный формовой 0,5 кг"), product));
    auto* batch = new QComboBox(product);
    batch->addItems({QStringLiteral("в р. день"), QStringLiteral("в неделю"), QStringLiteral("в месяц")});
    productColumn->addWidget(new QLabel(QStringLiteral("партия"), product));
    productColumn->addWidget(batch);
    productColumn->addWidget(Edit(QStringLiteral("1500"), product));
    productColumn->addWidget(new QLabel(QStringLiteral("цена за единицу"), product));
    productColumn->addWidget(Edit(QStringLiteral("48"), product));
    inputColumn->addWidget(Panel(QStringLiteral("Продукция"), 2, product, input));
    // The text box's panel is the only entry of this column with a stretch, so it takes the spare
    // height.
    inputColumn->addWidget(Panel(QStringLiteral("Блокнот"), 3,
                                 new QPlainTextEdit(QStringLiteral("Пекарня на 2 смены, поставки в 14 магазинов."), input),
                                 input),
                           1);
    row->addWidget(input);

    // The cost pages, their totals and the results.
    auto* right = new QWidget(central);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    auto* costs = new QGroupBox(QStringLiteral("Затраты"), right);
    auto* costColumn = new QVBoxLayout(costs);
    // A bare tab bar without pages: choosing another tab changes nothing else, and the one cost
    // table below stays as it is.
    auto* tabs = new QTabBar(costs);
    for (const char* name : {"Вклады", "На единицу", "Год", "Месяц", "Неделя", "Сутки", "День", "Смена", "Час", "Оборот",
                             "Прибыль"})
        tabs->addTab(QString::fromUtf8(name));
    costColumn->addWidget(tabs);
    auto* title = new QLabel(QStringLiteral("Разовые вложения.    Единица измерения — денежная единица \"руб.\""), costs);
    // Where this family is not installed, Qt substitutes another, and the title's cost and width
    // may then differ. The size is in pixels, so it does not follow the screen's font resolution.
    QFont titleFont(QStringLiteral("Comic Sans MS"));
    titleFont.setPixelSize(12);
    title->setFont(titleFont);
    costColumn->addWidget(title);
    costColumn->addWidget(Table(12, 6, costs), 1);
    // Created without a parent, as it becomes a part of the column only with addLayout below. Its
    // widgets take costs as their parent, since a layout cannot own widgets.
    auto* footer = new QHBoxLayout;
    auto* unforeseen = new QGroupBox(QStringLiteral("Непредвиденные расходы"), costs);
    auto* unforeseenRow = new QHBoxLayout(unforeseen);
    unforeseenRow->addWidget(new QCheckBox(QStringLiteral("Включить"), unforeseen));
    unforeseenRow->addWidget(Edit(QStringLiteral("10"), unforeseen));
    unforeseenRow->addWidget(new QLabel(QStringLiteral("%"), unforeseen));
    footer->addWidget(unforeseen);
    footer->addWidget(Table(1, 3, costs), 1);
    costColumn->addLayout(footer);
    // Stretch 1 gives the cost group the spare height; the two result panels below keep to what
    // they ask for.
    rightColumn->addWidget(costs, 1);

    // The parent given here is temporary: Panel moves this widget under itself once its two groups
    // are filled.
    auto* results = new QWidget(right);
    auto* resultsRow = new QHBoxLayout(results);
    auto* breakEven = new QGroupBox(QStringLiteral("Точка безубыточности"), results);
    auto* breakEvenColumn = new QVBoxLayout(breakEven);
    breakEvenColumn->addWidget(Edit(QStringLiteral("1386.2039"), breakEven));
    breakEvenColumn->addWidget(new QLabel(QStringLiteral("ед."), breakEven));
    breakEvenColumn->addWidget(new QLabel(QStringLiteral("в р. день"), breakEven));
    breakEvenColumn->addWidget(new QPushButton(QStringLiteral("Установить"), breakEven));
    resultsRow->addWidget(breakEven);
    auto* payback = new QGroupBox(QStringLiteral("Окупаемость"), results);
    auto* paybackRow = new QHBoxLayout(payback);
    auto* sums = new QVBoxLayout;
    sums->addWidget(new QLabel(QStringLiteral("разовые вложения"), payback));
    sums->addWidget(Edit(QStringLiteral("3646500"), payback));
    sums->addWidget(new QLabel(QStringLiteral("при годовой прибыли"), payback));
    sums->addWidget(Edit(QStringLiteral("786145.2339"), payback));
    paybackRow->addLayout(sums);
    auto* term = new QVBoxLayout;
    term->addWidget(new QLabel(QStringLiteral("окупятся через:"), payback));
    term->addWidget(Table(3, 1, payback));
    paybackRow->addLayout(term);
    resultsRow->addWidget(payback);
    rightColumn->addWidget(Panel(QStringLiteral("Результаты бизнеса"), 4, results, right));
    rightColumn->addWidget(Panel(QStringLiteral("Ваша прибыль по периодам"), 5, Table(3, 8, right), right));
    row->addWidget(right, 1);
    // The window takes ownership of the central widget, so the whole tree built above is deleted
    // with it.
    window.setCentralWidget(central);

    // 14 menus (5 in the bar, 2 of them with submenus, and pop-ups), 115 commands.
    const struct { const char* title; int commands; int submenus; } menus[] = {
        {"&Файл", 14, 2}, {"&Правка", 12, 0}, {"&Виды", 9, 0}, {"&Затраты", 8, 0}, {"&?", 4, 0}};
    // Both counters run on through all the loops below. The bar gives 14 + 12 + 9 + 8 + 4 = 47
    // commands and the two submenus 12 more, which makes 59 commands in 7 menus.
    int made = 0, menuCount = 0;
    for (const auto& m : menus) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(m.title));
        ++menuCount;
        // Shortcuts run from Ctrl+A to Ctrl+Z and then repeat: made = 26, the first command of the
        // second menu, gets Ctrl+A again. The actions are connected to nothing, so choosing one
        // has no effect.
        for (int i = 0; i < m.commands; ++i, ++made)
            menu->addAction(Picture(made), QStringLiteral("Команда %1").arg(made + 1),
                            QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_A + made % 26)));
        // Submenus count as menus too, hence the second increment. Their commands carry neither a
        // picture nor a shortcut.
        for (int s = 0; s < m.submenus; ++s, ++menuCount) {
            QMenu* sub = menu->addMenu(QStringLiteral("Подменю %1").arg(s + 1));
            for (int i = 0; i < 6; ++i, ++made) sub->addAction(QStringLiteral("Команда %1").arg(made + 1));
        }
    }
    // Seven pop-ups fill up the 14 menus. With 8 commands each they add 56 to the 59, exactly 115,
    // so the loop after this one finds nothing left; it would hang any remainder on the window
    // itself if the table above were made smaller. The pop-ups belong to the window but are never
    // opened, so they add to building and memory, not to what is drawn.
    while (menuCount < 14) {
        auto* popup = new QMenu(&window);
        ++menuCount;
        for (int i = 0; i < 8 && made < 115; ++i, ++made) popup->addAction(QStringLiteral("Команда %1").arg(made + 1));
    }
    while (made < 115) window.addAction(new QAction(QStringLiteral("Команда %1").arg(++made), &window));

    // The size is set before the window is shown, so the first layout on screen is already made
    // for it.
    window.resize(724, 560);
    window.show();
    return app.exec();
}
