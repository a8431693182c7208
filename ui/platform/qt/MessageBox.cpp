#include "MessageBox.h"

#include "WindowPlacement.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStyle>

namespace {

class TMessageBox : public QMessageBox {
public:
    TMessageBox(Icon icon, const QString& title, const QString& text, QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;
};

TMessageBox::TMessageBox(Icon icon, const QString& title, const QString& text, QWidget* owner)
    : QMessageBox(icon, title, text, QMessageBox::Ok, owner)
{
    setTextFormat(Qt::PlainText);
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
    // A screen reader hears the icon by its name, as it would hear its text.
    if (auto* picture = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        picture->setAccessibleName(icon == QMessageBox::Critical ? QStringLiteral("Error") : QStringLiteral("Information"));
    // QMessageBox sizes itself to its text; a spacer across the bottom is what widens it.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int titleWidth = fontMetrics().horizontalAdvance(title) + MessageBoxTitleBarExtra;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
}

void TMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    CentreOnScreen(*this);
}

}

void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon, QWidget* owner)
{
    TMessageBox box(icon, caption, text, owner);
    box.exec();
}
