// Renders an SVG icon to square PNG files, one per size, for the desktop's icon theme.
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Program name, SVG, pattern and at least one size make four.
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: sondry-render-icon ICON.svg OUTPUT_PATTERN SIZE...\n"
                             "  OUTPUT_PATTERN holds %%1 where the size goes\n");
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "ERROR: %s is not a usable SVG file\n", qPrintable(arguments.at(1)));
        return 1;
    }
    for (int i = 3; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments.at(i).toInt(&ok);
        // "48px" fails the conversion, and 0 would give a null image. Each size is checked at its
        // turn, so files for earlier sizes are already written when a later one is refused.
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "ERROR: %s is not an icon size\n", qPrintable(arguments.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels; without the fill, they would show wherever the
        // drawing leaves gaps.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // The painter must let go of the image before it is saved.
        painter.end();
        // The pattern "icon-%1.png" with size 48 gives "icon-48.png".
        const QString output = arguments.at(2).arg(size);
        if (!image.save(output, "PNG")) {
            std::fprintf(stderr, "ERROR: cannot write %s\n", qPrintable(output));
            return 1;
        }
    }
    return 0;
}
