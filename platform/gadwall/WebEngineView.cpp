// The page engine of the web window, built as a module of its own: Qt
// WebEngine's view and page, with the settings that keep a local page to
// itself. uWebBrowser loads it on first use.
#include "platform/gadwall/uWebBrowserEngine.h"

#include <QPrinter>
#include <QUuid>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

bool isWeb(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Asks the owner before each navigation and catches the page's edit notices
// (console lines carrying this page's token).
class Page : public QWebEnginePage {
public:
    Page(const uWebBrowserEngine::Hooks& hooks, QObject* parent) : QWebEnginePage(parent), mHooks(hooks)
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
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (mHooks.AcceptNavigation &&
            !mHooks.AcceptNavigation(url, isMainFrame, type == NavigationTypeFormSubmitted))
            return false;
        // Web pages keep their scripts; local pages (the station's notes) need
        // none, so theirs never run.
        if (isMainFrame)
            settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, isWeb(url));
        return true;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override
    {
        if (message == mToken && mHooks.Edited)
            mHooks.Edited();
    }

private:
    uWebBrowserEngine::Hooks mHooks;
    QString mToken;
};

class Engine : public uWebBrowserEngine {
public:
    Engine(QWidget* parent, Hooks hooks) : mView(new QWebEngineView(parent))
    {
        mView->setObjectName(QStringLiteral("wbView"));
        mPage = new Page(hooks, mView);
        mView->setPage(mPage);
        QObject::connect(mView, &QWebEngineView::loadFinished, mView, [hooks](bool) {
            if (hooks.LoadFinished)
                hooks.LoadFinished();
        });
        QObject::connect(mView, &QWebEngineView::printFinished, mView, [hooks](bool ok) {
            if (hooks.PrintFinished)
                hooks.PrintFinished(ok);
        });
    }
    ~Engine() override = default; // the view goes with its parent

    QWidget* Widget() const override { return mView; }
    void Load(const QUrl& url, const QByteArray& postData, const Headers& headers) override
    {
        if (!isWeb(url)) {
            mView->load(url);
            return;
        }
        QWebEngineHttpRequest request(url);
        if (!postData.isEmpty()) {
            request.setMethod(QWebEngineHttpRequest::Post);
            request.setPostData(postData);
            for (const auto& [name, value] : headers)
                request.setHeader(name, value);
        }
        mView->load(request);
    }
    void Stop() override { mView->stop(); }
    void Print(QPrinter* printer) override { mView->print(printer); }
    void RunScript(const QString& script, std::function<void(const QVariant&)> done) override
    {
        mPage->runJavaScript(script, QWebEngineScript::ApplicationWorld, [done](const QVariant& v) {
            if (done)
                done(v);
        });
    }
    QUrl Url() const override { return mPage->url(); }

private:
    QWebEngineView* mView;
    Page* mPage;
};

} // namespace

extern "C" Q_DECL_EXPORT uWebBrowserEngine* kzCreateWebBrowserEngine(QWidget* Parent,
                                                                     uWebBrowserEngine::Hooks Hooks)
{
    return new Engine(Parent, std::move(Hooks));
}
