#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Makes a widget take a drop of exactly one local file, and nothing else: no
// text, no remote address, no several files at once.
class TFileDrop : public QObject {
public:
    TFileDrop(QWidget& target, std::function<void(const QString&)> dropped);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> dropped_;
};
