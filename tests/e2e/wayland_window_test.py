"""What only Wayland has, beside the scenarios: a file dragged from another
Wayland program, through the compositor's drag and drop."""

from scenarios import Session


class DropFromAnotherProgram(Session):
    def test_dropped_files_are_chosen(self):
        self.write("game.v64", b"\x01\x02")
        self.write("out.bin", b"")
        # On the source field, the window's own drop: the source, and its suggestion.
        self.assertEqual(self.driver.drag_file(self.path("game.v64"), self.source), "copy")
        self.wait_text(self.source, self.shown("game.v64"))
        self.wait_text(self.dest, self.shown("game-OUT.bin"))
        # On the destination field, the destination alone.
        self.assertEqual(self.driver.drag_file(self.path("out.bin"), self.dest), "copy")
        self.wait_text(self.dest, self.shown("out.bin"))
        self.assertEqual(self.driver.text(self.source), self.shown("game.v64"))
        self.assert_only_main()
