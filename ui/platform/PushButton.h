#pragma once

class QPushButton;

// Enter and the keypad's Enter press the button while it has the focus, as the
// space bar does; in a main window Qt leaves them to the dialogs' default button.
void PressOnEnter(QPushButton& button);
