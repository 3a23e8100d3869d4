// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures on the window's buttons, drawn rather than shipped.
#include "ui/qt/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace educa::ui {

namespace {

constexpr int kSize = 16;

QPixmap CheckMark(QColor colour) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.moveTo(2.5, 8.5);
  path.lineTo(6.5, 12.5);
  path.lineTo(13.5, 3.5);
  painter.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
  return pixmap;
}

}  // namespace

QIcon CheckMarkGlyph() {
  QIcon icon;
  icon.addPixmap(CheckMark(QColor(0x00, 0x80, 0x00)), QIcon::Normal);
  icon.addPixmap(CheckMark(QColor(0x80, 0x80, 0x80)), QIcon::Disabled);
  return icon;
}

QIcon OpenDoorGlyph() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The door frame, dark inside where the door stands open.
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  painter.setBrush(QColor(0x20, 0x20, 0x20));
  painter.drawRect(QRectF(3.5, 1.5, 9, 13));
  // The door itself, swung towards the viewer.
  QPainterPath door;
  door.moveTo(3.5, 1.5);
  door.lineTo(9.5, 3.5);
  door.lineTo(9.5, 15.5);
  door.lineTo(3.5, 14.5);
  door.closeSubpath();
  painter.setBrush(QColor(0xB0, 0x70, 0x30));
  painter.setPen(QPen(QColor(0x60, 0x38, 0x10), 1));
  painter.drawPath(door);
  // The handle.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xF0, 0xD0, 0x40));
  painter.drawEllipse(QPointF(8.0, 9.0), 0.9, 0.9);
  painter.end();
  return QIcon(pixmap);
}

}  // namespace educa::ui
