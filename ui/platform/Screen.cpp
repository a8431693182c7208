#include "Screen.h"

#include <QCursor>
#include <QGuiApplication>

TCursor TScreen::Cursor()
{
    const QCursor* current = QGuiApplication::overrideCursor();
    return current != nullptr && current->shape() == Qt::WaitCursor ? crHourGlass : crDefault;
}

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == crDefault) {
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
    } else if (QGuiApplication::overrideCursor() == nullptr) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
}
