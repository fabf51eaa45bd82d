#include "shell/frmPrintPreview.h"

#include "general/RtfWriter.h"
#include "general/cCommonDialogs.h"
#include "general/kzGeneral.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cRtfText.h"
#include "platform/os/Cp1252.h"
#include "platform/os/VbUnits.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>

namespace {
int px(int twips)
{
    return kzos::twipsToPixels(twips);
}

// A file that is not rich text: UTF-8 when it is valid, else Windows-1252.
QString plainText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? kzos::fromCp1252(bytes) : text;
}
} // namespace

std::function<bool(QPrinter&, bool, bool&)> frmPrintPreview::PrintDialog =
    [](QPrinter& printer, bool hasSelection, bool& selectionOnly) {
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(QStringLiteral("Print Document"));
        QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
        if (hasSelection)
            options |= QAbstractPrintDialog::PrintSelection;
        dialog.setOptions(options);
        if (hasSelection)
            dialog.setPrintRange(QAbstractPrintDialog::Selection);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        selectionOnly = dialog.printRange() == QAbstractPrintDialog::Selection;
        return true;
    };

std::function<QString(const QString&)> frmPrintPreview::SaveDialog = [](const QString& proposed) {
    return cCommonDialogs::ShowSaveDialog(
        nullptr, QString(), QString(),
        QStringLiteral("Rich Text Files (*.rtf)|*.rtf|Text files (*.txt)|*.txt|All Files|*.*"),
        cCommonDialogs::kHideReadOnly, proposed, QString(), QStringLiteral("Select File to Save to"));
};

std::function<std::unique_ptr<QPrinter>()> frmPrintPreview::MakePrinter = [] {
    return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
};

frmPrintPreview::frmPrintPreview(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(px(9315), px(5505));

    toolButtons = new QToolBar(this);
    toolButtons->setObjectName(QStringLiteral("toolButtons"));
    toolButtons->setGeometry(0, 0, px(8200), px(360));
    toolButtons->setIconSize(QSize(px(240), px(240)));
    toolButtons->addSeparator();
    cmdSave = toolButtons->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QString());
    cmdSave->setObjectName(QStringLiteral("save"));
    cmdSave->setToolTip(QStringLiteral("Save this information"));
    toolButtons->addSeparator();
    cmdRefresh = toolButtons->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QString());
    cmdRefresh->setObjectName(QStringLiteral("refresh"));
    cmdRefresh->setToolTip(QStringLiteral("Refresh this Information"));
    toolButtons->addSeparator();
    cmdPrint = toolButtons->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QString());
    cmdPrint->setObjectName(QStringLiteral("print"));
    cmdPrint->setToolTip(QStringLiteral("Print this Information"));
    for (QAction* a : {cmdSave, cmdRefresh, cmdPrint})
        connect(a, &QAction::triggered, this, [this, a] { toolButtons_ButtonClick(a->objectName()); });

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(8280), px(60), px(975), px(315));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    rtfFile = new QTextEdit(this);
    rtfFile->setObjectName(QStringLiteral("rtfFile"));
    rtfFile->setGeometry(px(60), px(420), px(9195), px(5040));
    rtfFile->setAcceptRichText(false);
    rtfFile->setLineWrapMode(QTextEdit::WidgetWidth);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 3);
    }
    cmdPrint->setEnabled(!QPrinterInfo::availablePrinters().isEmpty());
}

void frmPrintPreview::setCaption(const QString& Caption, const QString& Fallback)
{
    setWindowTitle(Caption.isEmpty() ? Fallback : Caption);
}

void frmPrintPreview::showWith(int Modal, bool Floating)
{
    if (Floating)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (Modal == 1) {
        exec();
    } else {
        show();
    }
}

void frmPrintPreview::clearView()
{
    rtfFile->clear();
}

void frmPrintPreview::DisplayText(const QString& Information, const QString& Caption, int Modal,
                                  bool Floating)
{
    setCaption(Caption, QStringLiteral("Print Preview"));
    clearView();
    rtfFile->setPlainText(Information);
    rtfFile->moveCursor(QTextCursor::Start);
    showWith(Modal, Floating);
}

void frmPrintPreview::DisplayFile(const QString& Filename, const QString& Caption, int Modal, bool Floating)
{
    int64_t size = 0;
    if (cFileFunctions::GetFileSize(Filename, size) < 0)
        return;
    mFile = Filename;
    setCaption(Caption, QStringLiteral("Print Preview - ") + Filename);
    Reload();
    showWith(Modal, Floating);
}

QString frmPrintPreview::ReadRtf(const QByteArray& Rtf, bool* ok)
{
    return cRtfText::ToPlainText(Rtf, ok);
}

void frmPrintPreview::Reload()
{
    clearView();
    int64_t size = 0;
    if (!mFile.isEmpty() && cFileFunctions::GetFileSize(mFile, size) > 0) {
        QFile f(mFile);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            bool ok = false;
            QString text = ReadRtf(bytes, &ok);
            if (!ok)
                text = plainText(bytes);
            // The reader ends paragraphs with CR LF; the view wants plain line feeds.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            rtfFile->setPlainText(text);
        }
    }
    rtfFile->moveCursor(QTextCursor::Start);
}

void frmPrintPreview::toolButtons_ButtonClick(const QString& Key)
{
    const QString key = Key.toLower();
    if (key == QStringLiteral("refresh"))
        Reload();
    else if (key == QStringLiteral("print"))
        Print();
    else if (key == QStringLiteral("save"))
        Save();
}

void frmPrintPreview::Print()
{
    std::unique_ptr<QPrinter> printer = MakePrinter ? MakePrinter() : nullptr;
    if (!printer)
        return;
    const bool hasSelection = rtfFile->textCursor().hasSelection();
    bool selectionOnly = false;
    if (!PrintDialog || !PrintDialog(*printer, hasSelection, selectionOnly))
        return;
    if (!selectionOnly) {
        QTextCursor c = rtfFile->textCursor();
        c.movePosition(QTextCursor::Start);
        rtfFile->setTextCursor(c);
    }
    const QString text = selectionOnly && hasSelection ? rtfFile->textCursor().selection().toPlainText()
                                                       : rtfFile->toPlainText();
    QTextDocument doc;
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::Courier);
    courier.setPointSize(10);
    doc.setDefaultFont(courier);
    doc.setPlainText(text);
    // A document with a page size prints as it is, without added page numbers.
    doc.setPageSize(printer->pageLayout().paintRectPixels(printer->resolution()).size());
    QPainter probe;
    if (!probe.begin(printer.get())) {
        kzGeneral::ShowErrorMessage(QStringLiteral("while printing."),
                                    QStringLiteral("the printer could not be opened"));
        return;
    }
    probe.end();
    doc.print(printer.get());
    if (printer->printerState() == QPrinter::Error)
        kzGeneral::ShowErrorMessage(QStringLiteral("while printing."),
                                    QStringLiteral("the printer reported an error"));
}

void frmPrintPreview::Save()
{
    if (!SaveDialog)
        return;
    const QString name = SaveDialog(mFile.isEmpty() ? QString() : QFileInfo(mFile).fileName());
    if (name.isEmpty())
        return;
    const bool rtf = QFileInfo(name).suffix().toLower() == QStringLiteral("rtf");
    const QString text = rtfFile->toPlainText();
    QFile f(name);
    const QByteArray bytes = rtf ? RtfWriter::FromPlainText(text) : text.toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        kzGeneral::ShowErrorMessage(QStringLiteral("saving the file to ") + name, f.errorString());
}

void frmPrintPreview::done(int r)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    mFile.clear();
    clearView();
    QDialog::done(r);
}

void frmPrintPreview::closeEvent(QCloseEvent* event)
{
    mFile.clear();
    clearView();
    QDialog::closeEvent(event);
}
