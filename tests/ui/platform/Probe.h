#pragma once

#include "FormDescription.h"
#include "Screen.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TForm;

// What the window tests need of a back end beyond the platform interface:
// the windows as the screen shows them, and input as a user gives it. Each
// back end has its own, beside its tests.

// A modal window the program opened, as a test answers it.
class TShownWindow {
public:
    enum class TKind { MessageBox, FileDialog, Form };

    virtual ~TShownWindow() = default;
    virtual TKind Kind() const = 0;
    virtual std::string Caption() const = 0;

    // A message box: its text, whether it has the error icon (else the
    // information one), its buttons; closed by its OK button.
    virtual std::string Text() const = 0;
    virtual bool IsError() const = 0;
    virtual int ButtonCount() const = 0;
    virtual void PressOK() = 0;

    // A file dialog: the name it offers when opened, its one file-type entry as
    // shown; answered by typing a path into its name field, or cancelled.
    virtual std::string OfferedName() const = 0;
    virtual std::string FileType() const = 0;
    virtual void ChooseFile(const std::string& path) = 0;
    virtual void Cancel() = 0;

    // A form of the program's own.
    virtual TForm& Form() = 0;
};

// Runs the action on every modal window that opens from now on, from inside its
// own loop, until the watcher goes. The action must close the window.
class TModalWatcher {
public:
    explicit TModalWatcher(std::function<void(TShownWindow&)> action);
    ~TModalWatcher();
    TModalWatcher(const TModalWatcher&) = delete;
    TModalWatcher& operator=(const TModalWatcher&) = delete;

    class TImpl;

private:
    std::unique_ptr<TImpl> impl_;
};

// Shows the main form without its loop, active and ready for input.
void ShowForm(TForm& form);
bool FormVisible(const TForm& form);

// Screen coordinates: the window with its frame, and the work area of its screen.
TBounds FrameOnScreen(const TForm& form);
TBounds WorkArea(const TForm& form);
// The client area's size, and whether the user can resize, minimise or maximise the window.
TBounds ClientArea(const TForm& form);
bool Resizable(const TForm& form);
// The height of the form's text as the screen measures it, which sizes scale with.
int TextHeight(const TForm& form);

enum class TKey { Tab, Enter, Space, Escape, O, AltO, AltF4 };
// To the control with the focus, or the form when none has it.
void PressKey(TForm& form, TKey key);
// Types the text into the field, as keys.
void TypeInto(TForm& form, const std::string& field, const std::string& text);

// Drops the files on the named control, or on the form's client area beside
// the controls when the name is empty.
void DropFiles(TForm& form, const std::string& control, const std::vector<std::string>& paths);

// The pointer shown over the form's client area, over one of its controls, and over its menu bar.
TCursor PointerOverClientArea(const TForm& form);
TCursor PointerOverControl(const TForm& form, const std::string& control);
TCursor PointerOverMenuBar(const TForm& form);

// The letters that act on the form with Alt wherever its focus is, as the
// toolkit takes them: from its controls' and its menu bar's texts, and from
// any shortcut of the window's own. Upper case, in alphabetical order.
std::string AccessKeys(const TForm& form);

// Whether the form now takes dropped files.
bool AcceptsDrops(const TForm& form);

// A pipe in the folder whose reader takes nothing until it is let go: a
// writer then waits for as long as a test holds it. Once let go, a thread of
// its own reads to the writer's end, keeping the count, the first bytes (up to
// 1 MiB) and the last three.
class THeldPipe {
public:
    explicit THeldPipe(const std::string& folder);
    ~THeldPipe();
    THeldPipe(const THeldPipe&) = delete;
    THeldPipe& operator=(const THeldPipe&) = delete;

    const std::string& Path() const { return path_; }
    // Only while a writer has the pipe open.
    void LetGo();
    // Waits for the writer's end.
    void Finish();

    std::int64_t count = 0;
    std::vector<std::uint8_t> head;
    std::vector<std::uint8_t> last;

private:
    void Keep(const std::uint8_t* data, std::size_t size);

    std::string path_;
    std::intptr_t reader_;
    std::thread reading_;
};
