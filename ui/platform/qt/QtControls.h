#pragma once

#include "../Controls.h"
#include "../Dialogs.h"

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QAbstractButton;
class QWidget;

// The components on Qt's widgets, which their form's window owns.
class TQtLabel final : public TLabel {
public:
    TQtLabel(std::string name, QLabel& label);
    TBounds BoundsRect() const override;
    std::string Caption() const override;

private:
    QLabel& label_;
};

class TQtEdit final : public TEdit {
public:
    TQtEdit(std::string name, QLineEdit& edit);
    TBounds BoundsRect() const override;
    std::string Text() const override;
    void SetText(const std::string& text) override;
    bool ReadOnly() const override;
    void SetReadOnly(bool readOnly) override;

private:
    QLineEdit& edit_;
};

class TQtButton final : public TButton {
public:
    TQtButton(std::string name, QAbstractButton& button);
    TBounds BoundsRect() const override;
    bool Enabled() const override;
    void SetEnabled(bool enabled) override;
    std::string Caption() const override;
    void Click() override;

private:
    QAbstractButton& button_;
};

class TQtMenuItem final : public TMenuItem {
public:
    TQtMenuItem(std::string name, QAction& action);
    std::string Caption() const override;
    void Click() override;

private:
    QAction& action_;
};

// Qt's dialog is made when first shown, as making one takes a good part of
// a second, and kept by the form's window from then on.
class TQtFileDialog final : public TFileDialog {
public:
    TQtFileDialog(QWidget& owner, const TFileDialogDescription& description);
    bool Execute() override;
    std::string FileName() const override;

private:
    QFileDialog& Dialog();

    QWidget& owner_;
    const TFileDialogDescription& description_;
    QFileDialog* dialog_ = nullptr;
    std::string fileName_;
};

