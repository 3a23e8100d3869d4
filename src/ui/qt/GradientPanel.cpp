// SPDX-License-Identifier: GPL-3.0-or-later
// A panel whose background is a vertical three-colour gradient.
#include "ui/qt/GradientPanel.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace educa::ui {

GradientPanel::GradientPanel(QColor top, QColor middle, QColor bottom, QColor panel, QWidget* parent)
    : QWidget(parent), top_(top), middle_(middle), bottom_(bottom) {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, panel);
  setPalette(colours);
  // The gradient covers every pixel: nothing behind it needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height() - 1);
  gradient.setColorAt(0.0, top_);
  gradient.setColorAt(0.5, middle_);
  gradient.setColorAt(1.0, bottom_);
  painter.fillRect(event->rect(), gradient);
}

}  // namespace educa::ui
