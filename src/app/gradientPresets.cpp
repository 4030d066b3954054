// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gradientPresets.h"

#include "app/fileAccess.h"
#include "platform/programFolder.h"
#include "platform/textBytes.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TESSARINE_GRADIENT_FOLDER
// Used as the installed folder unless the build defines another.
#define TESSARINE_GRADIENT_FOLDER "/usr/local/share/tessarine/gradients"
#endif

namespace {

const std::string presetSuffix = ".grd";

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isPresetFileName(const std::string& name)
{
    // The name must be longer than the suffix and must not start with a dot. So "dark.grd" is
    // accepted as preset "dark", while ".grd" and hidden files are skipped.
    return name.size() > presetSuffix.size() && name[0] != '.' &&
           name.compare(name.size() - presetSuffix.size(), presetSuffix.size(), presetSuffix) == 0;
}

} // namespace

std::vector<std::string> gradientFolders()
{
    // The folder beside the running program comes first, so its presets take precedence over the
    // installed folder's. When the program folder is unknown, only the installed folder is
    // searched.
    std::vector<std::string> folders;
    const std::string programFolder = runningProgramFolder();
    if (!programFolder.empty())
        folders.push_back(programFolder + "/../share/tessarine/gradients");
    folders.push_back(TESSARINE_GRADIENT_FOLDER);
    return folders;
}

std::vector<gradientPreset> listGradientPresets()
{
    std::map<std::string, std::string> pathByName;
    for (const std::string& folder : gradientFolders()) {
        DIR* listing = opendir(folder.c_str());
        if (listing == nullptr)
            continue;
        while (const dirent* entry = readdir(listing)) {
            const std::string file = entry->d_name;
            const std::string path = folder + "/" + file;
            // stat follows links, so a link to a regular .grd file is listed too.
            if (isPresetFileName(file) && isRegularFile(path))
                pathByName.emplace(file.substr(0, file.size() - presetSuffix.size()), path);
        }
        closedir(listing);
    }
    std::vector<gradientPreset> presets;
    // The map is ordered by name bytes, so presets come out sorted by name, with each name listed
    // once.
    for (const auto& [name, path] : pathByName)
        presets.push_back(gradientPreset{argumentText(name.c_str()), argumentText(path.c_str())});
    return presets;
}

wxString findGradientPreset(const wxString& name)
{
    const std::string bytes = fileNameBytes(name);
    // An empty name, a name with a slash, or one starting with a dot is refused, so the lookup
    // cannot leave the preset folders or reach hidden files.
    if (bytes.empty() || bytes.find('/') != std::string::npos || bytes[0] == '.')
        return wxString();
    // Folders are searched in the same order as listGradientPresets uses, so both return the same
    // path for a name.
    for (const std::string& folder : gradientFolders()) {
        const std::string path = folder + "/" + bytes + presetSuffix;
        if (isRegularFile(path))
            return argumentText(path.c_str());
    }
    return wxString();
}
