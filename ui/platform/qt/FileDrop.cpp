#include "FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The one local file a drag carries, or an empty text.
QString DraggedLocalFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 || !data->urls().constFirst().isLocalFile())
        return {};
    return data->urls().constFirst().toLocalFile();
}

}

TFileDrop::TFileDrop(QWidget& target, std::function<void(const QString&)> dropped)
    : QObject(&target)
    , dropped_(std::move(dropped))
{
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Taken here whatever it carries, so that an edit box never inserts a dragged text.
        auto* drag = static_cast<QDropEvent*>(event);
        const QString file = DraggedLocalFile(drag->mimeData());
        if (file.isEmpty()) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            dropped_(file);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
