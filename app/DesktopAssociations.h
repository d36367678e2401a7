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
    explicit DesktopAssociations(AssociationPlace place) : place_(std::move(place)) {}
    FileTypeChecks ReadAssociations() override;
    void ApplyAssociations(const FileTypeChecks& checks,
                           std::array<std::string, kPrevFileTypes + 1>& prevFileTypes) override;

private:
    AssociationPlace place_;
};

}  // namespace velmora
