#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Probe.h"
#include "TestFiles.h"
#include "ufrmMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

// What a message box showed, closed through its OK button.
struct TSeenBox {
    std::string caption;
    std::string text;
    bool error = false;
    int buttons = 0;
};
TSeenBox CloseBox(TShownWindow& box);

// Answers a file dialog with the first of the answers, taken off them: a path
// typed into it, or cancelled for an empty one.
void AnswerWithNext(TShownWindow& dialog, std::vector<std::string>& answers);

// The caption of the default error display: the test program's name.
inline constexpr char TestProgramTitle[] = "window_tests";

// Runs the steps inside the form's message loop, as the program runs its
// handlers, and then closes it; the loop's result.
int RunInLoop(TForm& form, std::function<void()> steps);

// A scratch folder; the current folder, which choosing a file moves, comes back after.
class WindowTest : public testing::Test {
protected:
    ~WindowTest() override { std::filesystem::current_path(startFolder_); }

    // Joined as the system's own dialogs and full paths give a name back; the folder itself for no name.
    std::string Path(const std::string& name) const
    {
        return name.empty() ? folder_.Path()
                            : folder_.Path() + static_cast<char>(std::filesystem::path::preferred_separator) + name;
    }

private:
    TempFolder folder_;
    std::filesystem::path startFolder_ = std::filesystem::current_path();
};

// The main form shown, with its fields and buttons at hand.
class MainWindow : public WindowTest {
protected:
    MainWindow() { ShowForm(form); }

    TEdit& Field(const char* name) const { return form.FindComponent<TEdit>(name); }
    TButton& Button(const char* name) const { return form.FindComponent<TButton>(name); }
    // The source and destination fields filled in, the source with that content.
    void Fill(const std::string& source, const Bytes& content, const std::string& destination)
    {
        WriteBytes(Path(source), content);
        edtSource.SetText(Path(source));
        edtDest.SetText(Path(destination));
    }
    int Scaled(int value) const { return static_cast<int>(std::lround(value * TextHeight(form) / double(DesignTextHeight))); }

    TfrmMain form;
    TEdit& edtSource = Field("edtSource");
    TEdit& edtDest = Field("edtDest");
    TButton& sbSource = Button("sbSource");
    TButton& sbDest = Button("sbDest");
    TButton& btnGo = Button("btnGo");
};
