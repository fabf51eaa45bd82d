#include "shell/frmPrintPreview.h"

#include "general/FormFrame.h"
#include "general/RtfWriter.h"
#include "general/cCommonDialogs.h"
#include "general/kzGeneral.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cRtfText.h"
#include "platform/os/Cp1252.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WindowFrame.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>

namespace {
using kzos::px;

// A file that is not rich text: UTF-8 when it is valid, else Windows-1252.
QString plainText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? kzos::fromCp1252(bytes) : text;
}

Qt::Alignment alignmentOf(int Alignment)
{
    switch (Alignment) {
    case raCentre:
        return Qt::AlignHCenter;
    case raRight:
        return Qt::AlignRight;
    case raJustified:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

int alignmentOf(Qt::Alignment Alignment)
{
    if (Alignment & Qt::AlignHCenter)
        return raCentre;
    if (Alignment & Qt::AlignRight)
        return raRight;
    if (Alignment & Qt::AlignJustify)
        return raJustified;
    return raLeft;
}

// Rich text into the view, each run in its own format.
void showParagraphs(QTextEdit* view, const QList<tyRtfParagraph>& paragraphs)
{
    QTextCursor c(view->document());
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        QTextBlockFormat block;
        block.setAlignment(alignmentOf(paragraphs.at(i).Alignment));
        if (i == 0)
            c.setBlockFormat(block);
        else
            c.insertBlock(block, QTextCharFormat());
        for (const tyRtfRun& run : paragraphs.at(i).Runs) {
            QTextCharFormat f;
            f.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(run.Italic);
            f.setFontUnderline(run.Underline);
            f.setFontStrikeOut(run.Strike);
            if (run.PointSize > 0)
                f.setFontPointSize(run.PointSize);
            if (!run.FontName.isEmpty())
                f.setFontFamilies(QStringList{run.FontName});
            if (run.Colour >= 0)
                f.setForeground(QColor::fromRgb(static_cast<QRgb>(run.Colour) | 0xFF000000u));
            c.insertText(run.Text, f);
        }
    }
}

// The view's text back as paragraphs of runs, for saving as rich text: each
// run in the face and size it shows in, the view's own where it has none.
QList<tyRtfParagraph> paragraphsOf(const QTextDocument& doc)
{
    const QFontInfo own(doc.defaultFont());
    QList<tyRtfParagraph> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        tyRtfParagraph p;
        p.Alignment = alignmentOf(b.blockFormat().alignment());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            tyRtfRun run;
            run.Text = fragment.text();
            run.Bold = f.fontWeight() >= QFont::DemiBold;
            run.Italic = f.fontItalic();
            run.Underline = f.fontUnderline();
            run.Strike = f.fontStrikeOut();
            run.PointSize = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : own.pointSizeF();
            const QStringList families = f.fontFamilies().toStringList();
            run.FontName = families.isEmpty() ? own.family() : families.first();
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                run.Colour = static_cast<int32_t>(f.foreground().color().rgb() & 0xFFFFFF);
            p.Runs.append(run);
        }
        out.append(p);
    }
    return out;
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
    // A fixed dialog: the frame has no minimise or maximise button.
    winId();
    kzos::setFrameWithoutMinMax(*windowHandle());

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
        FormFrame::MoveTo(*this, QPoint((area.width() - width()) / 2, (area.height() - height()) / 3));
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

void frmPrintPreview::Reload()
{
    clearView();
    int64_t size = 0;
    if (!mFile.isEmpty() && cFileFunctions::GetFileSize(mFile, size) > 0) {
        QFile f(mFile);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            bool ok = false;
            const QList<tyRtfParagraph> paragraphs = cRtfText::ToParagraphs(bytes, &ok);
            if (ok)
                showParagraphs(rtfFile, paragraphs);
            else
                rtfFile->setPlainText(plainText(bytes));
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
    // The view prints as it shows, its formatting with it.
    QTextDocument doc;
    doc.setDefaultFont(rtfFile->document()->defaultFont());
    QTextCursor(&doc).insertFragment(selectionOnly && hasSelection
                                         ? rtfFile->textCursor().selection()
                                         : QTextDocumentFragment(rtfFile->document()));
    // A document with a page size prints as it is, without added page numbers.
    doc.setPageSize(printer->pageLayout().paintRectPixels(printer->resolution()).size());
    doc.print(printer.get());
    if (printer->printerState() == QPrinter::Error)
        kzGeneral::ShowErrorMessage(QStringLiteral("while printing."),
                                    QStringLiteral("the printer could not be opened or reported an error"));
}

void frmPrintPreview::Save()
{
    if (!SaveDialog)
        return;
    const QString name = SaveDialog(mFile.isEmpty() ? QString() : QFileInfo(mFile).fileName());
    if (name.isEmpty())
        return;
    const bool rtf = QFileInfo(name).suffix().toLower() == QStringLiteral("rtf");
    QFile f(name);
    const QByteArray bytes =
        rtf ? RtfWriter::FromParagraphs(paragraphsOf(*rtfFile->document())) : rtfFile->toPlainText().toUtf8();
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
