/*
 * Tells whether Qt will find a display by actually connecting: to the Wayland socket, then to the
 * X server, limited to whichever QT_QPA_PLATFORM names, if it names either.
 */
#include "Display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool XServerReachable()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so its error flag decides and the
    // disconnect is needed either way.
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

// As the Wayland client library finds it: a bare name is in the runtime folder.
bool WaylandReachable()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (name == nullptr || *name == '\0')
        return false;
    std::string path = name;
    // A name starting with a slash is a full path; a relative one needs XDG_RUNTIME_DIR.
    if (name[0] != '/') {
        if (runtime == nullptr)
            return false;
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path and its terminating null must fit in sun_path; a longer one counts as unreachable.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool reachable = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socket);
    return reachable;
}

}

bool DisplayReachable()
{
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    const std::string_view platform = variable == nullptr ? "" : variable;
    // An unset or empty variable lets Qt pick either display, so both are tried.
    const bool anyDisplay = platform.empty();
    // Any other platform Qt is asked for is Qt's to find or to report.
    if (!anyDisplay && platform.find("xcb") == std::string_view::npos && platform.find("wayland") == std::string_view::npos)
        return true;
    if ((anyDisplay || platform.find("wayland") != std::string_view::npos) && WaylandReachable())
        return true;
    return (anyDisplay || platform.find("xcb") != std::string_view::npos) && XServerReachable();
}
