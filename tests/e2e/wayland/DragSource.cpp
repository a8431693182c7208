// Another program's drag: a window that, pressed, drags FILE's URL through
// the display's own drag and drop, then prints the action the target took
// ("copy", or "none" for a refused drop) and ends.
//   drag-source FILE
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class TDragSource : public QWidget {
public:
    explicit TDragSource(QString file)
        : file_(std::move(file))
    {
        setWindowTitle("Drag source");
        setFixedSize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file_)});
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::puts(action == Qt::CopyAction ? "copy" : "none");
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QString file_;
};

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: drag-source FILE\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    TDragSource source(QString::fromLocal8Bit(argv[1]));
    source.show();
    return QApplication::exec();
}
