// The baseline of the start-up and memory benchmark: what Qt Widgets alone
// costs for the same two screens, written without any of the client's code.
//   plain_window dialog      a dialog of the connection dialog's size and fields
//   plain_window week N      a main window listing N log lines (title, artist, times)
#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

// Picks one of two windows from the first argument, builds it on the stack and runs the event loop
// until it is closed, returning the loop's exit code. Any other arguments, including week without
// a count, fall through to the usage line and exit code 2.
int main(int argc, char** argv)
{
    // Built before the mode is tested because QApplication takes the options it knows, such as
    // -platform, out of argc and argv, leaving the mode in argv[1].
    QApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "dialog") == 0) {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Plain Connection Settings"));
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Server:"), new QLineEdit(QStringLiteral("127.0.0.1")));
        form->addRow(QStringLiteral("Username:"), new QLineEdit(QStringLiteral("demo")));
        auto* password = new QLineEdit;
        password->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("Password:"), password);
        auto* buttons = new QHBoxLayout;
        for (const char* caption : {"Connect", "Cancel", "Options >>"})
            buttons->addWidget(new QPushButton(QString::fromLatin1(caption)));
        // Installing this layout on the dialog makes the dialog parent of the fields and buttons
        // added through the nested layouts, so they are freed with it.
        auto* layout = new QVBoxLayout(&dialog);
        layout->addLayout(form);
        layout->addLayout(buttons);
        dialog.resize(480, 260);
        dialog.show();
        return app.exec();
    }
    if (argc >= 3 && std::strcmp(argv[1], "week") == 0) {
        // atoi gives 0 for text that is not a number, which shows the headers over an empty list.
        const int lines = std::atoi(argv[2]);
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Plain Log Week"));
        auto* list = new QTreeWidget;
        list->setHeaderLabels({QStringLiteral("Start"), QStringLiteral("Title"), QStringLiteral("Artist"),
                               QStringLiteral("Length")});
        QList<QTreeWidgetItem*> items;
        items.reserve(lines);
        for (int i = 0; i < lines; ++i) {
            // Start times step by 267 s and wrap after 24 hours: row 14 is at 3738 s, shown as
            // 01:02:18.
            const int s = i * 267;
            items.push_back(new QTreeWidgetItem(
                {QStringLiteral("%1:%2:%3").arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
                     .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(s % 60, 2, 10, QLatin1Char('0')),
                 QStringLiteral("Song title %1").arg(i), QStringLiteral("Artist %1").arg(i % 97),
                 QStringLiteral("0:%1").arg(180 + i % 60)}));
        }
        // The items have no parent until this single call hands them all to the tree, which then
        // owns them.
        list->addTopLevelItems(items);
        window.setCentralWidget(list);
        window.resize(1200, 760);
        window.show();
        return app.exec();
    }
    std::fprintf(stderr, "usage: plain_window dialog | week N\n");
    return 2;
}
