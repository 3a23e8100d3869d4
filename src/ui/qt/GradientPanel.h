// SPDX-License-Identifier: GPL-3.0-or-later
// A panel whose background is a vertical three-colour gradient.
#pragma once

#include <QColor>
#include <QWidget>

namespace educa::ui {

// Paints `top` at the top edge, `middle` half-way down and `bottom` at the bottom edge,
// blended linearly in each half. The panel's own colour shows only where no gradient is drawn.
class GradientPanel : public QWidget {
  Q_OBJECT

 public:
  GradientPanel(QColor top, QColor middle, QColor bottom, QColor panel, QWidget* parent);

  QColor TopColor() const { return top_; }
  QColor MiddleColor() const { return middle_; }
  QColor BottomColor() const { return bottom_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor top_, middle_, bottom_;
};

}  // namespace educa::ui
