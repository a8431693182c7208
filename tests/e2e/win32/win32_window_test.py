"""The Win32 window's own make, beside the scenarios: classes, styles,
owners and the system-drawn caption, read by the window driver."""

from scenarios import Session
from wine_driver import CONTROLS, MAIN_CLASS

WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME, WS_SYSMENU, WS_CAPTION, WS_TABSTOP = (
    0x20000, 0x10000, 0x40000, 0x80000, 0xC00000, 0x10000)
WS_EX_TOOLWINDOW = 0x80
IDOK = 1


class Win32Make:
    """At the scale of the class."""

    def test_main_window_classes_and_styles(self):
        main = self.driver.info(self.main)
        self.assertEqual(main["style"] & WS_CAPTION, WS_CAPTION)
        self.assertTrue(main["style"] & WS_SYSMENU)
        self.assertFalse(main["style"] & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), hex(main["style"]))
        expected = [("source", "Edit", ""), ("dest", "Edit", ""), ("choose source", "Button", "..."),
                    ("choose dest", "Button", "..."), ("go", "Button", "Go"),
                    ("source label", "Static", "Source :"), ("dest label", "Static", "Destination :")]
        for name, class_name, text in expected:
            with self.subTest(control=name):
                control = self.driver.control(self.main, name)
                self.assertEqual((control["id"], control["class"], control["text"]), (CONTROLS[name], class_name, text))
                self.assertTrue(control["visible"])
        for chooser in (self.choose_source, self.choose_dest):
            self.assertFalse(chooser["style"] & WS_TABSTOP, "a chooser is a tab stop")
        self.assertEqual([window["class"] for window in self.driver.top_level() if window["pid"] == main["pid"]], [MAIN_CLASS])

    def test_about_is_a_tool_window_of_the_main_window(self):
        about = self.driver.info(self.driver.open_about(self.main))
        self.assertEqual(about["owner"], self.main["hwnd"])
        self.assertTrue(about["exstyle"] & WS_EX_TOOLWINDOW)
        self.assertEqual(self.driver.text(self.driver.control(about, "ok")), "&OK")
        self.driver.key("Return")
        self.driver.wait_gone(about)


class Win32Window(Win32Make, Session):
    def test_message_box_belongs_to_the_window(self):
        self.driver.click(self.go)
        box, texts, buttons = self.driver.message("Information")
        children = self.driver.ask("children", box["hwnd"])["children"]
        self.assertEqual([(child["id"], child["text"]) for child in children if child["class"] == "Button" and child["visible"]],
                         [(IDOK, "OK")])
        self.assertEqual(box["owner"], self.main["hwnd"])
        self.driver.key("Return")
        self.driver.wait_gone(box)

    def test_about_by_command_and_its_close_box(self):
        self.driver.menu_command(self.main, "about")
        about = self.driver.about()
        # A tool window's caption is drawn by the system, not the window manager.
        box = self.driver.ask("close-box", about["hwnd"])
        self.assertTrue(box["shown"])
        self.driver.click_at(box["x"], box["y"])
        self.driver.wait_gone(about)
        self.driver.wait_active(self.main)


class Win32WindowScaled(Win32Make, Session):
    dpi = 144
