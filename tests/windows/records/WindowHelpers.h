#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "windows/records/RecordSpecs.h"

// What a test does in an open record or lookup window: press a button, type into a field.
namespace wintest {

inline QPushButton* button(QDialog& d, const char* name) {
    return d.findChild<QPushButton*>(QString::fromUtf8(name));
}

inline void type(QDialog& d, const char* field, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(qv::records::editorFor(d, QString::fromUtf8(field)));
    ASSERT_NE(edit, nullptr) << field;
    edit->setText(text);
}

// Types into a field and leaves it, as the clerk's Tab does.
inline void typeAndLeave(QDialog& d, const char* field, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(qv::records::editorFor(d, QString::fromUtf8(field)));
    ASSERT_NE(edit, nullptr) << field;
    edit->setText(text);
    Q_EMIT edit->editingFinished();
}

// What a field's editor shows.
inline QString shown(QDialog& d, const char* field) {
    auto* edit = qobject_cast<QLineEdit*>(qv::records::editorFor(d, QString::fromUtf8(field)));
    return edit ? edit->text() : QString();
}

}  // namespace wintest
