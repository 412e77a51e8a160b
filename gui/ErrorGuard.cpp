/*
 * Runs calls into the models and turns an escaping exception into a message, so that it never
 * reaches Qt's event loop. Guard picks the text by exception type and passes it to
 * ShowGeneralError, which uses the replacement sink if one is set and a modal box otherwise.
 */
#include "ErrorGuard.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "base/Numbers.h"

namespace kalmeto::gui {

namespace {
std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

void SetGeneralErrorSinkForTests(std::function<void(const std::string&)> sink) {
    Sink() = std::move(sink);
}

void ShowGeneralError(const std::string& text) {
    // Guard passes an empty text for an exception of unknown type, which ends up as this general
    // message.
    const std::string shown = text.empty() ? std::string("Непредвиденная ошибка") : text;
    if (Sink()) {
        Sink()(shown);
        return;
    }
    QString caption = QApplication::applicationDisplayName();
    if (caption.isEmpty()) caption = QStringLiteral("Kalmeto");
    QMessageBox box(QMessageBox::Critical, caption, QString::fromStdString(shown), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

// Handlers are tried from the top, so bad_alloc must stay above std::exception, its base. An empty
// function is reported too: calling it throws bad_function_call.
bool Guard(const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const InvalidOperationError&) {
        // The calculation's errors in the program's language.
        ShowGeneralError("Недопустимая операция с плавающей точкой");
    } catch (const DivisionByZeroError&) {
        ShowGeneralError("Деление на ноль");
    } catch (const ArithmeticError& e) {
        ShowGeneralError("Ошибка в вычислениях: " + std::string(e.what()));
    } catch (const std::bad_alloc&) {
        ShowGeneralError("Недостаточно памяти");
    } catch (const std::exception& e) {
        ShowGeneralError(e.what());
    } catch (...) {
        ShowGeneralError({});
    }
    return false;
}

}  // namespace kalmeto::gui
