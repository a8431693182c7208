#pragma once

#include "../Controls.h"
#include "../Dialogs.h"

#include <windows.h>

#include <string>

// The text of a window or control, as the program holds texts.
std::string WindowText(HWND window);

// The components on Win32's own controls, which their form's window owns and
// destroys with itself.
class TWin32Label final : public TLabel {
public:
    TWin32Label(std::string name, HWND label);
    TBounds BoundsRect() const override;
    std::string Caption() const override;

private:
    HWND label_;
};

class TWin32Edit final : public TEdit {
public:
    TWin32Edit(std::string name, HWND edit);
    TBounds BoundsRect() const override;
    std::string Text() const override;
    void SetText(const std::string& text) override;
    bool ReadOnly() const override;
    void SetReadOnly(bool readOnly) override;

private:
    HWND edit_;
};

// A push button or a speed button: a click is the BN_CLICKED its form is told of.
class TWin32Button final : public TButton {
public:
    TWin32Button(std::string name, HWND button);
    TBounds BoundsRect() const override;
    bool Enabled() const override;
    void SetEnabled(bool enabled) override;
    std::string Caption() const override;
    void Click() override;

private:
    HWND button_;
};

// An item of the form's menu bar, found by its identifier.
class TWin32MenuItem final : public TMenuItem {
public:
    TWin32MenuItem(std::string name, HWND form, UINT id);
    std::string Caption() const override;
    void Click() override;

private:
    HWND form_;
    UINT id_;
};

// A common open or save dialog. The filter as the common dialogs take it: label, NUL, pattern, NUL, ...
class TWin32FileDialog final : public TFileDialog {
public:
    TWin32FileDialog(std::string name, HWND owner, TFileDialogKind kind, std::wstring title, std::wstring filter);
    bool Execute() override;
    std::string FileName() const override;

private:
    HWND owner_;
    TFileDialogKind kind_;
    std::wstring title_;
    std::wstring filter_;
    std::wstring last_;
};
