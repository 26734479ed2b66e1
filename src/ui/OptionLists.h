#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

// The option lists of the option dialog (ListGroupBox): per key, line 0 the dialog caption and
// the following lines the choices in display order. Read at start from the program's resource
// into this mutable copy; some lists are changed while the program runs.
class TListGroupBox {
public:
    // The lists of the program's resource.
    static TListGroupBox fromResource();
    // The text form: "[key]" lines open a list; its next lines are the caption and the choices;
    // blank lines are ignored. Lines before the first key are an error (reported in error).
    static TListGroupBox parse(const QByteArray& utf8, QString* error = nullptr);

    bool contains(const QString& key) const { return m_lists.count(key) != 0; }
    QStringList keys() const;
    // Every line of a list (empty for an unknown key).
    QStringList lines(const QString& key) const;
    QString caption(const QString& key) const { return lines(key).value(0); }
    // The choices as stored (line 1 onward), empty lines included.
    QStringList choices(const QString& key) const { return lines(key).mid(1); }

    // Lines written in the program (translated when shown); lines appended by appendChoices are
    // data (layout names of a boleto engine) and are shown as they are.
    int programLines(const QString& key) const;

    void setLines(const QString& key, const QStringList& lines);
    // Line `line` of a list (0 is the caption); lines are added up to it when missing. False for
    // an unknown key.
    bool setLine(const QString& key, int line, const QString& text);
    // Appends choices (as the billing engine does with its layout names); false for an unknown key.
    bool appendChoices(const QString& key, const QStringList& choices);
    // Keeps line 0 only.
    bool resetToCaption(const QString& key);

private:
    std::map<QString, QStringList> m_lists;
    std::map<QString, int> m_programLines;
};
