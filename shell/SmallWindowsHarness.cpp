// Shows one of the program's windows with sample content, so the screenshot
// run and the frame checks can look at each without a station: options,
// progress, splash, about, input, inputlist, preview, social, web (a notes page
// with its picture and style sheet), item (the item information window of
// one cart, 412 or the number given after it, over a stand-in main window),
// save (the update notes' save dialog), the pop-out segue editor's and the
// floating audio browser's frames (segue, its editor empty, popped out of a
// log window with no station; browser, with no station), main (the main
// window before a login), connect and connect-options (the connection dialog
// compact, and open on its Local Resources tab), chooser (the profile
// chooser), date (the date picker as Goto opens it), notes (a script's notes,
// over a stand-in log window), search (the cart browser's search prompt),
// keypad, properties (a hardware event's properties) and rawedit (the raw log
// entry editor, empty).
#include "controls/profiles/ProfileStore.h"
#include "controls/profiles/frmProfiles.h"
#include "dialogs/frmDatePicker.h"
#include "dialogs/frmItemDetails.h"
#include "dialogs/frmJumpToCart.h"
#include "dialogs/frmLogItemDetails.h"
#include "dialogs/frmLogItemNotes.h"
#include "dialogs/frmLogItemProperties.h"
#include "dialogs/frmSearchForItems.h"
#include "general/FormFrame.h"
#include "general/QuickWebLinks.h"
#include "general/modGoodInputBox.h"
#include "logedit/frmSegueEditor.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "net/cKivClientSettings.h"
#include "net/frmConnect.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/cLogItem.h"
#include "shell/DialogWiring.h"
#include "shell/frmAbout.h"
#include "shell/frmAudioBrowser.h"
#include "shell/frmMain.h"
#include "shell/frmOptions.h"
#include "shell/frmPrintPreview.h"
#include "shell/frmProgress.h"
#include "shell/frmQuickWebBrowser.h"
#include "shell/frmSocialMediaMessage.h"
#include "shell/frmSplash.h"
#include "station/OneCartStation.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemotePlaySys.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

// A stand-in for the window a dialog opens over: 1000x700 inside, its frame's
// corner at 40,30, framed before the dialog comes up.
void showStandIn(QWidget& Window, const QString& Title)
{
    Window.setWindowTitle(Title);
    Window.resize(1000, 700);
    FormFrame::MoveTo(Window, QPoint(40, 30));
    Window.show();
    kzos::waitUntil([&Window] { return !Window.windowHandle()->frameMargins().isNull(); }, 5000);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talven v4 Kiv"));
    QApplication::setOrganizationName(QStringLiteral("Kestrane"));
    QApplication::setApplicationVersion(QStringLiteral("4.0.19"));
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("options");
    QTemporaryDir dir;

    if (which == QStringLiteral("options")) {
        auto settings = std::make_shared<cKivClientSettings>();
        settings->VCUseDBLevelTrigger = false;
        settings->VCTriggerLevel = 40;
        frmOptions d;
        d.Settings = settings;
        return d.exec() >= 0 ? 0 : 1;
    }
    if (which == QStringLiteral("progress")) {
        frmProgress p;
        p.SetCurrentTaskCaption(QStringLiteral("Scanning tal00412.wav"));
        p.setShowCancel(true);
        p.SetProgress(62);
        p.show();
        return QApplication::exec();
    }
    if (which == QStringLiteral("splash")) {
        frmSplash& s = frmSplash::Instance();
        s.SetCurrentAction(QStringLiteral("Starting Talven"));
        s.show();
        s.setNumberIcons(3);
        s.SetIconInfo(1, QStringLiteral("localon"), QStringLiteral("Local Settings"));
        s.SetIconInfo(2, QStringLiteral("playout"), QStringLiteral("Audio Systems"));
        s.SetIconInfo(3, QStringLiteral("security"), QStringLiteral("User Security"));
        return QApplication::exec();
    }
    if (which == QStringLiteral("web")) {
        // A script's notes page in the notes folder, with its own picture and
        // style sheet, opened for editing.
        QuickWebLinks::SetNotesFolder(dir.path());
        QImage sun(48, 48, QImage::Format_ARGB32);
        sun.fill(Qt::transparent);
        QPainter paint(&sun);
        paint.setRenderHint(QPainter::Antialiasing);
        paint.setPen(QPen(QColor(230, 150, 0), 3));
        for (int ray = 0; ray < 8; ++ray) {
            paint.drawLine(QPointF(24, 24),
                           QPointF(24 + 22 * std::cos(ray * M_PI / 4), 24 + 22 * std::sin(ray * M_PI / 4)));
        }
        paint.setBrush(QColor(250, 200, 30));
        paint.drawEllipse(QPointF(24, 24), 12, 12);
        paint.end();
        sun.save(dir.filePath(QStringLiteral("sun.png")));
        QFile css(dir.filePath(QStringLiteral("weather.css")));
        if (!css.open(QIODevice::WriteOnly))
            return 1;
        css.write("body { font-family: sans-serif; background: #eef4fb; }"
                  "h2 { color: #1d5fa8; border-bottom: 2px solid #1d5fa8; }"
                  "img { float: right; }");
        css.close();
        const QString page = dir.filePath(QStringLiteral("weather.htm"));
        QFile f(page);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("<html><head><link rel=\"stylesheet\" href=\"weather.css\"></head><body>"
                "<img src=\"sun.png\" alt=\"sun\"><h2>Weather at 8</h2>"
                "<p>Sunny spells this morning, <b>showers</b> later from the west.</p>"
                "<ul><li>High: 14&deg;C</li><li>Wind: SW 20 km/h</li></ul>"
                "<form method=\"post\" action=\"http://127.0.0.1:9/\"><input name=\"town\" value=\"Harbour\">"
                " <button>Update</button></form></body></html>");
        f.close();
        QuickWebLinks::ShowNotesPage = [](const QString& caption, const QString& url) {
            frmQuickWebBrowser::ShowPage(caption, url, nullptr);
        };
        QuickWebLinks::OpenScriptNotes(QStringLiteral("weather"), QStringLiteral("weather.htm"));
        frmQuickWebBrowser::Instance()->setEditable(true);
        const int rc = QApplication::exec();
        QuickWebLinks::SetNotesFolder(QString());
        return rc;
    }
    if (which == QStringLiteral("segue")) {
        // Popped out of the log window, centred over it.
        frmLogDisplay log;
        showStandIn(log, QStringLiteral("Log"));
        frmSegueEditor popout(&log, nullptr);
        popout.Load();
        return QApplication::exec();
    }
    if (which == QStringLiteral("browser")) {
        // The floating audio browser as the program shows it, with no station behind it.
        frmAudioBrowser browser;
        browser.move(80, 80);
        browser.show();
        return QApplication::exec();
    }
    if (which == QStringLiteral("item")) {
        gPlaySysAudio = std::make_shared<OneCartStation>();
        // Opened as the log window opens it, centred over the main window.
        QWidget main;
        showStandIn(main, QStringLiteral("Main"));
        DialogWiring::Wire(&main);
        LogFunctions::OpenItemDetails(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("412"), 0);
        const int rc = QApplication::exec();
        gPlaySysAudio.reset();
        return rc;
    }
    if (which == QStringLiteral("main")) {
        frmMain window;
        window.show();
        return QApplication::exec();
    }
    if (which == QStringLiteral("connect") || which == QStringLiteral("connect-options")) {
        auto settings = std::make_shared<cKivClientSettings>();
        settings->ServerAddress = QStringLiteral("127.0.0.1");
        settings->UserName = QStringLiteral("demo");
        settings->CachePath = dir.path();
        settings->CacheQuotaMB = 500;
        settings->VCUseDBLevelTrigger = false;
        settings->VCUseLevelTrigger = true;
        settings->VCTriggerLevel = 30;
        frmConnect dialog;
        dialog.LoadSettings(settings);
        if (which == QStringLiteral("connect-options")) {
            dialog.OpenForm();
            dialog.tbsOptions->setCurrentIndex(2);
        }
        dialog.show();
        return QApplication::exec();
    }
    if (which == QStringLiteral("chooser")) {
        ProfileStore::WriteDescription(QStringLiteral("Profile1"), QStringLiteral("Standard Profile"));
        ProfileStore::WriteDescription(QStringLiteral("Studio2"), QStringLiteral("Studio 2"));
        frmProfiles chooser;
        chooser.GetProfileName(QStringLiteral("Profile1"));
        return 0;
    }
    if (which == QStringLiteral("date")) {
        const int32_t day = static_cast<int32_t>(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 28)));
        frmDatePicker::SelectDate({day, 9 * 3600}, 3);
        return 0;
    }
    if (which == QStringLiteral("notes")) {
        auto script = std::make_shared<cLogItem>();
        script->ItemType = itScript;
        script->ItemTitle = QStringLiteral("Weather at 8");
        script->StudioNotes =
            QStringLiteral("Weather at 8\nSunny spells this morning, showers later from the west.");
        script->WebNotes = QStringLiteral("Today's weather with the outlook for the weekend.");
        script->DABNotes = QStringLiteral("Weather: sunny, showers later");
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9.75);
        // Centred over the log window, as a script's notes open.
        QWidget log;
        showStandIn(log, QStringLiteral("Log"));
        frmLogItemNotes::DisplayLogItemNotes(script, &font, true, true, &log);
        return 0;
    }
    if (which == QStringLiteral("search")) {
        frmSearchForItems dialog;
        QString text;
        dialog.GetSearchString(QStringLiteral("ivy"), false, text);
        return 0;
    }
    if (which == QStringLiteral("keypad")) {
        frmJumpToCart keypad;
        keypad.exec();
        return 0;
    }
    if (which == QStringLiteral("properties")) {
        frmLogItemProperties dialog;
        int16_t line = 2;
        int32_t mode = hlmActivate;
        dialog.ShowHardware(line, mode, 0x8000000F);
        return 0;
    }
    if (which == QStringLiteral("rawedit")) {
        frmLogItemDetails editor;
        editor.show();
        return QApplication::exec();
    }
    if (which == QStringLiteral("save")) {
        frmPrintPreview::SaveDialog(QStringLiteral("Updates.rtf"));
        return 0;
    }
    if (which == QStringLiteral("about")) {
        frmAbout a;
        return a.exec() >= 0 ? 0 : 1;
    }
    if (which == QStringLiteral("input")) {
        QString result;
        modGoodInputBox::GoodInputBox(QStringLiteral("How many carts do you want to add from cart 1200?"),
                                      QStringLiteral("Add Carts"), QStringLiteral("10"), 2, result);
        return 0;
    }
    if (which == QStringLiteral("inputlist")) {
        int16_t index = 0;
        modGoodInputBox::GoodInputBoxList(
            QStringLiteral("Select file to include"),
            {QStringLiteral("weather.txt"), QStringLiteral("traffic.txt"), QStringLiteral("competition.txt")},
            index, QString(), nullptr, true, 2);
        return 0;
    }
    if (which == QStringLiteral("preview")) {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("Updates.rtf"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red170\\green0\\blue0;}\\f0 "
                    "\\qc{\\b\\fs32 Version 4.0.19}\\par\\pard\\par "
                    "{\\b New:} the options dialog sets your own level trigger.\\par "
                    "{\\b New:} update notes now open here, and can be {\\i printed} or {\\ul saved}.\\par "
                    "{\\cf1\\b Fixed:} Caf\\'e9 Radio: 5\\u8364? {\\strike caffe} typo.\\par}");
        f.close();
        frmPrintPreview p;
        p.DisplayFile(file, QStringLiteral("Talven Kiv Update Information"), 1, false);
        return 0;
    }
    if (which == QStringLiteral("social")) {
        auto playSys = std::make_shared<cRemotePlaySys>();
        QFile f(QDir(dir.path()).filePath(QStringLiteral("weather.txt")));
        if (f.open(QIODevice::WriteOnly))
            f.write("Sunny, 21C");
        f.close();
        playSys->setFileLocation(12, dir.path());
        gPlaySysGeneral = playSys;
        frmSocialMediaMessage d;
        QString reference = QStringLiteral("TwitFace");
        QString message = QStringLiteral("Good morning! The weather: <weather.txt>");
        d.ShowSocial(reference, message);
        gPlaySysGeneral.reset();
        return 0;
    }
    return 2;
}
