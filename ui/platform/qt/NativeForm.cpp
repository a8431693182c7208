/*
 * Builds a form's Qt window from its description and keeps the link between the window's widgets
 * and the form's components. The constructor makes a main window for a form with no owner, or a
 * dialog over the owner's window. It then adds controls, menu items, file dialogs and drop
 * handlers, sets label buddies and the tab order, scales everything to the font's text height, and
 * installs itself as the window's event filter. Each widget is a child of the client area, and
 * controls_ pairs it with the component added to the form; focus queries, scaling and access keys
 * all walk that list. Event handlers reach the form through the application's RunHandler.
 */
#include "NativeForm.h"

#include "Application.h"
#include "FileDrop.h"
#include "Forms.h"
#include "QtControls.h"
#include "QtText.h"
#include "WindowPlacement.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// Heights are pixels at 96 pixels per inch; Qt sizes fonts in points.
QFont Font(const char* name, int height)
{
    QFont font(QString::fromUtf8(name));
    // Converts a pixel height at 96 dpi to points, dropping the sign: a height of -13 gives
    // lround(13 * 72 / 96) = lround(9.75) = 10 points.
    font.setPointSize(static_cast<int>(std::lround(std::abs(height) * 72.0 / 96.0)));
    return font;
}

}

// When a main window has no central widget, the window itself is returned.
QWidget& ClientAreaOf(QWidget& window)
{
    auto* main = qobject_cast<QMainWindow*>(&window);
    return main != nullptr && main->centralWidget() != nullptr ? *main->centralWidget() : window;
}

TNativeForm::TNativeForm(TForm& form, const TFormDescription& description, TForm* owner)
    : form_(form), description_(description), owner_(owner)
{
    // The owner's window becomes the dialog's parent, so Qt keeps the dialog over it.
    QWidget* ownerWindow = owner != nullptr ? &owner->Native().Window() : nullptr;
    if (owner == nullptr) {
        auto window = std::make_unique<QMainWindow>();
        // The empty central widget is the client area that all controls are placed in.
        window->setCentralWidget(new QWidget(window.get()));
        window_ = std::move(window);
    } else {
        window_ = std::make_unique<QDialog>(ownerWindow);
    }
    // Taken after the window is made, so controls go under the central widget of a main window and
    // straight under a dialog.
    clientArea_ = &ClientAreaOf(*window_);
    window_->setObjectName(QString::fromUtf8(description.name));
    // For whoever holds only the window, as a test that meets it open.
    window_->setProperty(FormProperty, QVariant::fromValue(static_cast<void*>(&form)));
    window_->setWindowTitle(QString::fromUtf8(description.caption));
    window_->setFont(Font(description.font.name, description.font.height));
    // CustomizeWindowHint drops the default buttons, so only the listed hints show. A tool window
    // gets a title and a close button, and any other form also gets its system menu; neither gets
    // minimize or maximize buttons.
    window_->setWindowFlags(description.borderStyle == TBorderStyle::ToolWindow
                                ? Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                : Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                      | Qt::WindowCloseButtonHint);
    // This is the design size; ScaleToTextHeight later fixes the client area at the scaled size.
    clientArea_->resize(description.clientWidth, description.clientHeight);

    // Controls come first because the loop below finds their widgets by object name.
    for (const TControlDescription& control : description.controls)
        AddControl(control);
    for (const TMenuItemDescription& item : description.menu)
        AddMenuItem(item);
    for (const TFileDialogDescription& dialog : description.dialogs)
        AddDialog(dialog);
    BindDrop(description.onDropFile, *window_);

    // Labels name their fields; focus goes through the rest in the description's order.
    QWidget* previous = nullptr;
    for (const TControlDescription& control : description.controls) {
        // Widgets are found by the object name AddControl gave them, among the client area's
        // direct children. A focusControl is only given on a label, as the cast assumes.
        auto* widget = clientArea_->findChild<QWidget*>(QString::fromUtf8(control.name), Qt::FindDirectChildrenOnly);
        if (control.focusControl != nullptr)
            static_cast<QLabel*>(widget)->setBuddy(
                clientArea_->findChild<QWidget*>(QString::fromUtf8(control.focusControl), Qt::FindDirectChildrenOnly));
        // Speed buttons and labels have NoFocus, so neither gets the first focus or a tab stop.
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        // The first focusable control in description order gets the focus, and each later one is
        // chained after the one before it. For example, an edit, button A and button B give the
        // order edit, A, B.
        if (previous == nullptr)
            widget->setFocus();
        else
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }

    // Runs after every control is placed, because it rescales each geometry taken from the
    // description.
    ScaleToTextHeight();
    // A main window's own layout holds the menu bar and the client area.
    if (QLayout* layout = window_->layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
    // Installed last, so Show and KeyPress are only filtered once the form is fully built.
    window_->installEventFilter(this);
}

TNativeForm::~TNativeForm() = default;

// Makes one control's widget under the client area, adds a component wrapping it to the form, and
// records the widget and component pair in controls_. After the switch, the hint, the object name
// and the design geometry are applied to whichever widget was made.
void TNativeForm::AddControl(const TControlDescription& control)
{
    const QString name = QString::fromUtf8(control.name);
    const QString text = QString::fromUtf8(control.text);
    QWidget* widget = nullptr;
    TComponent* component = nullptr;
    switch (control.kind) {
    case TControlKind::Label: {
        auto* label = new QLabel(text, clientArea_);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(control.wordWrap);
        // A nonzero fontHeight gives the label its own font in the form's face. Such a font sets
        // WA_SetFont, which ScaleToTextHeight later checks.
        if (control.fontHeight != 0)
            label->setFont(Font(description_.font.name, control.fontHeight));
        if (control.color == TColor::Gray)
            label->setStyleSheet(QStringLiteral("color: #808080;"));
        component = &form_.Add(std::make_unique<TQtLabel>(control.name, *label));
        widget = label;
        break;
    }
    case TControlKind::Edit: {
        auto* edit = new QLineEdit(clientArea_);
        // Lifts QLineEdit's default limit of 32767 characters.
        edit->setMaxLength(INT_MAX);
        // Dropped text is never typed in; a dropped file goes to the field's handler, or past it to the form's.
        edit->setAcceptDrops(false);
        BindDrop(control.onDropFile, *edit);
        // A form with any edit field leaves bare letters to typing instead of access keys; see
        // eventFilter.
        hasTextField_ = true;
        component = &form_.Add(std::make_unique<TQtEdit>(control.name, *edit));
        widget = edit;
        break;
    }
    case TControlKind::Button: {
        auto* button = new QPushButton(text, clientArea_);
        // Enter presses the focused button, and no button is pressed from elsewhere.
        button->setAutoDefault(true);
        button->setDefault(false);
        Bind(control.onClick, *button, &QPushButton::clicked);
        component = &form_.Add(std::make_unique<TQtButton>(control.name, *button));
        widget = button;
        break;
    }
    case TControlKind::SpeedButton: {
        auto* button = new QToolButton(clientArea_);
        button->setText(text);
        // Clicking a speed button leaves the focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        Bind(control.onClick, *button, &QToolButton::clicked);
        component = &form_.Add(std::make_unique<TQtButton>(control.name, *button));
        widget = button;
        break;
    }
    }
    if (control.hint != nullptr) {
        widget->setToolTip(QString::fromUtf8(control.hint));
        widget->setAccessibleName(QString::fromUtf8(control.hint));
    }
    // This is the name that the constructor's buddy and tab-order loop looks for.
    widget->setObjectName(name);
    widget->setGeometry(control.bounds.left, control.bounds.top, control.bounds.width, control.bounds.height);
    controls_.emplace_back(widget, static_cast<TControl*>(component));
}

// An item with no parent becomes a menu on the menu bar, and its menu action stands for it. An
// item with a parent becomes an action in that menu, found by object name, so a parent must be
// added before its children. Only child items are bound to onClick. The window is taken to be the
// main window made for a form with no owner.
void TNativeForm::AddMenuItem(const TMenuItemDescription& item)
{
    auto* window = static_cast<QMainWindow*>(window_.get());
    const QString caption = QString::fromUtf8(item.caption);
    QAction* action = nullptr;
    if (item.parent == nullptr) {
        QMenu* menu = window->menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromUtf8(item.name));
        action = menu->menuAction();
    } else {
        auto* menu = window->menuBar()->findChild<QMenu*>(QString::fromUtf8(item.parent));
        action = menu->addAction(caption);
        action->setObjectName(QString::fromUtf8(item.name));
        Bind(item.onClick, *action, &QAction::triggered);
    }
    form_.Add(std::make_unique<TQtMenuItem>(item.name, *action));
}

// The file dialog component is parented to the form's window; the Qt dialog itself is made on its
// first Execute.
void TNativeForm::AddDialog(const TFileDialogDescription& description)
{
    form_.Add(std::make_unique<TQtFileDialog>(*window_, description));
}

// A null handler binds nothing. The window is the connection's context, so the connection ends
// with the window; each emission runs the handler with the form inside RunHandler.
void TNativeForm::Bind(TNotifyEvent event, auto& sender, auto signal)
{
    if (event == nullptr)
        return;
    QObject::connect(&sender, signal, window_.get(), [this, event] { Application().RunHandler([this, event] { event(form_); }); });
}

// A null handler binds nothing. The target is remembered so that SetAcceptDrops can switch drops
// on and off for it later.
void TNativeForm::BindDrop(TDropFileEvent event, QWidget& target)
{
    if (event == nullptr)
        return;
    new TFileDrop(target, [this, event](const QString& path) {
        Application().RunHandler([&] { event(form_, FromQString(path)); });
    });
    dropTargets_.emplace_back(&target);
}

// A linear search over controls_; a null widget, or one not made by AddControl, gives null.
TControl* TNativeForm::ControlOf(const QWidget* widget) const
{
    for (const auto& [shown, control] : controls_) {
        if (shown == widget)
            return control;
    }
    return nullptr;
}

std::string TNativeForm::Caption() const
{
    return FromQString(window_->windowTitle());
}

TControl* TNativeForm::ActiveControl() const
{
    return ControlOf(window_->focusWidget());
}

// Focuses the widget paired with this control; a control that is not in controls_ matches nothing
// and changes nothing.
void TNativeForm::SetActiveControl(const TControl& control)
{
    for (const auto& [widget, shown] : controls_) {
        if (shown == &control)
            widget->setFocus();
    }
}

void TNativeForm::Close()
{
    window_->close();
}

// Only a dialog, which is what a form with an owner gets, can run exec's local event loop; a main
// form throws logic_error instead.
void TNativeForm::ShowModal()
{
    auto* dialog = qobject_cast<QDialog*>(window_.get());
    if (dialog == nullptr)
        throw std::logic_error("only a form with an owner is shown modally");
    dialog->exec();
}

void TNativeForm::Queue(std::function<void()> call)
{
    // Posts the call to the window's event loop, so it runs after the events already queued. Qt
    // drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(window_.get(), std::move(call), Qt::QueuedConnection);
}

// Only targets that had a drop handler bound are switched; an edit without a handler keeps drops
// off.
void TNativeForm::SetAcceptDrops(bool accept)
{
    for (const QPointer<QWidget>& target : dropTargets_)
        target->setAcceptDrops(accept);
}

// The ratio compares the font's measured text height with DesignTextHeight. For example, a design
// height of 13 and a measured height of 16 give about 1.23, and every control's place and size
// then goes through Scaled with that ratio.
void TNativeForm::ScaleToTextHeight()
{
    const int textHeight = QFontMetrics(clientArea_->font()).height();
    const double ratio = static_cast<double>(textHeight) / DesignTextHeight;
    for (const auto& [widget, control] : controls_) {
        const QRect place = widget->geometry();
        widget->setGeometry(Scaled(place.x(), ratio), Scaled(place.y(), ratio), Scaled(place.width(), ratio),
                            Scaled(place.height(), ratio));
        auto* label = qobject_cast<QLabel*>(widget);
        if (label == nullptr)
            continue;
        // Only labels with a font of their own are rescaled, because the others follow the window
        // font whose height produced the ratio. A ratio of exactly 1 skips this step.
        if (label->testAttribute(Qt::WA_SetFont) && textHeight != DesignTextHeight) {
            QFont font = label->font();
            font.setPointSizeF(font.pointSizeF() * ratio);
            label->setFont(font);
        }
        // Labels take the size of their text; a wrapping one keeps its width.
        if (label->wordWrap())
            label->resize(label->width(), label->heightForWidth(label->width()));
        else
            label->resize(label->sizeHint());
    }
    // With the layout's SetFixedSize, the main window then fits its menu bar and this fixed client
    // area exactly.
    clientArea_->setFixedSize(Scaled(description_.clientWidth, ratio), Scaled(description_.clientHeight, ratio));
}

// A form positioned OwnerFormCenter that has an owner is centred on the owner's frame. Any other
// form, including OwnerFormCenter with no owner, is centred on its screen.
void TNativeForm::Centre()
{
    if (description_.position == TPosition::OwnerFormCenter && owner_ != nullptr)
        CentreOn(*window_, owner_->Native().Window().frameGeometry().center());
    else
        CentreOnScreen(*window_);
}

// Clicks the first enabled button, in description order, whose text holds '&' followed by the
// letter, ignoring case. For example, the key 'o' matches both '&Open' and '&OK', and the earlier
// one wins. Returns false when nothing matches, so the key goes on as usual.
bool TNativeForm::PressAccessKey(const QString& letter)
{
    for (const auto& [widget, control] : controls_) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button != nullptr && button->isEnabled()
            && button->text().contains(QLatin1Char('&') + letter, Qt::CaseInsensitive)) {
            button->click();
            return true;
        }
    }
    return false;
}

bool TNativeForm::eventFilter(QObject* watched, QEvent* event)
{
    // Events of any other object go straight to the base filter.
    if (watched != window_.get())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        // Placed when shown, once the size with the menu bar and the frame are known.
        if (!event->spontaneous())
            Centre();
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // No form has a cancel button.
        if (key->key() == Qt::Key_Escape)
            return true;
        // Shift and Alt are masked out, so O, Shift+O and Alt+O all count as a bare letter, while
        // Ctrl or Meta lets the key pass.
        const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier);
        // Letters press access keys only in forms with no edit field. Only the first character of
        // the key's text is matched.
        if (!hasTextField_ && others == Qt::NoModifier && !key->text().isEmpty() && key->text().at(0).isLetter()
            && PressAccessKey(key->text().left(1)))
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
