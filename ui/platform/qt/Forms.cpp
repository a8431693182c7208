#include "Forms.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

int Scaled(int value, double ratio)
{
    return static_cast<int>(std::lround(value * ratio));
}

void CenterOn(QWidget& window, QPoint centre)
{
    QRect frame = window.frameGeometry();
    frame.moveCenter(centre);
    window.move(frame.topLeft());
}

}

void ScaleToTextHeight(QWidget& clientArea)
{
    const int textHeight = QFontMetrics(clientArea.font()).height();
    const double ratio = static_cast<double>(textHeight) / DesignTextHeight;
    if (textHeight != DesignTextHeight) {
        for (QWidget* control : clientArea.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place = control->geometry();
            control->setGeometry(Scaled(place.x(), ratio), Scaled(place.y(), ratio), Scaled(place.width(), ratio),
                                 Scaled(place.height(), ratio));
            auto* label = qobject_cast<QLabel*>(control);
            if (label != nullptr && label->testAttribute(Qt::WA_SetFont)) {
                QFont font = label->font();
                font.setPointSizeF(font.pointSizeF() * ratio);
                label->setFont(font);
            }
        }
    }
    clientArea.setFixedSize(Scaled(clientArea.width(), ratio), Scaled(clientArea.height(), ratio));
}

void FitLabelsToText(QWidget& clientArea)
{
    for (QLabel* label : clientArea.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->wordWrap())
            label->resize(label->width(), label->heightForWidth(label->width()));
        else
            label->resize(label->sizeHint());
    }
}

void CenterOnScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen())
        CenterOn(window, screen->availableGeometry().center());
}

void CenterOver(QWidget& window, const QWidget& owner)
{
    CenterOn(window, owner.frameGeometry().center());
}
