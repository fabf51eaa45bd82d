#include "shell/frmLogDisplay.h"

#include "controls/render/uStatus.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/wendlock/cUser.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/uAudioBrowser.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmLogDisplay::frmLogDisplay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLogDisplay"));
    setWindowTitle(QStringLiteral("Log"));
    setAutoFillBackground(true);

    pnlStatus = new uStatus(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    lblActivity = new QLabel(this);
    lblActivity->setObjectName(QStringLiteral("lblActivity"));
    picSearching = new QLabel(QStringLiteral("Searching..."), this);
    picSearching->setObjectName(QStringLiteral("picSearching"));
    picSearching->hide();
    cmdCancelOp = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancelOp->setObjectName(QStringLiteral("cmdCancelOp"));
    cmdCancelOp->hide();
    connect(cmdCancelOp, &QPushButton::clicked, this, [this] { CancelOperation = true; });

    picNoDatabase = new QWidget(this);
    picNoDatabase->setObjectName(QStringLiteral("picNoDatabase"));
    auto* noDb = new QVBoxLayout(picNoDatabase);
    auto* noDbText = new QLabel(QStringLiteral("No Station Database is open."), picNoDatabase);
    noDbText->setAlignment(Qt::AlignCenter);
    noDb->addStretch();
    noDb->addWidget(noDbText);
    cmdOpenDatabase = new QPushButton(QStringLiteral("Open Database"), picNoDatabase);
    cmdOpenDatabase->setObjectName(QStringLiteral("cmdOpenDatabase"));
    noDb->addWidget(cmdOpenDatabase, 0, Qt::AlignHCenter);
    noDb->addStretch();
    connect(cmdOpenDatabase, &QPushButton::clicked, this, [this] {
        if (OpenStationDatabase)
            OpenStationDatabase();
    });

    lblDatabase = new QLabel(this);
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    lblDatabase->setAlignment(Qt::AlignCenter);
    QFont big = lblDatabase->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblDatabase->setFont(big);
    lblStandby = new QLabel(QStringLiteral("Standby"), this);
    lblStandby->setObjectName(QStringLiteral("lblStandby"));
    lblStandby->setAlignment(Qt::AlignCenter);
    lblDatabase->hide();
    lblStandby->hide();

    ctlBrowser = new uAudioBrowser(this);
    ctlBrowser->setObjectName(QStringLiteral("ctlBrowser"));
    ctlBrowser->hide();

    tmrSearching = new QTimer(this);
    tmrSearching->setSingleShot(true);
    tmrSearching->setInterval(400);
    connect(tmrSearching, &QTimer::timeout, this, [this] { picSearching->show(); });
    tmrDelay = new QTimer(this);
    tmrDelay->setSingleShot(true);
    tmrDelay->setInterval(100);
    connect(tmrDelay, &QTimer::timeout, this, [this] {
        const QList<int32_t> actions = std::exchange(mDelayed, {});
        for (int32_t action : actions)
            ProcessAction(action, -1, 0, false);
    });
    layoutPanels();
}

void frmLogDisplay::LoadSettings(bool UpdateLog)
{
    const bool open = gPlaySysLog != nullptr;
    picNoDatabase->setVisible(!open);
    lblDatabase->setVisible(open);
    lblStandby->setVisible(open);
    if (open && UpdateLog)
        lblDatabase->setText(gPlaySysLog->DatabaseInfo()->Description);
}

void frmLogDisplay::ShowSearching(bool SearchVisible, bool InstantDisplay)
{
    if (!SearchVisible) {
        picSearching->hide();
        tmrSearching->stop();
        lblActivity->clear();
    } else if (InstantDisplay) {
        picSearching->show();
    } else if (!tmrSearching->isActive()) {
        tmrSearching->start();
    }
}

void frmLogDisplay::SetRequestCounts(int32_t Current, int32_t Total)
{
    lblActivity->setText(QStringLiteral("Processing...") + QString::number(Current) + QStringLiteral(" of ") +
                         QString::number(Total));
}

bool frmLogDisplay::CancelOpBtnVisible() const
{
    return cmdCancelOp->isVisibleTo(this);
}

void frmLogDisplay::setCancelOpBtnVisible(bool value)
{
    cmdCancelOp->setVisible(value);
    CancelOperation = false;
    layoutPanels();
}

void frmLogDisplay::setServerAddress(const QString& value)
{
    mServerAddress = value;
}

bool frmLogDisplay::ProcessAction(int32_t Action, int32_t, double, bool WaitForTimer)
{
    if (WaitForTimer) {
        mDelayed.append(Action);
        tmrDelay->start();
        return true;
    }
    if (IsConnected && !IsConnected())
        return false;
    runAction(Action);
    return true;
}

namespace {
// The lines a log list of the window's usual height shows.
constexpr int32_t kVisibleLogLines = 20;
} // namespace

void frmLogDisplay::JumpToNow()
{
    if (!gPlaySysLog)
        return;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    log->UpdateCache(log->GetHourFirstReferenceBySD(cDateTimeFunctions::NowSplitDate()), kVisibleLogLines + 1,
                     false);
}

void frmLogDisplay::runAction(int32_t Action)
{
    // The log requests wait on the event loop, where the window may go.
    const QPointer<frmLogDisplay> self(this);
    ActionsRun.append(Action);
    switch (Action) {
    case 0:
        mUser = RemoteVoiceFN::gCurrentUser;
        if (mUser)
            ctlBrowser->setCurrentUser(mUser);
        LoadSettings(true);
        break;
    case 3:
        LoadSettings(true);
        lblStandby->setText(QStringLiteral("Standby"));
        JumpToNow();
        break;
    case 22:
        JumpToNow();
        break;
    case 8:
        ctlBrowser->setVisible(!ctlBrowser->isVisible());
        layoutPanels();
        break;
    default:
        break;
    }
    if (self)
        emit ActionRun(Action);
}

void frmLogDisplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

void frmLogDisplay::layoutPanels()
{
    const int statusHeight = 24;
    const int w = width();
    const int h = height();
    const int cancelWidth = cmdCancelOp->isVisibleTo(this) ? 80 : 0;
    const int activityWidth = 200;
    pnlStatus->setGeometry(0, h - statusHeight, std::max(0, w - activityWidth - cancelWidth), statusHeight);
    lblActivity->setGeometry(w - activityWidth - cancelWidth, h - statusHeight, activityWidth - 90,
                             statusHeight);
    picSearching->setGeometry(w - 90 - cancelWidth, h - statusHeight, 90, statusHeight);
    cmdCancelOp->setGeometry(w - cancelWidth, h - statusHeight, cancelWidth, statusHeight);
    const int browserWidth = ctlBrowser->isVisibleTo(this) ? w / 3 : 0;
    ctlBrowser->setGeometry(w - browserWidth, 0, browserWidth, h - statusHeight);
    const QRect body(0, 0, w - browserWidth, h - statusHeight);
    picNoDatabase->setGeometry(body);
    lblDatabase->setGeometry(body.x(), body.y() + body.height() / 2 - 60, body.width(), 60);
    lblStandby->setGeometry(body.x(), body.y() + body.height() / 2, body.width(), 40);
}
