#pragma once

#include "FormDescription.h"
#include "Win32Handles.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TControl;
class TForm;

// A form's window on Win32, of the class "T" + the form's name: its controls
// are child windows with the identifiers 101 on, in the description's order,
// and its menu items 201 on, in the menu's order; none is IDOK or IDCANCEL,
// which Enter and Esc send. The window owns the controls and the menu, the
// form's components stand for them.
//
// Sizes in the description are those at 96 pixels per inch with a 13-pixel
// text height. The window takes its font at the same point size at its
// screen's setting and, where that measures otherwise, scales every control's
// place and size, its client area and each label font of its own by the
// ratio; again when it is moved to a screen of another setting.
class TNativeForm final {
public:
    TNativeForm(TForm& form, const TFormDescription& description, TForm* owner);
    ~TNativeForm();
    TNativeForm(const TNativeForm&) = delete;
    TNativeForm& operator=(const TNativeForm&) = delete;

    HWND Handle() const { return window_.handle; }
    // The form whose window this is, when it is one of the program's forms.
    static TNativeForm* FromHandle(HWND window);
    TForm& Form() const { return form_; }

    std::string Caption() const;
    void Close();
    // The control that has the focus, or had it when the form was last active.
    TControl* ActiveControl() const;
    void SetActiveControl(const TControl& control);
    void SetAcceptDrops(bool accept);
    // Shown, with its owner disabled, until it is closed.
    void ShowModal();
    void Queue(std::function<void()> call);

private:
    struct TChild {
        HWND window;
        const TControlDescription& description;
        TControl& control;
    };

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnSetCursor(HWND over, UINT hit);
    LRESULT OnLabelColour(HDC dc, const TChild& label);
    void OnActivate(bool active);
    bool OnCommand(UINT id, UINT code, HWND control);
    void OnDropFiles(HDROP drop);
    void OnClose();
    // A modal form's: hidden, with its owner taking input again.
    void EndShowing();
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void OnQueuedCall();

    TMenu MakeMenu() const;
    void AddControl(std::size_t index);
    void AddDialog(const TFileDialogDescription& dialog);
    // Each label ahead of the field it names: the system names an edit box by the label before it.
    void PlaceLabelsBeforeTheirFields();
    // The fonts, places and sizes at dpi; the fonts of before are let go of once none uses them.
    void Layout(UINT dpi);
    void Centre();
    void RunHandler(TNotifyEvent event);
    const TChild* ChildOf(HWND window) const;
    const TChild* ChildNamed(std::string_view name) const;

    // The window from its first message to its last, destroyed with its owner.
    struct TWindow {
        HWND handle = nullptr;
        ~TWindow();
    };

    TForm& form_;
    const TFormDescription& description_;
    TForm* owner_;
    DWORD style_;
    DWORD exStyle_;
    std::vector<TChild> children_;
    std::vector<TFont> fonts_;
    std::deque<std::function<void()>> queued_;
    // The control that had the focus when the form last lost it.
    HWND focus_ = nullptr;
    bool closed_ = false;
    // Last, so that it goes first, while all its messages read is still there.
    TWindow window_;
};
