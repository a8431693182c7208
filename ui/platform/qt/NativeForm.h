#pragma once

#include "FormDescription.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TControl;
class TForm;
class QWidget;

// The property of a form's window that holds the TForm* it stands for.
inline constexpr char FormProperty[] = "pairvaneForm";

// The area of a top-level window the program's pointer covers and a form's
// controls are placed in: a main window's central widget, below its menu bar;
// any other window whole.
QWidget& ClientAreaOf(QWidget& window);

// A form's window on Qt: a main window with the form's menu bar for the main
// form, a dialog for a form with an owner. The window owns the widgets and the
// form's components stand for them.
class TNativeForm final : public QObject {
public:
    TNativeForm(TForm& form, const TFormDescription& description, TForm* owner);
    ~TNativeForm() override;

    QWidget& Window() const { return *window_; }
    // The area the form's controls are placed in, below any menu bar.
    QWidget& ClientArea() const { return *clientArea_; }
    std::string Caption() const;
    TControl* ActiveControl() const;
    void SetActiveControl(const TControl& control);
    void SetAcceptDrops(bool accept);
    void Close();
    void ShowModal();
    void Queue(std::function<void()> call);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddControl(const TControlDescription& control);
    void AddMenuItem(const TMenuItemDescription& item);
    void AddDialog(const TFileDialogDescription& dialog);
    // Bound through the handler boundary, with the form.
    void Bind(TNotifyEvent event, auto& sender, auto signal);
    // A file dropped on the target, given to the handler through the handler boundary.
    void BindDrop(TDropFileEvent event, QWidget& target);
    // The access key of a button of this form, as a letter alone presses it in a form with no text to type.
    bool PressAccessKey(const QString& letter);
    void ScaleToTextHeight();
    void Centre();
    // The control whose widget this is, if any.
    TControl* ControlOf(const QWidget* widget) const;

    TForm& form_;
    const TFormDescription& description_;
    TForm* owner_;
    std::unique_ptr<QWidget> window_;
    QWidget* clientArea_ = nullptr;
    std::vector<std::pair<QWidget*, TControl*>> controls_;
    // The widgets a dropped file is taken on.
    std::vector<QPointer<QWidget>> dropTargets_;
    bool hasTextField_ = false;
};
