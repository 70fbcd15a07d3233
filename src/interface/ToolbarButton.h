// The small button of the custom toolbar items: 34 × 27 points, a 16 × 16 icon drawn as a template (its
// shape in the palette's button text colour, so it follows the theme), never scaled further.
#pragma once

#include <QImage>

class QToolButton;
class QWidget;

QToolButton* toolbarButtonWithImage(const QImage& image, QWidget* parent = nullptr);
// The image as a template: its alpha only, filled with `color`, at 16 × 16.
QImage toolbarTemplateImage(const QImage& image, const QColor& color);
