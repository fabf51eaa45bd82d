// The profile manager tool's one form: never shown, it opens the profile
// management dialog when loaded and unloads itself when the dialog closes.
#pragma once

#include <QWidget>

class frmProfileManager : public QWidget {
    Q_OBJECT
public:
    explicit frmProfileManager(QWidget* parent = nullptr);

    // The start-up steps: create cProfiles, manage the profiles, release the
    // object and unload the form.
    void Form_Load();
};

// The program: makes the application when there is none, loads the form and
// returns the exit status once the dialog has closed.
int RunProfileManager(int argc, char** argv);
