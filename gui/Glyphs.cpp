#include "Glyphs.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>

namespace kalmeto::gui {

namespace {
const char* const kThemeNames[kGlyphCount] = {
    "document-new", "document-open",  "document-save", "document-save-as",
    "list-add",     "list-remove",    "edit-clear",    "view-refresh",
    "go-up",        "go-down",        "application-exit"};

QPixmap Transparent(const QImage& image) {
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskOutColor)));
    return pixmap;
}
}  // namespace

QIcon BundledToolGlyph(int index) {
    if (index < 0 || index >= kGlyphCount) return {};
    return QIcon(QStringLiteral(":/glyphs/glyph%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

QIcon ToolGlyph(int index) {
    if (index < 0 || index >= kGlyphCount) return {};
    return QIcon::fromTheme(QString::fromLatin1(kThemeNames[index]), BundledToolGlyph(index));
}

QIcon HandPicture(const std::string& name) {
    if (name.empty()) return {};
    const QImage strip(QStringLiteral(":/%1.bmp").arg(QString::fromStdString(name)));
    if (strip.isNull()) return {};
    const int w = strip.width() / 2;
    QIcon icon;
    icon.addPixmap(Transparent(strip.copy(0, 0, w, strip.height())), QIcon::Normal);
    icon.addPixmap(Transparent(strip.copy(w, 0, w, strip.height())), QIcon::Disabled);
    return icon;
}

}  // namespace kalmeto::gui
