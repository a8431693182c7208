/*
 * Gives a push button an event filter, parented to the button so it goes with it, that turns an
 * Enter press into a click and swallows the key.
 */
#include "PushButton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

class TPressOnEnter : public QObject {
public:
    explicit TPressOnEnter(QPushButton& button) : QObject(&button), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // The keypad flag is masked off so keypad Enter counts; Enter with Shift or Ctrl, and
            // a held key's repeats, pass on.
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat()) {
                button_.click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton& button_;
};

}

void PressOnEnter(QPushButton& button)
{
    button.installEventFilter(new TPressOnEnter(button));
}
