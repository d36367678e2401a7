#pragma once
// The settings dialog's file associations on the desktop's own entries
// (FileAssociation.h: the defaults of mimeapps.list in the user's folders).
//
// UI thread only.

#include "app/FileAssociation.h"
#include "app/FileAssociations.h"

namespace velmora {

class DesktopAssociations final : public FileAssociations {
public:
    // `executable`: the program the user's desktop entry names once the
    // user changed an association ("": the entry is left as it is).
    explicit DesktopAssociations(AssociationPlace place, QString executable = {})
        : place_(std::move(place)), executable_(std::move(executable)) {}
    FileTypeChecks ReadAssociations() override;
    void ApplyAssociations(const FileTypeChecks& checks,
                           std::array<std::string, kPrevFileTypes + 1>& prevFileTypes) override;

private:
    AssociationPlace place_;
    QString executable_;
};

}  // namespace velmora
