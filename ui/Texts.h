#pragma once

// What the windows themselves say, the same on every platform.
inline constexpr char EmptyFieldsText[] = "Please select a valid Source and Destination!";
inline constexpr char DoneText[] = "Done!";
inline constexpr char SourceDialogTitle[] = "Select ROM Image";
inline constexpr char DestDialogTitle[] = "Save ROM Image";
