// Writes the log window's image lists as PNG files, and its activity
// animation as a GIF, into a share folder: make-log-icons <share folder>.
#include "logview/LogImageLists.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

// Draws the icons of five image lists and saves each as a PNG in a folder named after its list,
// then writes the search animation. The first file that cannot be written ends the run with code
// 1; a missing folder argument gives 2.
int main(int argc, char** argv)
{
    // Takes Qt's own options out of argc and argv, so the count tested next covers only the rest.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-log-icons <share folder>\n");
        return 2;
    }
    const QString share = QString::fromLocal8Bit(argv[1]);
    const std::pair<const char*, QStringList> lists[] = {
        {"imgList32", LogImageLists::Keys32()},
        {"imgList16", LogImageLists::Keys16()},
        {"imgList44", LogImageLists::Keys44()},
        {"imgListSegueArrow", LogImageLists::KeysSegueArrow()},
        {"imgListTabButtons", LogImageLists::KeysTabButtons()},
    };
    for (const auto& [name, keys] : lists) {
        const QString folder = share + QStringLiteral("/logview/") + QString::fromLatin1(name);
        // The result is not tested; if the folder is missing, the save below fails and reports it.
        QDir().mkpath(folder);
        for (const QString& key : keys)
            if (!LogImageLists::DrawIcon(QString::fromLatin1(name), key)
                     .save(folder + QLatin1Char('/') + key + QStringLiteral(".png"))) {
                std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(folder), qPrintable(key));
                return 1;
            }
    }
    // The loop above has already asked for the logview folder to be made.
    QFile gif(share + QStringLiteral("/logview/search.gif"));
    if (!gif.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        gif.write(LogImageLists::SearchAnimation()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(gif.fileName()));
        return 1;
    }
    return 0;
}
