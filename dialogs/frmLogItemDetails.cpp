#include "dialogs/frmLogItemDetails.h"

#include "general/FormFrame.h"
#include "general/cTextBoxInput.h"
#include "general/kzGeneral.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

enum class Kind { Text, Number, Notes, Check, ReadOnly };
enum class Companion {
    None,
    Time,
    TimePositive,
    LongDate,
    EndType,
    EndingType,
    HwState,
    HwLine,
    ItemType,
    Fixed
};
// Number boxes take only the keys of a number.
enum class Filter { None, Number };

struct BoxDef {
    const char* name;
    const char* column;
    Kind kind;
    int tab;
    const char* label;
    Companion companion = Companion::None;
    Filter filter = Filter::None;
};

using K = Kind;
using C = Companion;
using F = Filter;

// The window's boxes in their control order.
const BoxDef kBoxes[] = {
    {"txtDate", "EstimatedStartDateTime", K::ReadOnly, 0, "Est Start Date/Time:"},
    {"txtRefStartTime", "ReferenceTime", K::Number, 0, "Ref. Time:", C::Time, F::Number},
    {"txtItemType", "ItemType", K::Number, 0, "Item Type:", C::ItemType, F::Number},
    {"txtStatus", "ItemStatus", K::Number, 0, "Status:", C::None, F::Number},
    {"txtItemTitle", "ItemTitle", K::Text, 0, "Description:"},
    {"txtItemTitleNumber", "ItemTitleNumber", K::Number, 0, "+"},
    {"txtArtistName1", "ArtistName1", K::Text, 0, "Artists:"},
    {"txtArtistNumber1", "ArtistNumber1", K::Number, 0, "+"},
    {"txtArtistName2", "ArtistName2", K::Text, 0, ""},
    {"txtArtistNumber2", "ArtistNumber2", K::Number, 0, "+"},
    {"txtArtistName3", "ArtistName3", K::Text, 0, ""},
    {"txtArtistNumber3", "ArtistNumber3", K::Number, 0, "+"},
    {"txtAlbumTitle", "AlbumTitle", K::Text, 0, "Album Details:"},
    {"txtAlbumNumber", "AlbumNumber", K::Number, 0, "+", C::None, F::Number},
    {"txtEndingType", "EndingType", K::Number, 0, "Ending Type:", C::EndingType, F::Number},
    {"txtItemFlags", "ItemFlags", K::Number, 0, "Flags:", C::None, F::Number},
    {"txtItemNumber", "ItemNumber", K::Number, 0, "Item No:"},
    {"txtInformation0", "Information1", K::Number, 0, "Information Nos.:", C::Time, F::Number},
    {"txtInformation1", "Information2", K::Number, 0, "", C::Time, F::Number},
    {"txtInformation2", "Information3", K::Number, 0, "", C::Time, F::Number},
    {"txtInformation3", "Information4", K::Number, 0, "", C::Time, F::Number},
    {"txtInformation4", "Information5", K::Number, 0, "", C::Time, F::Number},
    {"txtInformation5", "Information6", K::Number, 0, "", C::Time, F::Number},
    {"txtInformationString0", "InformationString1", K::Text, 0, "Information Strings:"},
    {"txtInformationString1", "InformationString2", K::Text, 0, ""},
    {"txtInformationString2", "InformationString3", K::Text, 0, ""},
    {"txtInformationString3", "InformationString4", K::Text, 0, ""},
    {"txtInformationString4", "InformationString5", K::Text, 0, ""},
    {"txtInformationString5", "InformationString6", K::Text, 0, ""},
    {"txtActualEndType", "ActualEndType", K::Number, 0, "Actual Ending Type:", C::EndType, F::Number},
    {"txtScheduledEndType", "ScheduledEndType", K::Number, 0, "Sch. End:", C::EndType, F::Number},
    {"txtHDReference", "HDReference", K::Text, 0, "H.D. Ref:"},
    {"txtEstLength", "EstimatedLength", K::Number, 0, "Estimated Length:", C::Time, F::Number},
    {"txtScheduledLength", "ScheduledLength", K::Number, 0, "Sched. Length:", C::Time, F::Number},
    {"txtPlayingLocation", "PlayingLocation", K::Text, 0, "Playing Location:"},
    {"chkPlayed", "Played", K::Check, 0, "Played"},
    {"txtPlayedDate", "PlayedDate", K::Number, 0, "Played Date:", C::LongDate, F::Number},
    {"txtPlayedTime", "PlayedTime", K::Number, 0, "Played Time:", C::TimePositive, F::Number},
    {"txtPlayedComputer", "PlayedTerminal", K::Number, 0, "Played Computer:", C::Fixed, F::Number},
    {"txtPlayedLength", "PlayedLength", K::Number, 0, "Played Length:", C::TimePositive, F::Number},
    {"txtItemReference", "ItemReference", K::Text, 1, "Item Reference:"},
    {"txtScheduledHour", "ScheduledHour", K::Number, 1, "Sched Hour:"},
    {"txtTalSchedulerReference", "TalSchedulerReference", K::Number, 1, "Tal Scheduler Ref:"},
    {"txtSchedulerReference", "ExtSchedulerReference", K::Text, 1, "Scheduler Ref:"},
    {"txtPreCueOverride", "PreCueOverride", K::Number, 1, "Pre-Cue Override:", C::Time, F::Number},
    {"txtExtroOverride", "ExtroOverride", K::Number, 1, "Extro Override:", C::Time, F::Number},
    {"txtHardwareEndTestNumber0", "HardwareEndTestNumber1", K::Number, 1, "Hardware End Line:", C::HwLine,
     F::Number},
    {"txtHardwareEndTestNumber1", "HardwareEndTestNumber2", K::Number, 1, "", C::HwLine, F::Number},
    {"txtHardwareEndTestState0", "HardwareEndTestState1", K::Number, 1, "Test State:", C::HwState, F::Number},
    {"txtHardwareEndTestState1", "HardwareEndTestState2", K::Number, 1, "", C::HwState, F::Number},
    {"txtAutoFadeStart", "AutoFadeStart", K::Number, 1, "AutoFade Start:", C::TimePositive, F::Number},
    {"txtAutoFadeLength", "AutoFadeLength", K::Number, 1, "Fade Length:", C::TimePositive, F::Number},
    {"txtFadeInStart", "FadeInStart", K::Number, 1, "FadeIn Start:", C::TimePositive, F::Number},
    {"txtFadeInLength", "FadeInLength", K::Number, 1, "FadeIn Length:", C::TimePositive, F::Number},
    {"txtEarlyFadeStart", "EarlyFadeStart", K::Number, 1, "EarlyFade Start:", C::TimePositive, F::Number},
    {"txtEarlyFadeLength", "EarlyFadeLength", K::Number, 1, "Fade Length:", C::TimePositive, F::Number},
    {"rtfNotes", "StudioNotes", K::Notes, 2, "Notes:"},
    {"txtDABText", "DABNotes", K::Text, 2, "DAB Text:"},
    {"txtWebText", "WebNotes", K::Notes, 2, "Web Text:"},
};

QString endTypeName(int64_t v)
{
    switch (v) {
    case etStop:
        return QStringLiteral("Stop");
    case etAuto:
        return QStringLiteral("Auto");
    case etSegue:
        return QStringLiteral("Segue");
    default:
        return {};
    }
}

QString endingTypeName(int64_t v)
{
    switch (v) {
    case endNonSpecific:
        return QStringLiteral("Non-Specific");
    case endEnds:
        return QStringLiteral("Ends");
    case endFades:
        return QStringLiteral("Fades");
    case endSustain:
        return QStringLiteral("Sustain");
    case endSlowFade:
        return QStringLiteral("SlowFade");
    default:
        return QStringLiteral("Unknown");
    }
}

QString lineStateName(int64_t v)
{
    static const char* names[] = {"Clear", "Set", "Flash", "Pulse"};
    return v >= 0 && v <= 3 ? QString::fromLatin1(names[v]) : QStringLiteral("Unknown");
}

// A value as the box shows it: the shortest text that reads back the same.
QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return v.toString();
}

const int kStatusBits[] = {0, 1, 2, 16, 4}; // Empty, Bad, Good, Dropped, Deleted

} // namespace

struct frmLogItemDetails::Box {
    const BoxDef* def = nullptr;
    QLineEdit* edit = nullptr;
    QTextEdit* notes = nullptr;
    QCheckBox* check = nullptr;
    QLineEdit* companion = nullptr;
    QVariant loaded;    // the value read, Null included
    QString loadedText; // what the box showed after the load
};

frmLogItemDetails::frmLogItemDetails(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Log Item Details:"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kzos::twipsToPixels(7365), kzos::twipsToPixels(8055));
    // A fixed dialog: the frame has no minimise or maximise button.
    FormFrame::WithoutMinMax(*this);
    build();
    kzGeneral::WriteDebugLog(QStringLiteral("Log Item Information: Set Window Pos"), -1);
    kzGeneral::WriteDebugLog(QStringLiteral("Log Entry Information Load Complete"));
}

frmLogItemDetails::~frmLogItemDetails()
{
    fLogDisplay = nullptr;
}

void frmLogItemDetails::build()
{
    auto* outer = new QVBoxLayout(this);
    tbsEntry_ = new QTabWidget(this);
    outer->addWidget(tbsEntry_);
    const char* tabs[] = {"General Info", "Timing / HW / Refs", "Notes / Segue Codes"};
    QGridLayout* grids[3];
    for (int t = 0; t < 3; ++t) {
        auto* page = new QWidget;
        grids[t] = new QGridLayout(page);
        grids[t]->setVerticalSpacing(3);
        grids[t]->setColumnStretch(1, 3);
        grids[t]->setColumnStretch(2, 2);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        tbsEntry_->addTab(scroll, QString::fromLatin1(tabs[t]));
    }
    int rows[3] = {0, 0, 0};
    for (const BoxDef& def : kBoxes) {
        auto box = std::make_unique<Box>();
        box->def = &def;
        QGridLayout* grid = grids[def.tab];
        int& row = rows[def.tab];
        QString label = QString::fromLatin1(def.label);
        // "+": a number that stands beside the name before it.
        const bool beside = label == QLatin1String("+");
        if (beside) {
            label.clear();
            --row;
        }
        QWidget* w = nullptr;
        if (def.kind == Kind::Check) {
            box->check = new QCheckBox(label);
            box->check->setEnabled(false); // filled on loading, never written
            w = box->check;
            grid->addWidget(w, row, 1);
        } else {
            if (!label.isEmpty())
                grid->addWidget(new QLabel(label), row, 0);
            if (def.kind == Kind::Notes) {
                box->notes = new QTextEdit;
                box->notes->setMinimumHeight(120);
                box->notes->setAcceptRichText(false);
                w = box->notes;
                connect(box->notes, &QTextEdit::textChanged, this, [this, b = box.get()] { boxChanged(*b); });
            } else {
                box->edit = new QLineEdit;
                box->edit->setReadOnly(def.kind == Kind::ReadOnly);
                w = box->edit;
                connect(box->edit, &QLineEdit::textChanged, this, [this, b = box.get()] { boxChanged(*b); });
                if (def.filter != Filter::None) {
                    box->edit->installEventFilter(this);
                    // Digits, the point and the sign: the boxes hold fractions of seconds and negative
                    // values.
                    cTextBoxInput::FilterKeys(box->edit, 2);
                }
            }
            grid->addWidget(w, row, beside ? 2 : 1);
        }
        w->setObjectName(QString::fromLatin1(def.name));
        if (def.companion != Companion::None) {
            box->companion = new QLineEdit;
            box->companion->setReadOnly(true);
            box->companion->setStyleSheet(QStringLiteral("background: #d8d8d8"));
            grid->addWidget(box->companion, row, 2);
        }
        if (std::strcmp(def.name, "txtStatus") == 0) {
            listStatus = new QListWidget;
            for (const char* name : {"Empty", "Bad", "Good", "Dropped", "Deleted"}) {
                auto* it = new QListWidgetItem(QString::fromLatin1(name), listStatus);
                it->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                it->setCheckState(Qt::Unchecked);
            }
            listStatus->setMaximumHeight(90);
            connect(listStatus, &QListWidget::itemChanged, this, &frmLogItemDetails::listStatus_ItemCheck);
            grid->addWidget(listStatus, row, 2, 1, 1);
        }
        ++row;
        byName_.insert(QString::fromLatin1(def.name), box.get());
        boxes_.push_back(std::move(box));
    }
    for (QGridLayout* g : grids)
        g->setRowStretch(g->rowCount(), 1);

    auto* buttons = new QHBoxLayout;
    cmdPrevEntry = new QPushButton(QStringLiteral("<"));
    cmdSaveEntry = new QPushButton(QStringLiteral("Save"));
    cmdNextEntry = new QPushButton(QStringLiteral(">"));
    cmdPrevEntry->setToolTip(QStringLiteral("Previous entry"));
    cmdSaveEntry->setToolTip(QStringLiteral("Save the entry"));
    cmdNextEntry->setToolTip(QStringLiteral("Next entry"));
    buttons->addWidget(cmdPrevEntry);
    buttons->addWidget(cmdSaveEntry, 1);
    buttons->addWidget(cmdNextEntry);
    outer->addLayout(buttons);
    for (QPushButton* b : {cmdPrevEntry, cmdSaveEntry, cmdNextEntry}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
    }
    connect(cmdPrevEntry, &QPushButton::clicked, this, &frmLogItemDetails::cmdPrevEntry_Click);
    connect(cmdNextEntry, &QPushButton::clicked, this, &frmLogItemDetails::cmdNextEntry_Click);
    connect(cmdSaveEntry, &QPushButton::clicked, this, &frmLogItemDetails::cmdSaveEntry_Click);
}

QWidget* frmLogItemDetails::control(const QString& name) const
{
    const Box* b = byName_.value(name);
    if (!b)
        return nullptr;
    if (b->edit)
        return b->edit;
    if (b->notes)
        return b->notes;
    return b->check;
}

QString frmLogItemDetails::companionText(const QString& name) const
{
    const Box* b = byName_.value(name);
    return b && b->companion ? b->companion->text() : QString();
}

QString frmLogItemDetails::boxText(const Box& box) const
{
    if (box.edit)
        return box.edit->text();
    if (box.notes)
        return box.notes->toPlainText();
    return {};
}

void frmLogItemDetails::setBoxText(Box& box, const QString& text)
{
    if (box.edit)
        box.edit->setText(text);
    else if (box.notes)
        box.notes->setPlainText(text);
}

std::shared_ptr<ADODB::Connection> frmLogItemDetails::connection() const
{
    return gPlaySysLog ? gPlaySysLog->ADOConnection() : nullptr;
}

void frmLogItemDetails::boxChanged(Box& box)
{
    const double v = kzos::Val(boxText(box));
    const auto whole = int64_t(kzos::roundHalfEven(v));
    QString c;
    switch (box.def->companion) {
    case Companion::Time:
        c = cDateTimeFunctions::FormatSeconds(v, 1);
        break;
    case Companion::TimePositive:
        c = v > 0 ? cDateTimeFunctions::FormatSeconds(v, 1) : QString();
        break;
    case Companion::LongDate:
        c = v > 0 ? QLocale::system().toString(QDate(1899, 12, 30).addDays(int64_t(v)), QLocale::LongFormat)
                  : QString();
        break;
    case Companion::EndType:
        c = endTypeName(int64_t(v));
        break;
    case Companion::EndingType:
        c = endingTypeName(int64_t(v));
        break;
    case Companion::HwState:
        c = lineStateName(int64_t(v));
        break;
    case Companion::HwLine:
        c = QString(); // no hardware lines are known to this client
        break;
    case Companion::ItemType: {
        cLogItem item;
        item.ItemType = int32_t(whole);
        c = item.ItemTypeDescription(2);
        break;
    }
    case Companion::Fixed:
        c = QStringLiteral("No ID Chk avail.");
        break;
    case Companion::None:
        break;
    }
    if (box.companion)
        box.companion->setText(c);
    if (std::strcmp(box.def->name, "txtStatus") == 0)
        statusChanged();
    if (!loading_ && box.def->kind != Kind::ReadOnly)
        cmdSaveEntry->setEnabled(true);
}

void frmLogItemDetails::statusChanged()
{
    const auto status =
        int64_t(kzos::roundHalfEven(kzos::Val(byName_.value(QStringLiteral("txtStatus"))->edit->text())));
    listTag_ = QStringLiteral("1");
    for (int i = 0; i < 5; ++i) {
        const bool on = i == 0 ? status == 0 : (status & kStatusBits[i]) != 0;
        listStatus->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    listTag_ = QStringLiteral("0");
}

void frmLogItemDetails::listStatus_ItemCheck(QListWidgetItem* item)
{
    if (kzos::Val(listTag_) != 0)
        return;
    QLineEdit* box = byName_.value(QStringLiteral("txtStatus"))->edit;
    int64_t status = int64_t(kzos::roundHalfEven(kzos::Val(box->text())));
    const int index = listStatus->row(item);
    if (index == 0)
        status = 0;
    else if (item->checkState() == Qt::Checked)
        status |= kStatusBits[index];
    else
        status &= ~int64_t(kStatusBits[index]);
    box->setText(QString::number(status));
    // The box did not change (Empty on 0): the list still shows what it holds.
    statusChanged();
}

void frmLogItemDetails::DisplayEvent(double Reference)
{
    auto conn = connection();
    if (!conn)
        return;
    // Reload only for another entry, and never over edits not yet saved.
    if (loaded_ && Reference == currentReference_)
        return;
    if (cmdSaveEntry->isEnabled())
        return;
    ADODB::Command cmd;
    cmd.ActiveConnection = conn;
    cmd.CommandText = QStringLiteral("SELECT * FROM [Log] WHERE [Reference]=?");
    cmd.Append(
        ADODB::Command::CreateParameter(QString(), ADODB::adDouble, ADODB::adParamInput, 0, Reference));
    auto rs = cmd.Execute();
    if (rs->Eof())
        return;
    currentReference_ = Reference;
    loaded_ = true;
    cmdPrevEntry->setEnabled(true);
    cmdNextEntry->setEnabled(true);
    setWindowTitle(QStringLiteral("Log Item Details: ") +
                   valueText(rs->Fields(QStringLiteral("Reference")).Value));
    loading_ = true;
    const QStringList columns = rs->FieldNames();
    for (auto& box : boxes_) {
        const QString column = QString::fromLatin1(box->def->column);
        bool present = false;
        for (const QString& c : columns)
            present = present || c.compare(column, Qt::CaseInsensitive) == 0;
        if (!present)
            continue;
        const ADODB::Field f = rs->Fields(column);
        box->loaded = f.Value;
        if (box->check) {
            const bool empty = f.isNull() || f.Value.toString().isEmpty() || f.Value.toDouble() == 0;
            box->check->setChecked(!empty);
            continue;
        }
        QString text = valueText(f.Value);
        if (f.IsDate && !f.isNull())
            text = QLocale::system().toString(kzos::oleToDateTime(f.Value.toDouble()), QLocale::ShortFormat);
        setBoxText(*box, text);
        box->loadedText = boxText(*box);
    }
    loading_ = false;
    rs->Close();
    cmdSaveEntry->setEnabled(false);
}

void frmLogItemDetails::cmdSaveEntry_Click()
{
    auto conn = connection();
    if (!conn || !loaded_)
        return;
    ADODB::Command cmd;
    cmd.ActiveConnection = conn;
    cmd.CommandText = QStringLiteral("SELECT * FROM [Log] WHERE [Reference]=?");
    cmd.Append(ADODB::Command::CreateParameter(QString(), ADODB::adDouble, ADODB::adParamInput, 0,
                                               currentReference_));
    ADODB::Recordset rs;
    if (!rs.Open(cmd, ADODB::adOpenDynamic, ADODB::adLockOptimistic, -1) || rs.Eof()) {
        kzGeneral::WriteDebugLog(
            QStringLiteral("Log entry %1 not found for saving").arg(currentReference_, 0, 'g', 17));
        return;
    }
    bool conflict = false;
    int changed = 0;
    for (auto& box : boxes_) {
        if (box->def->kind == Kind::ReadOnly || box->def->kind == Kind::Check)
            continue;
        const QString text = boxText(*box);
        // Only what the presenter changed is written; an untouched Null stays Null.
        if (text == box->loadedText)
            continue;
        const QString column = QString::fromLatin1(box->def->column);
        const ADODB::Field now = rs.Fields(column);
        if (now.Name.isEmpty())
            continue;
        if (valueText(now.Value) != valueText(box->loaded))
            conflict = true;
        const QVariant value =
            box->def->kind == Kind::Notes || now.IsText ? QVariant(text) : QVariant(kzos::Val(text));
        if (!rs.SetField(column, value)) {
            kzGeneral::ShowErrorMessage(QStringLiteral("changing the Log Item's field ") +
                                            QString::fromLatin1(box->def->name),
                                        rs.LastError());
            continue;
        }
        ++changed;
    }
    if (conflict) {
        // Another writer changed the row since it was shown: keep the edits.
        kzGeneral::ShowErrorMessage(
            QStringLiteral("updating the Log Entry"),
            QStringLiteral("The entry was changed by someone else since it was read."));
        return;
    }
    if (changed > 0 && !rs.Update()) {
        kzGeneral::ShowErrorMessage(QStringLiteral("updating the Log Entry"), rs.LastError());
        return;
    }
    rs.Close();
    for (auto& box : boxes_)
        box->loadedText = boxText(*box);
    loaded_ = false; // the next paint reads the stored values back
    cmdSaveEntry->setEnabled(false);
    if (fLogDisplay)
        fLogDisplay->UpdateDisplay(true, true, true);
    DisplayEvent(currentReference_);
}

void frmLogItemDetails::step(int offset)
{
    if (!gPlaySysLog)
        return;
    bool endReached = false;
    const double next = gPlaySysLog->GetItemReferenceByOffset(currentReference_, offset, endReached);
    if (next == 0 || !fLogDisplay)
        return;
    fLogDisplay->setHighlightReference(next);
    fLogDisplay->UpdateDisplay(true, false, true);
}

void frmLogItemDetails::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fLogDisplay)
        DisplayEvent(fLogDisplay->HighlightReference());
}

void frmLogItemDetails::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (fLogDisplay)
        DisplayEvent(fLogDisplay->HighlightReference());
}

void frmLogItemDetails::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmLogItemDetails::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

bool frmLogItemDetails::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
