#pragma once
// Where the program finds the files that come with it or that the user
// adds beside it: the help page and the arrangement folders. UI thread.

#include <string>
#include <vector>

namespace velmora {

// The help page: help/index.htm in the program's folder (the build tree),
// else share/velmora/help/index.htm beside the installed program's bin
// folder. The first of them when neither exists.
std::string HelpPagePath(const std::string& appDir);

// The arrangement folders in the order they are read: arr/ in the program's
// folder, then $XDG_DATA_HOME/velmora/arr (~/.local/share without it).
std::vector<std::string> ArrangementFolders(const std::string& appDir);

}  // namespace velmora
