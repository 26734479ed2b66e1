#pragma once

#include <QDialog>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

// The camera capture of a record's picture. A CameraSource lists the video devices, shows one,
// freezes its picture and gives its frame; the program's comes from Qt Multimedia through the
// camera module (CameraDevices.h), tests install a source that yields a test pattern.
namespace qv::utilities {

class CameraSource : public QObject {
    Q_OBJECT
public:
    virtual QStringList devices() const = 0;  // friendly names, in the system's order
    virtual bool select(int index) = 0;       // the device the next show runs
    virtual bool start() = 0;                 // runs the device; false when it does not run
    virtual void pause() = 0;                 // freezes the picture
    virtual void stop() = 0;
    virtual QImage frame() const = 0;  // the picture shown now (frozen after pause)

Q_SIGNALS:
    void frameChanged(const QImage& frame);
};

// The source the camera window uses: the camera module's beside the program (no device when it
// is missing) unless a test sets a maker (empty restores).
std::unique_ptr<CameraSource> newCameraSource();
// The camera module's source, the module loaded from folder; nullptr when it cannot be.
std::unique_ptr<CameraSource> moduleCameraSource(const QString& folder);
void setCameraSourceMaker(std::function<std::unique_ptr<CameraSource>()> maker);

// A source of named devices that yields a test pattern (640 x 480) while running.
class TestPatternSource : public CameraSource {
public:
    explicit TestPatternSource(QStringList names) : m_names(std::move(names)) {}
    QStringList devices() const override { return m_names; }
    bool select(int index) override;
    bool start() override;
    void pause() override { m_running = false; }
    void stop() override { m_running = false; }
    QImage frame() const override { return m_frame; }
    int selected() const { return m_selected; }

private:
    QStringList m_names;
    int m_selected = -1;
    bool m_running = false;
    QImage m_frame;
};

// The camera window ("Captura de Imagem").
class TFormCapturaCAM : public QDialog {
    Q_OBJECT
public:
    explicit TFormCapturaCAM(CameraSource& source, QWidget* parent = nullptr);
    void SelecionaCamera();     // the selected device, only "&Exibir" enabled
    void CAMExibirExecute();    // show
    void CAMCongelarExecute();  // freeze
    void CAMCapturarExecute();  // capture 100 x 100 and close
    QImage ImagemBmp;           // the captured picture; null until captured

private:
    CameraSource& m_source;
    QComboBox* m_dispositivos;
    QLabel* m_video;
    QPushButton *m_exibir, *m_congelar, *m_capturar;
};

// CapturaCamera: the camera window; true with the captured picture in `imagem`. No device: the
// notice, and no window.
bool CapturaCamera(QImage& imagem);
// The source stretched whole over width x height, 16 bits a pixel.
QImage RedimensionaBitmap(const QImage& source, int width, int height);
// The picture fitted into the box keeping its proportions (each side rounded); a smaller one is
// enlarged the same way.
QImage ScaledResizeTImage(const QImage& image, int maxWidth, int maxHeight);

}  // namespace qv::utilities
