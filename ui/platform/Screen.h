#pragma once

// The mouse pointer over the client areas of the program's windows: their
// title bars, frames and menu bars keep the system's pointer. It is set, not
// stacked: setting the default clears any hourglass, however many times it was set.
enum TCursor { crDefault, crHourGlass };

class TScreen {
public:
    static TCursor Cursor() { return current_; }
    static void SetCursor(TCursor cursor)
    {
        if (cursor == current_)
            return;
        current_ = cursor;
        Show(cursor);
    }

private:
    // The platform's part: the pointer shown from now on.
    static void Show(TCursor cursor);

    static inline TCursor current_ = crDefault;
};

// The hourglass from construction; the default on every way out.
class THourGlass {
public:
    THourGlass() { TScreen::SetCursor(crHourGlass); }
    ~THourGlass() { TScreen::SetCursor(crDefault); }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;
};

// The default pointer while a modal window is open; the one from before afterwards.
class TDefaultCursorWhileOpen {
public:
    TDefaultCursorWhileOpen() : before_(TScreen::Cursor()) { TScreen::SetCursor(crDefault); }
    ~TDefaultCursorWhileOpen() { TScreen::SetCursor(before_); }
    TDefaultCursorWhileOpen(const TDefaultCursorWhileOpen&) = delete;
    TDefaultCursorWhileOpen& operator=(const TDefaultCursorWhileOpen&) = delete;

private:
    TCursor before_;
};
