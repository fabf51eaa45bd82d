// Message boxes and widget helpers of the general module.
#include "general/kzGeneralUi.h"

#include "general/kzGeneral.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace kzGeneralUi {

void install()
{
    kzGeneral::SetMessageSink([](const QString& text, kzGeneral::MessageIcon icon) {
        // The box goes with its window, which its loop may see deleted (the program ending).
        const QPointer<QMessageBox> box =
            new QMessageBox(icon == kzGeneral::MessageIcon::Critical      ? QMessageBox::Critical
                            : icon == kzGeneral::MessageIcon::Information ? QMessageBox::Information
                                                                          : QMessageBox::Warning,
                            kzGeneral::ProgramTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
        box->exec();
        delete box.data();
    });
    kzGeneral::SetCursorGuard([]() -> std::function<void()> {
        if (!QApplication::overrideCursor())
            return {};
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        return [] { QApplication::restoreOverrideCursor(); };
    });
}

} // namespace kzGeneralUi

namespace kzGeneral {

bool IsFormLoaded(const QString& Name)
{
    // A form is a window of its own or the content of an MDI child window
    // (the log window lives inside the main window's MDI area).
    const QWidgetList widgets = QApplication::allWidgets();
    for (const QWidget* widget : widgets) {
        if (widget->objectName() != Name)
            continue;
        if (widget->isWindow() || qobject_cast<const QMdiSubWindow*>(widget->parentWidget()))
            return true;
    }
    return false;
}

QString TruncateToWidth(const QWidget* Picture, const QString& Text, int32_t Width)
{
    if (Text.isEmpty())
        return QString();
    if (!Picture)
        return Text;
    const QFontMetrics metrics(Picture->font());
    qsizetype lastBlank = -1;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text.at(i) == QLatin1Char(' '))
            lastBlank = i;
        if (metrics.horizontalAdvance(Text.left(i + 1)) > Width)
            return lastBlank >= 0 ? Text.left(lastBlank) : Text.left(i);
    }
    return Text;
}

} // namespace kzGeneral
