#include "Screen.h"

#include "NativeForm.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPolygonF>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Every widget the hourglass covers, with the pointer of its own to give back
// (an edit box has its text pointer), or none when it had none.
std::vector<std::pair<QPointer<QWidget>, std::optional<QCursor>>> covered;

// On Wayland Qt 6.4 animates the theme's hourglass itself, and now and then
// ends the program doing so (in a cursor frame callback, while a run shows
// it): there the hourglass is a still picture of the program's own, at the
// themes' usual size.
QCursor HourGlass()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return QCursor(Qt::WaitCursor);
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({{5, 2}, {19, 2}, {12.5, 12}, {19, 22}, {5, 22}, {11.5, 12}}));
    return QCursor(picture, 12, 12);
}

void Cover(QWidget& widget, const QCursor& hourGlass)
{
    covered.emplace_back(&widget, widget.testAttribute(Qt::WA_SetCursor) ? std::optional(widget.cursor()) : std::nullopt);
    widget.setCursor(hourGlass);
}

void CoverClientAreas()
{
    const QCursor hourGlass = HourGlass();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QWidget& client = ClientAreaOf(*window);
        Cover(client, hourGlass);
        // A widget with a pointer of its own would show it through the hourglass.
        for (QWidget* child : client.findChildren<QWidget*>()) {
            if (!child->isWindow() && child->testAttribute(Qt::WA_SetCursor))
                Cover(*child, hourGlass);
        }
    }
}

void Uncover()
{
    for (auto& [widget, own] : covered) {
        if (widget == nullptr)
            continue;
        if (own)
            widget->setCursor(*own);
        else
            widget->unsetCursor();
    }
    covered.clear();
}

// Qt shows a widget's new pointer once the pointer enters it. A window a
// modal one took the pointer from gets none back when that one goes, where the
// compositor never saw the pointer leave it (Wayland): each window is given
// the pointer of its widget under the pointer now.
void ShowUnderPointer()
{
    const QPoint pointer = QCursor::pos();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QWindow* shown = window->windowHandle();
        const QPoint at = window->mapFromGlobal(pointer);
        if (shown == nullptr || !window->isVisible() || !window->rect().contains(at))
            continue;
        const QWidget* under = window->childAt(at);
        shown->setCursor((under != nullptr ? under : window)->cursor());
    }
}

}

void TScreen::Show(TCursor cursor)
{
    if (cursor == crHourGlass)
        CoverClientAreas();
    else
        Uncover();
    ShowUnderPointer();
}
