// The database chooser: a small modal list.
#include "platform/sorrel/cListChooser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

QString cListChooser::ChooseItem(int32_t, const QString& Title, const QString& Prompt, int32_t,
                                 const cDatabaseList& List, int32_t Default, QWidget* Owner)
{
    if (List.Count() == 0)
        return QString();
    QDialog dialog(Owner);
    dialog.setObjectName(QStringLiteral("cListChooser"));
    dialog.setWindowTitle(Title.isEmpty() ? QStringLiteral("Choose Station Database") : Title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(Prompt.isEmpty() ? QStringLiteral("Choose the database to open:") : Prompt));
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("lstItems"));
    for (int32_t i = 1; i <= List.Count(); ++i) {
        const auto info = List.Item(i);
        auto* row = new QListWidgetItem(info ? info->Name : QString(), list);
        if (info)
            row->setToolTip(info->Description);
    }
    list->setCurrentRow(Default >= 1 && Default <= List.Count() ? Default - 1 : 0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return QString();
    return list->currentItem()->text();
}
