#include "platform/gadwall/uWebBrowser.h"

#include <QDir>
#include <QEventLoop>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The engine's own library frees some objects through a base without a sized
// delete, which the address checker would stop the process for.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

namespace {

bool runsAsRoot()
{
    return geteuid() == 0;
}

// Chromium refuses to start its sandbox as root; a process running as root
// (the test machines, containers) gets the engine without it, no one else.
void allowRootWithoutSandbox()
{
    static const bool done = [] {
        if (runsAsRoot() && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return true;
    }();
    (void)done;
}

bool isWeb(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

constexpr int kScriptWaitMs = 5000;

} // namespace

// Catches the page's edit notices (console lines carrying this view's token)
// and reports each navigation before it starts.
class uWebBrowser::Page : public QWebEnginePage {
public:
    Page(uWebBrowser* owner, QObject* parent) : QWebEnginePage(parent), mOwner(owner)
    {
        mToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QWebEngineScript watch;
        watch.setName(QStringLiteral("kz-edit-watch"));
        watch.setInjectionPoint(QWebEngineScript::DocumentReady);
        // The program's own world: it runs while the page's scripts are off.
        watch.setWorldId(QWebEngineScript::ApplicationWorld);
        watch.setRunsOnSubFrames(false);
        watch.setSourceCode(
            QStringLiteral("(function(){if(window.__kzEditWatch)return;window.__kzEditWatch=1;"
                           "document.addEventListener('input',function(){console.log('%1');},"
                           "true);})();")
                .arg(mToken));
        scripts().insert(watch);

        // A local page reads no other local file and reaches no web address.
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (url.isLocalFile() && !(isMainFrame && mOwner->isRequested(url))) {
            // A page never takes the view to a local file it was not given: not
            // by a link, a refresh, a form or a frame. A file it may open (a
            // link between notes) is opened as if it had been given, since a
            // local page itself reaches no other file.
            const bool may = mOwner->PageMayOpenFile && mOwner->PageMayOpenFile(url.toLocalFile());
            if (!may)
                emit mOwner->NavigationRefused(url);
            else if (isMainFrame)
                QTimer::singleShot(0, mOwner, [owner = QPointer<uWebBrowser>(mOwner), url] {
                    if (owner)
                        owner->Navigate(url.toString());
                });
            return false;
        }
        if (isMainFrame) {
            // Web pages keep their scripts; local pages (the station's notes)
            // need none, so theirs never run.
            settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, isWeb(url));
            emit mOwner->BeforeNavigate(mOwner, url);
        }
        return true;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override
    {
        if (message == mToken)
            emit mOwner->DocumentChanged();
    }

private:
    uWebBrowser* mOwner;
    QString mToken;
};

std::function<std::unique_ptr<QPrinter>()> uWebBrowser::MakePrinter;

uWebBrowser::uWebBrowser(QWidget* parent) : QWidget(parent)
{
    allowRootWithoutSandbox();
    mView = new QWebEngineView(this);
    mView->setObjectName(QStringLiteral("wbView"));
    mPage = new Page(this, mView);
    mView->setPage(mPage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mView);
    setFocusProxy(mView);

    connect(mView, &QWebEngineView::loadFinished, this, [this](bool) {
        applyEditMode();
        emit DocumentComplete(this, mPage->url());
    });
    connect(mView, &QWebEngineView::printFinished, this, [this](bool ok) {
        mPrinter.reset();
        emit PrintFinished(ok);
    });
}

uWebBrowser::~uWebBrowser() = default;

QString uWebBrowser::SandboxOffReason()
{
    if (runsAsRoot())
        return QStringLiteral("the program runs as root");
    if (!qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX is set");
    if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox")))
        return QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS holds --no-sandbox");
    return QString();
}

void uWebBrowser::Navigate(const QString& URL, int, const QString&, const QByteArray& PostData,
                           const QString& Headers)
{
    const QUrl url = QUrl::fromUserInput(URL);
    mRequested = url;
    if (!isWeb(url)) {
        mView->load(url);
        return;
    }
    QWebEngineHttpRequest request(url);
    if (!PostData.isEmpty()) {
        request.setMethod(QWebEngineHttpRequest::Post);
        request.setPostData(PostData);
        for (const QString& line : Headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const int colon = line.indexOf(QLatin1Char(':'));
            if (colon > 0)
                request.setHeader(line.left(colon).trimmed().toLatin1(),
                                  line.mid(colon + 1).trimmed().toLatin1());
        }
    }
    mView->load(request);
}

bool uWebBrowser::isRequested(const QUrl& url) const
{
    return url.isLocalFile() && mRequested.isLocalFile() &&
           QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(mRequested.toLocalFile());
}

void uWebBrowser::Reset()
{
    mView->stop();
    mEditMode = false;
    mPageLoaded = false;
    mView->setUrl(QUrl(QStringLiteral("about:blank")));
}

void uWebBrowser::PrintDocument(bool Prompt)
{
    if (mPrinter)
        return; // one print at a time: the engine keeps the printer until it ends
    std::unique_ptr<QPrinter> printer = MakePrinter ? MakePrinter() : std::make_unique<QPrinter>();
    if (!printer)
        return;
    if (Prompt) {
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    mPrinter = std::move(printer);
    mView->print(mPrinter.get());
}

QVariant uWebBrowser::runScript(const QString& Script)
{
    // The answer comes back through the event loop; the state outlives a wait
    // that gave up, so a late answer writes nowhere it should not.
    struct State {
        QVariant result;
        bool done = false;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    mPage->runJavaScript(Script, QWebEngineScript::ApplicationWorld, [state](const QVariant& v) {
        state->result = v;
        state->done = true;
        state->loop.quit();
    });
    if (!state->done) {
        QTimer::singleShot(kScriptWaitMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    return state->result;
}

QString uWebBrowser::BodyInnerHtml()
{
    return runScript(QStringLiteral("document.body ? document.body.innerHTML : ''")).toString();
}

QString uWebBrowser::DocumentText()
{
    return runScript(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

void uWebBrowser::setEditMode(bool Value)
{
    mEditMode = Value;
    applyEditMode();
}

void uWebBrowser::applyEditMode()
{
    mPage->runJavaScript(QStringLiteral("document.designMode = '%1';")
                             .arg(mEditMode ? QStringLiteral("on") : QStringLiteral("off")),
                         QWebEngineScript::ApplicationWorld);
}

QUrl uWebBrowser::LocationURL() const
{
    return mPage->url();
}
