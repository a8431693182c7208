#pragma once

#include <string>

// The file that path names once every symbolic link in its last place is
// followed; it need not exist. Links are followed as the kernel's
// protected_symlinks rule would have it, so that in a sticky world-writable
// folder a link planted by another user cannot aim a save at someone else's
// file. Throws EFCreateError naming path for a loop or a refused link.
std::string FollowLinks(const std::string& path);

// The folder part of a path with its last slash, or nothing for a bare name.
std::string FolderPrefix(const std::string& path);
