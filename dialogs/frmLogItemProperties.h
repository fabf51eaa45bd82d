// The properties of the log items that carry no audio of their own (auto-hooks,
// commands, absolute and reset times, advert breaks, hardware events, split
// cart groups): one modal dialog, one page per kind. Each entry point fills its
// page, waits for OK or Cancel, writes the values back on OK, and returns
// whether OK was pressed. A new dialog object serves one call.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

// What a hardware item does to its line (the action list shows 1, 0, 2, 3).
enum enHardwareLineMode : int32_t { hlmDeActivate = 0, hlmActivate = 1, hlmFlash = 2, hlmPulse = 3 };
// How an auto-hook picks its carts.
enum enAutoHookSelection : int32_t { ahsNext = 1, ahsRandom = 2, ahsNextReversed = 4097 };

namespace LogItemProperties {
// The action text of a hardware mode ("" when none), and the state text the
// raw editor shows ("Unknown" for any other value).
QString HardwareActionText(int32_t Mode);
QString HardwareStateText(int32_t Mode);
QString AutoHookSelectionText(int32_t Selection);
// "hh:mm:ss.hh" read back as seconds; False when a part is missing, not a
// number or out of range (hours 0-23, minutes and seconds 0-59, hundredths
// 0-99); the mask's prompt "_" counts as missing.
bool ParseMaskedTime(const QString& Text, double& Seconds);
} // namespace LogItemProperties

class frmLogItemProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmLogItemProperties(QWidget* parent = nullptr);

    bool ShowAutoHook(int16_t& NumberItems, int32_t& ItemSelection, int16_t& NumberHours,
                      QString& StartHDReference, QString& SeparatorHDReference, QString& EndHDReference,
                      QString& AlternateHDReference, int32_t DialogBackColour);
    bool ShowCommand(QString& CommandName, bool& AsyncMode, int32_t DialogBackColour);
    // ItemType 1 absolute time, 31 reset time; any other type shows nothing and gives False.
    bool ShowTime(const int32_t& ItemType, float& sTime, int32_t DialogBackColour);
    bool ShowAdvertBreak(float& sTime, int32_t DialogBackColour);
    bool ShowHardware(int16_t& HardwareLine, int32_t& HardwareMode, int32_t DialogBackColour);
    bool ShowSplitCartGroup(int32_t& GroupNumber, int32_t DialogBackColour);

    // Message boxes (text, True for the information icon); unset: a message box
    // with the program's title.
    std::function<void(const QString& Text, bool Information)> Message;
    // Runs instead of the modal wait, with the page filled (screens and tests
    // drive the dialog from here); unset: exec().
    std::function<void(frmLogItemProperties&)> RunModal;

    // The cart browser for the Browse buttons: True with the chosen cart,
    // False when cancelled; given the box's cart when it is valid. Unset (or
    // no audio interface): the Browse buttons are hidden.
    static std::function<bool(QString& HDReference)> BrowseCart;
    // Holds the engine window's split-group updates off while the group page can be open.
    static std::function<void(bool Inhibit)> InhibitSplitGroupUpdate;

    bool Cancelled() const { return mCancelled; }
    // The page shown (its tab caption), "" before one is prepared.
    QString PageCaption() const;

    QTabWidget* tbsItem = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    QWidget* fraAutoHook = nullptr;
    QLineEdit* txtAHNumberItems = nullptr;
    QComboBox* comboAHItemSelection = nullptr;
    QLineEdit* txtAHNumberHours = nullptr;
    QLineEdit* txtAHStartHDRef = nullptr;
    QLineEdit* txtAHSeparatorHDRef = nullptr;
    QLineEdit* txtAHEndHDRef = nullptr;
    QLineEdit* txtAHAlternateHDRef = nullptr;
    QPushButton* cmdAHStartHDRef = nullptr;
    QPushButton* cmdAHSeparatorHDRef = nullptr;
    QPushButton* cmdAHEndHDRef = nullptr;
    QPushButton* cmdAHAlternateHDRef = nullptr;

    QWidget* fraCommandProperties = nullptr;
    QComboBox* comboCommands = nullptr;
    QCheckBox* chkCommandASync = nullptr;

    QWidget* fraAbsoluteTime = nullptr;
    QLabel* lblDesc = nullptr;
    QLineEdit* mtxtTime = nullptr;

    QWidget* fraHardware = nullptr;
    QComboBox* comboHWAction = nullptr;
    QLabel* lblHWLineDesc = nullptr;
    QComboBox* comboHardware = nullptr;

    QWidget* fraSplitCartGroup = nullptr;
    QListWidget* listSplitGroups = nullptr;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PreparePage(QWidget* Frame, const QString& Caption, int32_t DialogBackColour);
    bool showAndWait();
    bool checkPage();
    void message(const QString& Text, bool Information);
    void browse(QLineEdit* Box);

    QWidget* mPage = nullptr;
    bool mCancelled = false;
    bool mBrowseShown = false;
};
