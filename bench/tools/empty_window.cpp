// An empty Qt window, the yardstick for the program's start, close and memory.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty window"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
