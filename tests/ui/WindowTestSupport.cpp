#include "WindowTestSupport.h"

#include "Application.h"

TSeenBox CloseBox(TShownWindow& box)
{
    EXPECT_EQ(box.Kind(), TShownWindow::TKind::MessageBox);
    TSeenBox seen{box.Caption(), box.Text(), box.IsError(), box.ButtonCount()};
    box.PressOK();
    return seen;
}

int RunInLoop(TForm& form, std::function<void()> steps)
{
    form.Queue([&form, steps = std::move(steps)] {
        steps();
        form.Close();
    });
    return Application().Run(form);
}
