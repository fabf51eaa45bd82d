// A small progress window: the current task, a bar and an optional Cancel.
// It floats above the other windows and never takes the focus from them.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

class frmProgress : public QWidget {
    Q_OBJECT
public:
    explicit frmProgress(QWidget* parent = nullptr);

    QLabel* lblCurrentTaskDesc = nullptr;
    QLabel* lblCurrentTask = nullptr;
    QProgressBar* progOverallProcess = nullptr;
    QPushButton* cmdCancel = nullptr;
    // Setting its text to a number moves the bar.
    QLabel* lblHiddenProgress = nullptr;

    // The Cancel button was pressed since it was last shown.
    bool BeenCancelled = false;

    bool ShowCancel() const { return mShowCancel; }
    void setShowCancel(bool value);
    void SetBackColour(int32_t NewColour);
    void SetCurrentTaskCaption(const QString& NewCaption);
    void SetWindowCaption(const QString& NewCaption);
    void SetProgress(int16_t NewValue);
    // Sets lblHiddenProgress's text and the bar from it.
    void setHiddenProgress(const QString& Text);

signals:
    void Cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdCancel_Click();
    bool mShowCancel = false;
};
