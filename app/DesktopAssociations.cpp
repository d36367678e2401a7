#include "app/DesktopAssociations.h"

namespace velmora {

static_assert(kFileTypeCount == kAssocFileTypes, "the dialog lists every file type");

FileTypeChecks DesktopAssociations::ReadAssociations() {
    const AssocState state = velmora::ReadAssociations(place_);
    FileTypeChecks checks;
    for (size_t i = 0; i < state.size(); ++i) checks.checked[i] = state[i];
    return checks;
}

void DesktopAssociations::ApplyAssociations(const FileTypeChecks& checks,
                                            std::array<std::string, kPrevFileTypes + 1>& prevFileTypes) {
    AssocState selected{};
    PrevFileTypes previous;
    for (size_t i = 0; i < selected.size(); ++i) {
        selected[i] = checks.checked[i];
        previous[i] = QString::fromStdString(prevFileTypes[i + 1]);
    }
    // The types now name our entry: it names this copy, even where an
    // installed entry would otherwise serve.
    if (velmora::ApplyAssociations(place_, selected, previous) && !executable_.isEmpty())
        WriteDesktopEntry(place_, executable_);
    for (size_t i = 0; i < selected.size(); ++i) prevFileTypes[i + 1] = previous[i].toStdString();
}

}  // namespace velmora
