#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <type_traits>
#include <vector>

// Sizes in the form descriptions are those at 96 pixels per inch with a 13-pixel
// text height. A form made at another setting, or moved to a screen of one,
// takes its font at the same point size and, where that measures otherwise,
// scales every control's place and size, its client area and each label font
// of its own by the ratio.
constexpr int DesignTextHeight = 13;

struct TFormDescription {
    const wchar_t* className;
    const wchar_t* caption;
    DWORD style;
    DWORD exStyle;
    int clientWidth;
    int clientHeight;
    const wchar_t* fontName;
    int fontHeight; // in pixels, negative as LOGFONT has it
};

enum class TControlKind { Label, WrappingLabel, Edit, Button, SpeedButton };

struct TControlDescription {
    int id;
    TControlKind kind;
    int left, top, width, height;
    const wchar_t* text;
    int ownFontHeight = 0; // a label's font of its own, 0 for the form's
};

// A window of the program's own, made from its description. Labels take the
// size of their text; speed buttons never keep the focus; the hourglass shows
// over the client area while the screen's pointer is one; Enter presses a
// focused button and nothing else; the focus comes back where it was.
class TForm {
public:
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const { return handle_; }
    // For a modal form: whether it has been closed and its showing is to end.
    bool Closed() const { return closed_; }

    static TForm* FromHandle(HWND window);

protected:
    TForm(const TFormDescription& form, std::span<const TControlDescription> controls, HWND owner, HMENU menu);

    HWND Control(int id) const { return ::GetDlgItem(handle_, id); }
    void CenterOnScreen();
    void CenterOver(HWND owner);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The colour of a label's text.
    virtual COLORREF LabelColour(int /*id*/) const { return ::GetSysColor(COLOR_WINDOWTEXT); }

private:
    struct FontDeleter {
        void operator()(HFONT font) const { ::DeleteObject(font); }
    };
    using TFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void AddControl(const TControlDescription& control);
    // The fonts, places and sizes at dpi; the fonts of before are let go of once none uses them.
    void Layout(UINT dpi);

    HWND handle_ = nullptr;
    TFormDescription form_;
    std::vector<TControlDescription> controls_;
    std::vector<TFont> fonts_;
    // The control that had the focus when the form last lost it.
    HWND focus_ = nullptr;
    bool closed_ = false;
};
