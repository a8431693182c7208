#include "WindowTestSupport.h"

#include "Application.h"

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
    answers.erase(answers.begin());
    if (answer.empty())
        dialog.Cancel();
    else
        dialog.ChooseFile(answer);
}

int RunInLoop(TForm& form, std::function<void()> steps)
{
    form.Queue([&form, steps = std::move(steps)] {
        steps();
        form.Close();
    });
    return Application().Run(form);
}
