/*
 * Paints the program's icon in code at four pixel sizes and gathers the pixmaps in one QIcon, so
 * no image file is read. Each measure is a fraction of the size, which gives the drawings one
 * layout.
 */
#include "app/ui/AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The panel.
    p.setPen(QPen(QColor(30, 60, 110), s / 16));
    p.setBrush(QColor(70, 130, 200));
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.12, s * 0.12);
    // Its Rx and Tx lines.
    p.setPen(QPen(QColor(200, 225, 255), s / 32));
    for (int i = 1; i <= 4; ++i) {
        // Four lines cut the panel's 0.88 span into fifths: at size 64, i = 1 gives 64 * 0.236,
        // about 15.1.
        const qreal t = s * (0.06 + 0.88 * i / 5.0);
        p.drawLine(QPointF(t, s * 0.14), QPointF(t, s * 0.86));
        p.drawLine(QPointF(s * 0.14, t), QPointF(s * 0.86, t));
    }
    // A touch.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 170, 40));
    p.drawEllipse(QPointF(s * 0.62, s * 0.42), s * 0.13, s * 0.13);
    return pixmap;
}

} // namespace

QIcon lundraxIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(drawIcon(size));
    return icon;
}
