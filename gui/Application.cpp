#include "Application.h"

#include <QApplication>
#include <QMainWindow>

namespace kalmeto::gui {

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kalmeto");
    QMainWindow window;
    window.setWindowTitle("Kalmeto");
    window.resize(724, 542);
    window.show();
    return app.exec();
}

}  // namespace kalmeto::gui
