#include "Screen.h"

#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Every widget the hourglass covers, with the pointer of its own to give back
// (an edit box has its text pointer), or none when it had none.
std::vector<std::pair<QPointer<QWidget>, std::optional<QCursor>>> covered;

QWidget& ClientArea(QWidget& window)
{
    auto* main = qobject_cast<QMainWindow*>(&window);
    return main != nullptr && main->centralWidget() != nullptr ? *main->centralWidget() : window;
}

void Cover(QWidget& widget)
{
    covered.emplace_back(&widget, widget.testAttribute(Qt::WA_SetCursor) ? std::optional(widget.cursor()) : std::nullopt);
    widget.setCursor(Qt::WaitCursor);
}

void CoverClientAreas()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QWidget& client = ClientArea(*window);
        Cover(client);
        // A widget with a pointer of its own would show it through the hourglass.
        for (QWidget* child : client.findChildren<QWidget*>()) {
            if (!child->isWindow() && child->testAttribute(Qt::WA_SetCursor))
                Cover(*child);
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

}

void TScreen::Show(TCursor cursor)
{
    if (cursor == crHourGlass)
        CoverClientAreas();
    else
        Uncover();
}
