#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

ModalWatcher::ModalWatcher(std::function<void(QWidget&)> action)
    : action_(std::move(action))
    , current_(QApplication::activeModalWidget())
    , timer_(new QTimer(qApp))
{
    timer_->setInterval(1);
    QObject::connect(timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == current_ || !modal->isVisible())
            return;
        QWidget* before = current_;
        current_ = modal;
        ++seen_;
        action_(*modal);
        current_ = before;
    });
    timer_->start();
}

ModalWatcher::~ModalWatcher()
{
    delete timer_;
}

SeenBox CloseMessageBox(QWidget& window)
{
    SeenBox seen;
    auto* box = qobject_cast<QMessageBox*>(&window);
    if (box == nullptr) {
        window.close();
        return seen;
    }
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = static_cast<int>(box->buttons().size());
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    seen.okIsDefaultAndEscape = ok != nullptr && box->defaultButton() == ok && box->escapeButton() == ok;
    if (ok != nullptr)
        ok->click();
    else
        box->close();
    return seen;
}
