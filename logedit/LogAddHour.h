// Adding a whole hour to the station log from the log window: an empty hour,
// or one filled with a run of consecutive carts the presenter picks.
#pragma once

#include "platform/os/OleDate.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class cHDItems;
class cLogItems;
class frmLogDisplay;

class cLogAddHour {
public:
    explicit cLogAddHour(frmLogDisplay& Window) : mWindow(Window) {}

    // What the window offers the flow (set by the shell; tests answer here).
    // The date and hour picker: the chosen start, day 0 when cancelled.
    std::function<kzos::tySplitDate(const kzos::tySplitDate& Preset, int32_t DisplayFields)> SelectDate;
    // The cart browser for the first cart: False when cancelled.
    std::function<bool(QString& HDReference)> ChooseFirstCart;
    // The count question: False when cancelled, else the answer as typed.
    std::function<bool(const QString& Prompt, const QString& Default, QString& Answer)> AskCount;
    // The progress window while the carts are read (Total 0 hides it).
    std::function<void(int32_t Done, int32_t Total, const QString& Task)> Progress;
    std::function<void(const QString& Text)> Warn;
    // The main window's add-hour menu is up for the end of the log.
    bool AddHourMenuActive = false;

    // clsHDItems null with PromptForCarts: the presenter picks the carts and
    // they come back in clsHDItems; null without: an empty hour.
    void AddHourToLog(std::shared_ptr<cHDItems>& clsHDItems, bool PromptForCarts);
    // The instant hour: not offered by the station log of this client.
    void AddHourToLogQL();

    // The hour a new one follows: the present hour, or from the add-hour menu at
    // the end of the log, the log's last hour when that is later.
    kzos::tySplitDate PrecedingHourStart() const;

    // The carts from FirstCart on, Count of them with audio; stops at an
    // invalid number and when the server's next number is not higher.
    std::shared_ptr<cHDItems> WalkCarts(const QString& FirstCart, int32_t Count);

    // The hour's entries: its start (LiveAssist), an entry per cart the
    // station log makes ("<PAUSE>" stops the entry before it), its end an
    // hour after the start.
    static std::shared_ptr<cLogItems> BuildHour(const kzos::tySplitDate& Start,
                                                const std::shared_ptr<cHDItems>& Carts);

    // The trace lines written.
    QStringList Trace;

private:
    bool chooseStart(kzos::tySplitDate& Start);
    void trace(const QString& Text);
    void warn(const QString& Text);
    frmLogDisplay& mWindow;
};
