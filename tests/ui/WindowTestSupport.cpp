/*
 * Helpers for the gtest window tests, built on the back end's probe: closing message boxes while
 * keeping what they showed, answering file dialogs from a queue, running steps inside a form's
 * loop, and keeping what a held pipe's reader receives.
 */
#include "WindowTestSupport.h"

#include "Application.h"

#include <algorithm>

TSeenBox CloseBox(TShownWindow& box)
{
    EXPECT_EQ(box.Kind(), TShownWindow::TKind::MessageBox);
    TSeenBox seen{box.Caption(), box.Text(), box.IsError(), box.ButtonCount()};
    box.PressOK();
    return seen;
}

void AnswerWithNext(TShownWindow& dialog, std::vector<std::string>& answers)
{
    ASSERT_FALSE(answers.empty()) << "a dialog more than expected";
    const std::string answer = answers.front();
    // Answers are used from the front, so the list's order is the order of the dialogs.
    answers.erase(answers.begin());
    if (answer.empty())
        dialog.Cancel();
    else
        dialog.ChooseFile(answer);
}

int RunInLoop(TForm& form, std::function<void()> steps)
{
    // The form is captured by reference and must outlive Run.
    form.Queue([&form, steps = std::move(steps)] {
        steps();
        form.Close();
    });
    return Application().Run(form);
}

// What both back ends' held pipes keep of what came.
void THeldPipe::Keep(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t HeadSize = 1 << 20;
    // Copies only as much as still fits in 1 MiB; for example, with two bytes of room left, 10
    // bytes add 2, and a full head takes nothing more.
    head.insert(head.end(), data, data + std::min(size, HeadSize - head.size()));
    last.insert(last.end(), data + size - std::min<std::size_t>(size, 3), data + size);
    // Appends at most the final three bytes, then keeps only the last three: "ab" followed by "cd"
    // becomes "abcd" and then "bcd".
    last.erase(last.begin(), last.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(last.size(), 3)));
    count += static_cast<std::int64_t>(size);
}

void THeldPipe::Finish()
{
    // A pipe that was never let go has no thread to join.
    if (reading_.joinable())
        reading_.join();
}
