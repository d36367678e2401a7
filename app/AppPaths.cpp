#include "app/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

#include <filesystem>

namespace velmora {

std::string HelpPagePath(const std::string& appDir) {
    namespace fs = std::filesystem;
    const fs::path dir(appDir);
    const fs::path candidates[] = {dir / "help" / "index.htm", dir / ".." / "share" / "velmora" / "help" / "index.htm"};
    for (const fs::path& p : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return candidates[0].string();
}

std::vector<std::string> ArrangementFolders(const std::string& appDir) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    std::vector<std::string> folders{(std::filesystem::path(appDir) / "arr").string()};
    if (!data.isEmpty()) folders.push_back(QDir(data).filePath(QStringLiteral("velmora/arr")).toStdString());
    return folders;
}

}  // namespace velmora
