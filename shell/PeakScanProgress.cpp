#include "shell/PeakScanProgress.h"

#include "general/FormFrame.h"
#include "platform/sorrel/peak/cPeakFile.h"
#include "shell/frmProgress.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScreen>

#include <memory>

namespace PeakScanProgress {

void Attach(cPeakFile& Scanner, QWidget* Over)
{
    // The window of the scan on its way, shared by the three handlers.
    auto window = std::make_shared<QPointer<frmProgress>>();
    QPointer<QWidget> over(Over);
    QObject::connect(&Scanner, &cPeakFile::ScanAudioStart, &Scanner, [window, over, scanner = &Scanner] {
        if (*window)
            (*window)->deleteLater();
        auto* w = new frmProgress(over ? over->window() : nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        *window = w;
        w->SetCurrentTaskCaption(QStringLiteral("Scanning ") + scanner->FileName());
        w->SetProgress(0);
        // Across, centred over the window it scans for; down, centred on the
        // screen as the progress window puts itself.
        if (const QScreen* screen = w->screen(); over && screen) {
            const QRect across = over->window()->frameGeometry();
            const QRect shown = screen->availableGeometry();
            FormFrame::CentreOver(*w, QRect(across.x(), shown.y(), across.width(), shown.height()));
        }
        w->show();
        w->repaint();
    });
    QObject::connect(&Scanner, &cPeakFile::ScanAudioProgress, &Scanner, [window](int32_t percent) {
        if (!*window)
            return;
        (*window)->SetProgress(static_cast<int16_t>(percent));
        // The window repaints while the scan holds the thread.
        QCoreApplication::processEvents();
    });
    QObject::connect(&Scanner, &cPeakFile::ScanAudioEnd, &Scanner, [window] {
        if (*window)
            (*window)->close();
        *window = nullptr;
    });
}

} // namespace PeakScanProgress
