#include "dialogs/frmSearchForItems.h"

#include "general/LocalisationFN.h"
#include "general/cTextBoxInput.h"
#include "general/kzGeneral.h"
#include "platform/os/VbUnits.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace {

QRect px(int x, int y, int w, int h)
{
    return QRect(kzos::twipsToPixels(x), kzos::twipsToPixels(y), kzos::twipsToPixels(w),
                 kzos::twipsToPixels(h));
}

} // namespace

frmSearchForItems::frmSearchForItems(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSearchForItems"));
    setWindowTitle(QStringLiteral("Search for Items"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(px(0, 0, 4650, 2565).size() - QSize(0, kzos::twipsToPixels(400)));

    tbsItems = new QTabWidget(this);
    tbsItems->setObjectName(QStringLiteral("tbsItems"));
    tbsItems->setGeometry(px(120, 120, 4425, 1815));
    auto* page = new QWidget;
    tbsItems->addTab(page, QStringLiteral("Search For:"));
    optAllItems = new QRadioButton(QStringLiteral("Show all items"), page);
    optAllItems->setObjectName(QStringLiteral("optAllItems"));
    optAllItems->setGeometry(px(240, 60, 3000, 300));
    fraSomeItems = new QFrame(page);
    fraSomeItems->setObjectName(QStringLiteral("fraSomeItems"));
    fraSomeItems->setFrameShape(QFrame::Box);
    fraSomeItems->setGeometry(px(120, 540, 4155, 915));
    optSomeItems = new QRadioButton(QStringLiteral("Search for items with:"), page);
    optSomeItems->setObjectName(QStringLiteral("optSomeItems"));
    optSomeItems->setGeometry(px(240, 400, 3000, 300));
    optSomeItems->raise();
    txtSearch = new QLineEdit(fraSomeItems);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setGeometry(px(240, 360, 3675, 315));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(2070, 1980, 1095, 375));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(px(3300, 1980, 1095, 375));

    connect(optAllItems, &QRadioButton::clicked, this, &frmSearchForItems::optionUpdate);
    connect(optSomeItems, &QRadioButton::clicked, this, &frmSearchForItems::optionUpdate);
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { cmdOK->setEnabled(true); });
    connect(cmdOK, &QPushButton::clicked, this, &frmSearchForItems::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSearchForItems::cmdCancel_Click);
    LocalisationFN::SetControlsToSysCharSet(this);
}

bool frmSearchForItems::GetSearchString(const QString& InitialText, bool ShowAll, QString& ReturnText)
{
    ReturnText.clear();
    mCancelled = false;
    txtSearch->setText(InitialText);
    (ShowAll ? optAllItems : optSomeItems)->setChecked(true);
    optionUpdate();
    cmdOK->setEnabled(true);
    exec();
    if (mCancelled) {
        ReturnText.clear();
        return false;
    }
    if (optSomeItems->isChecked())
        ReturnText = txtSearch->text();
    return true;
}

void frmSearchForItems::optionUpdate()
{
    const bool some = optSomeItems->isChecked();
    cTextBoxInput::EnableTextBox(txtSearch, some);
    fraSomeItems->setEnabled(some);
    cmdOK->setEnabled(true);
}

void frmSearchForItems::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (optSomeItems->isChecked()) {
        txtSearch->setFocus();
        cTextBoxInput::SelectText(txtSearch);
    } else {
        optAllItems->setFocus();
    }
}

void frmSearchForItems::cmdOK_Click()
{
    if (optSomeItems->isChecked() && txtSearch->text().trimmed().isEmpty()) {
        kzGeneral::ShowMessage(QStringLiteral("You must either enter some text to search for or select '") +
                                   optAllItems->text() + QStringLiteral("'"),
                               kzGeneral::MessageIcon::Warning);
        return;
    }
    mCancelled = false;
    hide();
    done(Accepted);
}

void frmSearchForItems::cmdCancel_Click()
{
    mCancelled = true;
    done(Rejected);
}

void frmSearchForItems::reject()
{
    // Esc.
    cmdCancel_Click();
}

void frmSearchForItems::closeEvent(QCloseEvent* event)
{
    mCancelled = true;
    event->ignore();
    done(Rejected);
}
