#pragma once

#include "FormDescription.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TComponent;
class TControl;
class TForm;
class QWidget;

// A form's window on Qt: a main window with the form's menu bar for the main
// form, a dialog for a form with an owner. The window owns the widgets and the
// form's components stand for them.
// The property of a form's window that holds the TForm* it stands for.
inline constexpr char FormProperty[] = "pairvaneForm";

class TNativeForm final : public QObject {
public:
    TNativeForm(TForm& form, const TFormDescription& description, TForm* owner);
    ~TNativeForm() override;

    QWidget& Window() const { return *window_; }
    // The area the form's controls are placed in, below any menu bar.
    QWidget& ClientArea() const { return *clientArea_; }
    TComponent* Find(std::string_view name) const;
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
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<std::pair<QWidget*, TControl*>> controls_;
    // The widgets a dropped file is taken on.
    std::vector<QPointer<QWidget>> dropTargets_;
    bool hasTextField_ = false;
};
