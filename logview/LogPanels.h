// The outside controls the log window holds beside its list: the cart browser
// and the local segue editor. The window reaches them only through these
// interfaces, so the real controls drop in without changing it.
#pragma once

#include <memory>

class QWidget;
class IPlaySysAudio;
class IPlaySysLog;
class cLogItems;
class cUser;

class ILogCartBrowser {
public:
    virtual ~ILogCartBrowser() = default;
    virtual QWidget* BrowserWidget() = 0;
    virtual void SetPlaySysAudio(std::shared_ptr<IPlaySysAudio> Value) = 0;
    virtual void SetCurrentUser(std::shared_ptr<cUser> Value) = 0;
};

class ILogSegueEditor {
public:
    virtual ~ILogSegueEditor() = default;
    virtual QWidget* EditorWidget() = 0;
    virtual bool HasItems() const = 0;
    virtual void SpaceKeyAction() {}
    // The log reference at a segue position (1 out, 2 in, -1 the voice link); 0 for none.
    virtual double ItemReference(int Index) const = 0;
    virtual void Clear() = 0;
    virtual void SetPlaySysLog(std::shared_ptr<IPlaySysLog> Value) = 0;
    virtual void LoadLogItem(double Reference, bool KeepItems, bool CanEdit,
                             const std::shared_ptr<cLogItems>& Items) = 0;
};

// Until the segue editor lands: an empty editor that holds no items.
std::unique_ptr<ILogSegueEditor> NewIdleSegueEditor(QWidget* Parent);
