#include "host/startkm/program_icon.h"

#include <QFont>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <optional>

namespace host {

namespace {

constexpr int kSizes[] = { 16, 32, 48 };

QIcon Draw()
{
    QIcon icon;
    for (int size : kSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(26, 92, 144));
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(size * 3 / 4);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Drawn when a window first shows it: drawing loads a font, which a report process whose
// windows never show has no use for.
class Engine : public QIconEngine
{
public:
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().pixmap(size, mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int size : kSizes)
            sizes << QSize(size, size);
        return sizes;
    }
    QIconEngine *clone() const override { return new Engine; }
    QString key() const override { return QStringLiteral("KolmarProgramIcon"); }

private:
    QIcon &Drawn()
    {
        if (!m_drawn)
            m_drawn = Draw();
        return *m_drawn;
    }

    std::optional<QIcon> m_drawn;
};

} // namespace

QIcon ProgramIcon()
{
    return QIcon(new Engine);
}

} // namespace host
