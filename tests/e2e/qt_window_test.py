"""The Qt window's own make, beside the scenarios."""

from scenarios import Session


class QtWindow(Session):
    def test_done_box_is_as_wide_as_its_title(self):
        # Qt sizes a box to its text alone; the program widens it for its title bar.
        self.write("in.rom", b"ab")
        self.driver.set_text(self.source, self.path("in.rom"))
        self.driver.set_text(self.dest, self.path("out.bin"))
        self.driver.click(self.go)
        box, texts, buttons = self.driver.message("Information")
        left, top, right, bottom = self.driver.rect(box)
        self.driver.key("Return")
        self.driver.wait_gone(box)
        self.assertEqual(texts, ["Done!"])
        self.assertGreater(right - left, 150, "the box is narrower than its title")
