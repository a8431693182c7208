#pragma once

#include <cmath>
#include <span>
#include <string>
#include <vector>

class TForm;

// A form's handlers, bound in its description and called with the form.
using TNotifyEvent = void (*)(TForm& form);
using TDropFileEvent = void (*)(TForm& form, const std::string& path);

// The handler that calls the method on the form, which is of the method's class:
// Handler<&TfrmMain::btnGoClick>().
template <auto Method>
struct THandler;

template <typename Form, void (Form::*Method)()>
struct THandler<Method> {
    static void Call(TForm& form) { (static_cast<Form&>(form).*Method)(); }
};

template <typename Form, void (Form::*Method)(const std::string&)>
struct THandler<Method> {
    static void Call(TForm& form, const std::string& path) { (static_cast<Form&>(form).*Method)(path); }
};

template <auto Method>
constexpr auto Handler()
{
    return &THandler<Method>::Call;
}

// A main window with a fixed single border, or a small tool window.
enum class TBorderStyle { Single, ToolWindow };
// Where a form opens: centred on the screen, or over the form that owns it.
enum class TPosition { ScreenCenter, OwnerFormCenter };
enum class TColor { WindowText, Gray };
// Speed buttons take no focus and are not in the tab order; edit boxes and buttons are.
enum class TControlKind { Label, Edit, Button, SpeedButton };
enum class TFileDialogKind { Open, Save };

// Places and sizes are in pixels at 96 pixels per inch with a 13-pixel text
// height: each form scales them to the text height its screen gives.
constexpr int DesignTextHeight = 13;

// A place or size of the description at the ratio of the form's text height to DesignTextHeight.
inline int Scaled(int value, double ratio)
{
    return static_cast<int>(std::lround(value * ratio));
}

struct TBounds {
    int left, top, width, height;
    bool operator==(const TBounds&) const = default;
};

struct TFontDescription {
    const char* name;
    int height; // in pixels at 96 pixels per inch, negative for the characters' height without their leading
};

struct TControlDescription {
    const char* name;
    TControlKind kind;
    TBounds bounds;
    const char* text = "";
    // A label's font of its own, of the form's font name, and its colour. A label
    // takes the size of its text; a wrapping one keeps its width.
    int fontHeight = 0;
    TColor color = TColor::WindowText;
    bool wordWrap = false;
    // The edit box a label names, for screen readers.
    const char* focusControl = nullptr;
    // What a button whose text does not say it does, as a tool tip and for screen readers.
    const char* hint = nullptr;
    TNotifyEvent onClick = nullptr;
    // A single local file dropped on an edit box; other drops are refused.
    TDropFileEvent onDropFile = nullptr;
};

// A drop-down menu of the menu bar when it has no parent, else an item of the one named.
struct TMenuItemDescription {
    const char* name;
    const char* caption;
    const char* parent = nullptr;
    TNotifyEvent onClick = nullptr;
};

struct TFileDialogDescription {
    const char* name;
    TFileDialogKind kind;
    const char* title;
    // As "label|pattern|label|pattern"; a label with no pattern lists every file.
    const char* filter;
};

// A dialog's file-type list, read from its filter: each entry's label and its
// patterns as the filter gives them ("*.*" for an entry with a label alone: every file).
struct TFileType {
    std::string label;
    std::string patterns;
};
std::vector<TFileType> FileTypes(const char* filter);

// What a form is made of: its window, its controls in tab order, its menu and its dialogs.
struct TFormDescription {
    const char* name;
    const char* caption;
    TBorderStyle borderStyle;
    TPosition position;
    int clientWidth, clientHeight;
    TFontDescription font;
    std::span<const TControlDescription> controls;
    std::span<const TMenuItemDescription> menu = {};
    std::span<const TFileDialogDescription> dialogs = {};
    // A single local file dropped anywhere else on the form.
    TDropFileEvent onDropFile = nullptr;
};
