/*
 * Tests the camera capture dialog and the image fitting helpers. Devices come from a test pattern
 * source installed through setCameraSourceMaker. use() installs a maker that gives that source the
 * listed names, and TearDown resets it so other tests get the default. Dialog tests script
 * FormCapturaCAM through onExec before calling CapturaCamera.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"
#include "utilities/Camera.h"

using namespace qv::utilities;

namespace {

class Camera : public ::testing::Test {
protected:
    void use(QStringList devices) {
        // The device list is captured by value, and every call builds a new source.
        setCameraSourceMaker([devices] { return std::make_unique<TestPatternSource>(devices); });
    }
    void TearDown() override { setCameraSourceMaker({}); }
    static QPushButton* button(QDialog& d, const char* name) {
        return d.findChild<QPushButton*>(QLatin1String(name));
    }
    // Returns the names of the enabled buttons among the three, in fixed order, so each state
    // compares as one joined string.
    static QStringList enabled(QDialog& d) {
        QStringList on;
        for (const char* n : {"CAMExibir", "CAMCongelar", "CAMCapturar"})
            if (button(d, n)->isEnabled()) on << QLatin1String(n);
        return on;
    }
    TComponentes comp;
};

}  // namespace

// Expected states: only Show at open, only Freeze while showing, only Show after switching device,
// then Show and Capture once frozen. The capture is 100 by 100 in RGB16.
TEST_F(Camera, ShowFreezeCaptureGivesTheSmallPicture) {
    use({QStringLiteral("Camera A"), QStringLiteral("Camera B")});
    QStringList states;
    qvtest::dialogs().onExec(QStringLiteral("FormCapturaCAM"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Captura de Imagem"));
        states << enabled(d).join(QLatin1Char(','));
        button(d, "CAMExibir")->click();
        states << enabled(d).join(QLatin1Char(','));
        // Another device: only Show until it runs again.
        d.findChild<QComboBox*>(QStringLiteral("ComboDisp"))->setCurrentIndex(1);
        states << enabled(d).join(QLatin1Char(','));
        button(d, "CAMExibir")->click();
        button(d, "CAMCongelar")->click();
        states << enabled(d).join(QLatin1Char(','));
        button(d, "CAMCapturar")->click();
        return d.result();
    });
    QImage picture;
    ASSERT_TRUE(CapturaCamera(picture));
    EXPECT_EQ(states,
              (QStringList{QStringLiteral("CAMExibir"), QStringLiteral("CAMCongelar"),
                           QStringLiteral("CAMExibir"), QStringLiteral("CAMExibir,CAMCapturar")}));
    EXPECT_EQ(picture.size(), QSize(100, 100));
    EXPECT_EQ(picture.format(), QImage::Format_RGB16);
}

TEST_F(Camera, CancelOrNoDeviceChangesNothing) {
    use({QStringLiteral("Camera A")});
    qvtest::dialogs().onExec(QStringLiteral("FormCapturaCAM"), [&](QDialog& d) {
        button(d, "CAMExibir")->click();
        button(d, "CAMCongelar")->click();
        button(d, "BtnCancelar")->click();
        return d.result();
    });
    // A red 5×5 picture shows that a cancelled or failed capture leaves it as it was.
    QImage picture(5, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QImage before = picture;
    EXPECT_FALSE(CapturaCamera(picture));
    EXPECT_EQ(picture, before);

    // With no devices, only the message is shown, no window opens, and the picture stays.
    use({});
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(mrOk);
    EXPECT_FALSE(CapturaCamera(picture));
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QStringLiteral(
                  "Nenhuma câmera foi detectada, verifique se está conectada e configurada.")});
    EXPECT_TRUE(qvtest::dialogs().shownOfKind(QStringLiteral("window")).empty());
    EXPECT_EQ(picture, before);
}

TEST(Fit, ScaledResizeKeepsTheProportions) {
    // 640×480 scaled by 100/640 gives 100×75. 50×20 is enlarged by 5 to 100×40. RedimensionaBitmap
    // fills exactly 100×100 in RGB16.
    EXPECT_EQ(ScaledResizeTImage(QImage(640, 480, QImage::Format_RGB32), 100, 100).size(),
              QSize(100, 75));
    EXPECT_EQ(ScaledResizeTImage(QImage(50, 20, QImage::Format_RGB32), 100, 100).size(),
              QSize(100, 40));
    const QImage r = RedimensionaBitmap(QImage(640, 480, QImage::Format_RGB32), 100, 100);
    EXPECT_EQ(r.size(), QSize(100, 100));
    EXPECT_EQ(r.format(), QImage::Format_RGB16);
}

TEST_F(Camera, TheProgramsDevicesComeFromTheModuleBesideIt) {
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    std::unique_ptr<CameraSource> source = moduleCameraSource(bin);
    ASSERT_NE(source, nullptr) << "the camera module is built beside the program";
    // Selecting an index equal to the device count, one past the last, fails. Start fails with
    // none selected, and a folder without the module gives null.
    EXPECT_FALSE(source->select(int(source->devices().size())));
    EXPECT_FALSE(source->start()) << "no device selected";
    EXPECT_EQ(moduleCameraSource(qvtest::tempPath(QStringLiteral("none"))), nullptr);
}
