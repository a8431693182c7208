#pragma once

// Whether the platform Qt is going to use can open its windows: an X server or
// a Wayland compositor that accepts a connection, unless QT_QPA_PLATFORM names
// a platform that needs neither (offscreen).
bool DisplayReachable();
