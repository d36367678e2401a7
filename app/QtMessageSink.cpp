#include "app/QtMessageSink.h"

#include <QMessageBox>
#include <QString>

namespace velmora {

void QtMessageSink::showError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), QString::fromStdString(text),
                    QMessageBox::Ok, owner_);
    box.exec();
}

void QtMessageSink::showInfo(const std::string& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Velmora"), QString::fromStdString(text),
                    QMessageBox::Ok, owner_);
    box.exec();
}

}  // namespace velmora
