// The profile manager tool: the profile management dialog as a program.
#include "tools/profiles/frmProfileManager.h"

#include "controls/profiles/ProfileIcons.h"
#include "controls/profiles/cProfiles.h"
#include "platform/os/VbUnits.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <memory>
#include <optional>

frmProfileManager::frmProfileManager(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Kestrane Profile Manager"));
    setWindowIcon(QIcon(ProfileIcons::LocationPicture(QStringLiteral("server"))));
    setFixedSize(kzos::twipsToPixels(4560), kzos::twipsToPixels(3030));
}

void frmProfileManager::Form_Load()
{
    auto profiles = std::make_unique<cProfiles>();
    profiles->ManageProfiles();
    profiles.reset();
    close();
}

int RunProfileManager(int argc, char** argv)
{
    std::optional<QApplication> own;
    if (!QApplication::instance())
        own.emplace(argc, argv);
    QApplication::setWindowIcon(QIcon(ProfileIcons::LocationPicture(QStringLiteral("server"))));
    try {
        frmProfileManager form;
        form.Form_Load();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromLocal8Bit(e.what()));
        return 1;
    }
    return 0;
}
