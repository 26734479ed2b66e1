#pragma once

#include <QString>
#include <QVariant>
#include <vector>

#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Part.h"

// One key of the settings store: where it lives, how it is read and what an absent value means.
struct TSettingKey {
    enum Kind { Text, Integer, Boolean, Colour };
    QString section;  // "Config", "ImagesSystem", "ShapeColors"; "*" for every report document
    QString key;
    Kind kind = Text;
    QVariant def;     // what an absent value reads as (QString, int or bool)
    QString meaning;  // what the value means, and what an empty text stands for
};

// Members of the operations form: the settings store and its keys.
class CompSettings : public qv::Part<CompSettings> {
public:
    CompSettings();
    virtual ~CompSettings();

    // The settings store of the program (sections and keys with text values).
    qv::settings::RegIniCtrl RegIniCtrl;

    // Every key the program reads, with its section, type, default and meaning.
    static const std::vector<TSettingKey>& SettingsKeys();
    // The entry of a key; a section that is not Config, ImagesSystem or ShapeColors is a report
    // document's section (key CFPath). Null for a key the program does not know.
    static const TSettingKey* FindSettingKey(const QString& section, const QString& key);

    // The one accessor: the value of a known key as its type (QString, int or bool), its
    // default when absent (or, for a number or flag, not readable). Throws std::invalid_argument
    // for a key that is not in SettingsKeys().
    QVariant ReadSetting(const QString& section, const QString& key) const;
    QString ConfigText(const QString& key) const;
    int ConfigInt(const QString& key) const;
    bool ConfigBool(const QString& key) const;
    // Writes a value as text ("1"/"0" for Config flags, "-1"/"0" for ImagesSystem flags).
    void WriteSetting(const QString& section, const QString& key, const QVariant& value);
};
