#pragma once

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QObject>
#include <QTest>

namespace qvtest {

// `button` pressed by its accelerator (Alt+`key`) with the focus in `from`, as the clerk would;
// returns once the button has clicked (it clicks after its pressed look has been shown).
inline void clickByAccelerator(QWidget* from, QAbstractButton* button, Qt::Key key) {
    bool clicked = false;
    const auto c =
        QObject::connect(button, &QAbstractButton::clicked, button, [&clicked] { clicked = true; });
    QTest::keyClick(from, key, Qt::AltModifier);
    EXPECT_TRUE(button->isDown() || clicked) << "the accelerator took";
    while (!clicked && button->isDown())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(c);
    EXPECT_TRUE(clicked);
}

}  // namespace qvtest
