// Build tool: decodes a picture once, at build time, into a C++ source
// holding the pixels Qt makes of it for the screen (premultiplied ARGB, the
// format of a pixmap of a picture with transparency), so that the program
// shows it without decoding it at every start.
//   kalmeto_icon_pixels IN.png RESOURCE_NAME OUT.cpp
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kalmeto_icon_pixels IN.png RESOURCE_NAME OUT.cpp\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "kalmeto_icon_pixels: cannot read %s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    QByteArray out;
    out += "// Made by kalmeto_icon_pixels from " + QByteArray(argv[1]) + "; do not edit.\n";
    out += "#include \"BuiltPictures.h\"\n\n#include <cstdint>\n\nnamespace kalmeto::gui {\nnamespace {\n";
    // Each pixel as its 32-bit value, so the table reads right on any byte order.
    out += "const std::uint32_t kPixels[] = {";
    qsizetype n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++n)
            out += QByteArray(n % 8 ? " " : "\n") + "0x" + QByteArray::number(line[x], 16).rightJustified(8, '0') + "u,";
    }
    out += "\n};\n";
    // The picture's colour space as the file gives it, as an ICC profile.
    const QByteArray profile = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    out += "const unsigned char kColorSpace[] = {0,";
    for (qsizetype i = 0; i < profile.size(); ++i)
        out += QByteArray(i % 24 ? "" : "\n") + QByteArray::number(static_cast<uchar>(profile[i])) + ",";
    out += "\n};\n}  // namespace\n\n";
    out += "const BuiltPicture kBuiltPicture{\"" + QByteArray(argv[2]) + "\", " + QByteArray::number(image.width()) +
           ", " + QByteArray::number(image.height()) + ", kPixels, kColorSpace + 1, " + QByteArray::number(profile.size()) +
           "};\n\n}  // namespace kalmeto::gui\n";
    QFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
        std::fprintf(stderr, "kalmeto_icon_pixels: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
