#include "FilePlace.h"

#include "FullPath.h"
#include "Destination.h"
#include "StreamErrors.h"

#include <sys/stat.h>

TFilePlace::TFilePlace(const std::string& path, THeldFolders& held)
{
    try {
        // Where a save would land, links followed as the save follows them.
        const TDestination place = ResolveDestination(path, held);
        struct stat folder {};
        if (::fstat(place.Folder(), &folder) == 0)
            folder_ = Identity{folder.st_dev, folder.st_ino};
        name_ = place.name;
        if (place.existing)
            file_ = Identity{place.info.st_dev, place.info.st_ino};
    } catch (const EStreamError&) {
        // A folder that is missing or may not be reached fails its own save or load; only the text is left.
        missingFolder_ = FullPath(path);
    }
}
