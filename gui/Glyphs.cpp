#include "Glyphs.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <map>

#include "BuiltPictures.h"

// The pictures live in the static library's resources: they must be pulled in
// by name, or the linker leaves them out.
static void InitGlyphResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(main);
        return true;
    }();
    (void)done;
}

namespace kalmeto::gui {

namespace {
const char* const kThemeNames[kGlyphCount] = {
    "document-new", "document-open",  "document-save", "document-save-as",
    "list-add",     "list-remove",    "edit-clear",    "view-refresh",
    "go-up",        "go-down",        "application-exit", "edit-undo",
    "edit-redo"};

QPixmap Transparent(const QImage& image) {
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb magenta = qRgb(255, 0, 255);
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] | 0xFF000000u) == magenta) line[x] = qRgba(0, 0, 0, 0);
    }
    return QPixmap::fromImage(argb);
}
}  // namespace

QIcon BundledToolGlyph(int index) {
    InitGlyphResources();
    if (index < 0 || index >= kGlyphCount) return {};
    return ProgramIcon(QStringLiteral(":/glyphs/glyph%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

QIcon ToolGlyph(int index) {
    if (index < 0 || index >= kGlyphCount) return {};
    // Looked up once: a theme lookup walks the icon folders and the windows
    // ask for the same pictures many times while they are built.
    static QIcon cache[kGlyphCount];
    static bool looked[kGlyphCount] = {};
    if (!looked[index]) {
        looked[index] = true;
        // Without a desktop theme ("hicolor" holds application icons only) the
        // lookup can find nothing and is skipped.
        const QString theme = QIcon::themeName();
        const bool themed = !theme.isEmpty() && theme != QLatin1String("hicolor");
        cache[index] = themed ? QIcon::fromTheme(QString::fromLatin1(kThemeNames[index]), BundledToolGlyph(index))
                              : BundledToolGlyph(index);
    }
    return cache[index];
}

QImage ProgramImage(const QString& path) {
    // The program's icon comes decoded with the program.
    if (path == QLatin1String(kBuiltPicture.name)) {
        QImage image(reinterpret_cast<const uchar*>(kBuiltPicture.pixels), kBuiltPicture.width, kBuiltPicture.height,
                     kBuiltPicture.width * 4, QImage::Format_ARGB32_Premultiplied);
        if (kBuiltPicture.colorSpaceSize > 0)
            image.setColorSpace(QColorSpace::fromIccProfile(QByteArray::fromRawData(
                reinterpret_cast<const char*>(kBuiltPicture.colorSpace), kBuiltPicture.colorSpaceSize)));
        return image;
    }
    const char* format = path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)   ? "png"
                         : path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive) ? "bmp"
                                                                                     : nullptr;
    if (format) {
        QImageReader reader(path, format);
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (!image.isNull()) return image;
    }
    return QImage(path);
}

QIcon ProgramIcon(const QString& path) {
    if (path.isEmpty()) return {};
    const QImage image = ProgramImage(path);
    return image.isNull() ? QIcon(path) : QIcon(QPixmap::fromImage(image));
}

QIcon HandPicture(const std::string& name) {
    if (name.empty()) return {};
    // Made once for each name: the window's nine toggle buttons show two
    // pictures, and a button asks again whenever it changes.
    static std::map<std::string, QIcon> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    InitGlyphResources();
    const QImage strip = ProgramImage(QStringLiteral(":/%1.bmp").arg(QString::fromStdString(name)));
    QIcon icon;
    if (!strip.isNull()) {
        const int w = strip.width() / 2;
        icon.addPixmap(Transparent(strip.copy(0, 0, w, strip.height())), QIcon::Normal);
        icon.addPixmap(Transparent(strip.copy(w, 0, w, strip.height())), QIcon::Disabled);
    }
    made.emplace(name, icon);
    return icon;
}

}  // namespace kalmeto::gui
