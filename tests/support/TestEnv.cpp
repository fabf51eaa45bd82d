#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace kztest {
namespace {
std::unique_ptr<QTemporaryDir>& root()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
std::atomic<int> counter{0};
}  // namespace

void setUpFreshXdg()
{
    QString base = qEnvironmentVariable("KZ_TEST_TMP", QDir::tempPath());
    QDir().mkpath(base);
    root() = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kztest-XXXXXX"));
    const QString r = root()->path();
    const char* vars[][2] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                             {"XDG_STATE_HOME", "state"},   {"XDG_CACHE_HOME", "cache"},
                             {"XDG_RUNTIME_DIR", "runtime"}};
    for (auto& v : vars) {
        const QString p = r + QLatin1Char('/') + QLatin1String(v[1]);
        QDir().mkpath(p);
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(v[0], p.toLocal8Bit());
    }
}

QString tempRoot()
{
    return root() ? root()->path() : QDir::tempPath();
}

QString newTempDir(const QString& hint)
{
    const QString p = tempRoot() + QStringLiteral("/%1-%2").arg(hint).arg(++counter);
    QDir().mkpath(p);
    return p;
}

QString sourceDir() { return QStringLiteral(KZ_SOURCE_DIR); }
QString binaryDir() { return QStringLiteral(KZ_BINARY_DIR); }

}  // namespace kztest
