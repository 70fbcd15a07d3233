#include "interface/ToolbarButton.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {
constexpr QSize buttonSize(34, 27);
constexpr QSize iconSize(16, 16);
} // namespace

QImage toolbarTemplateImage(const QImage& image, const QColor& color)
{
    QImage result(iconSize, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    if (image.isNull())
        return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), iconSize), image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

QToolButton* toolbarButtonWithImage(const QImage& image, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setGeometry(QRect(QPoint(0, 0), buttonSize));
    button->setFixedSize(buttonSize);
    button->setIconSize(iconSize);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QColor color = button->palette().color(QPalette::ButtonText);
    button->setIcon(QIcon(QPixmap::fromImage(toolbarTemplateImage(image, color))));
    return button;
}
