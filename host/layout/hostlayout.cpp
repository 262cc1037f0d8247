// Build tool: lays out what the host folder needs besides programs and libraries.
//   hostlayout icons <folder>       draws the message-box icons into <folder>
//   hostlayout databases <folder>   creates or completes the databases of host folder <folder>
#include "host/db/hostdb.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

namespace {

// One row of the icon table in Icons: the file name without its ending, the colour of the shape
// and the sign drawn on it.
struct IconDesign
{
    const char *name;
    QColor colour;
    const char *glyph; // nullptr: a plain disc
    bool triangle;
};

// Paints the shape without an outline, then the glyph in white on top, and returns false when the
// PNG cannot be written.
bool DrawIcon(const QString &folder, const IconDesign &design)
{
    QImage image(45, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(design.colour);
    const QRectF box(3, 2, 38, 38);
    if (design.triangle) {
        // The box spans 3 to 41 across and 2 to 40 down, so the tip is at (22, 2) and the base
        // runs from (41, 40) to (3, 40).
        QPainterPath path;
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left(), box.bottom());
        path.closeSubpath();
        painter.drawPath(path);
    } else {
        painter.drawEllipse(box);
    }
    if (design.glyph) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(26);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        QRectF text = box;
        // A triangle is widest at the bottom. Lowering the top edge by 8 moves the middle of the
        // text from 21 down to 25, where the sign fits.
        if (design.triangle)
            text.adjust(0, 8, 0, 0);
        painter.drawText(text, Qt::AlignCenter, QString::fromUtf8(design.glyph));
    }
    // The painter must let go of the image before it is saved.
    painter.end();
    return image.save(QDir(folder).filePath(QString::fromLatin1(design.name) + ".png"));
}

// Stops at the first icon that fails. A folder that could not be made shows up the same way, as
// the first save into it fails.
int Icons(const QString &folder)
{
    QDir().mkpath(folder);
    const IconDesign icons[] = {
        { "info", QColor(26, 92, 144), "i", false },
        { "warning", QColor(230, 160, 20), "!", true },
        { "ask", QColor(26, 92, 144), "?", false },
        { "error", QColor(200, 40, 40), "\u00d7", false },
        { "none", QColor(150, 150, 150), nullptr, false },
    };
    for (const IconDesign &icon : icons) {
        if (!DrawIcon(folder, icon)) {
            std::fprintf(stderr, "hostlayout: cannot write %s.png\n", icon.name);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object exists, as Qt picks its platform then. With it
    // the tool runs on a build machine without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // Counted after Qt has taken its own options out of argc. Wrong usage ends with 2, failed work
    // with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: hostlayout icons|databases <folder>\n");
        return 2;
    }
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (what == QLatin1String("icons"))
        return Icons(folder);
    if (what == QLatin1String("databases")) {
        try {
            hostdb::PrepareDatabases(folder);
            return 0;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "hostlayout: unknown task %s\n", argv[1]);
    return 2;
}
