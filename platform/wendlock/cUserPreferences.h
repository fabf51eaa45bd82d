// The named per-user values, with typed reads of the ones the program knows.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <functional>

class cUserPreferences {
public:
    // The stored value of Name (without regard to case) in Value, else Default;
    // True when one is stored.
    bool GetPreference(const QString& Name, const QString& Default, QString& Value) const;
    QString GetPreference(const QString& Name, const QString& Default = QString()) const;
    // Stores Value; a value equal to Default removes the entry. Says which
    // preference changed through the owner's notice.
    void SavePreference(const QString& Name, const QString& Value, const QString& Default = QString());

    bool DisplayDateOnClock() const { return flag(QStringLiteral("DisplayDateOnClock"), false); }
    bool LogDisplayEditedLengths() const { return flag(QStringLiteral("LogDisplayEditedLengths"), false); }
    bool LogDisplayHDRefs() const { return flag(QStringLiteral("LogDisplayHDRefs"), false); }
    bool LogDisplayPictures() const { return flag(QStringLiteral("LogDisplayPictures"), false); }
    bool LogHighlightItemDoubleHeight() const
    {
        return flag(QStringLiteral("LogHighlightItemDoubleHeight"), true);
    }
    bool LogUseCustomFonts() const { return flag(QStringLiteral("LogUseCustomFonts"), false); }
    int32_t LogInactivityTimeout() const
    {
        return number(QStringLiteral("LogInactivityTimeout"), 60);
    }                                                                                  // seconds
    int32_t LogInfoPanel() const { return number(QStringLiteral("LogInfoPanel"), 2); } // 2 shows the panel
    int32_t LogItemSegueDisplay() const { return number(QStringLiteral("LogItemSegueDisplay"), 0); }
    // Font descriptions as QFont writes them; empty for the station's fonts.
    QString LogItemFont() const { return GetPreference(QStringLiteral("LogItemFont")); }
    QString LogHighlightItemFont() const { return GetPreference(QStringLiteral("LogHighlightItemFont")); }

    // The text form carried in the user's vcard.
    QString SaveToText() const;
    // Replaces every preference; False when nothing changed.
    bool LoadFromText(const QString& Text);

    bool operator==(const cUserPreferences& other) const { return mValues == other.mValues; }

    // Set by the owning user, so that a saved preference raises its notice.
    std::function<void(const QString& name)> Changed;

private:
    bool flag(const QString& name, bool def) const;
    int32_t number(const QString& name, int32_t def) const;
    qsizetype find(const QString& name) const;

    QList<QPair<QString, QString>> mValues; // name as first saved, value
};
