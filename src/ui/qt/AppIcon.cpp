/*
 * Paints the icon in code at four sizes, so each pixmap gets its own geometry instead of being
 * scaled from one master. Drawing order is stacking order: rounded square, then line, then letter.
 * The measures are fractions of the edge length.
 */
#include "ui/qt/AppIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace kvqt {

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2E, 0x6B, 0x4F));
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        // A polyline over the letter: geodata into a database.
        painter.setPen(QPen(QColor(0xF2, 0xC1, 0x4E), size / 12.0));
        painter.drawPolyline(
            QPolygonF({QPointF(size * 0.12, size * 0.8), QPointF(size * 0.4, size * 0.62),
                       QPointF(size * 0.6, size * 0.75), QPointF(size * 0.88, size * 0.5)}));
        QFont font;
        font.setBold(true);
        // Integer division rounds down: the 16 pixel icon gets a 9 pixel letter, the 48 pixel one
        // 28.
        font.setPixelSize(size * 6 / 10);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, size, size * 0.7), Qt::AlignCenter, QStringLiteral("K"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace kvqt
