#include "utilities/Camera.h"

#include <QCamera>
#include <QComboBox>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QVideoFrame>
#include <QVideoSink>
#include <cmath>

#include "platform/dialogs/DialogHost.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::utilities {
namespace {

// The devices of Qt Multimedia; frames come through a video sink.
class QtCameraSource : public CameraSource {
public:
    QtCameraSource() : m_inputs(QMediaDevices::videoInputs()) {
        m_session.setVideoSink(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
            if (m_frozen) return;
            m_frame = f.toImage();
            Q_EMIT frameChanged(m_frame);
        });
    }
    QStringList devices() const override {
        QStringList names;
        for (const QCameraDevice& d : m_inputs) names << d.description();
        return names;
    }
    bool select(int index) override {
        stop();
        if (index < 0 || index >= m_inputs.size()) return false;
        m_camera = std::make_unique<QCamera>(m_inputs[index]);
        m_session.setCamera(m_camera.get());
        return true;
    }
    bool start() override {
        if (!m_camera) return false;
        m_frozen = false;
        m_camera->start();
        return m_camera->error() == QCamera::NoError;
    }
    void pause() override { m_frozen = true; }
    void stop() override {
        if (m_camera) m_camera->stop();
    }
    QImage frame() const override { return m_frame; }

private:
    QList<QCameraDevice> m_inputs;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    std::unique_ptr<QCamera> m_camera;
    QImage m_frame;
    bool m_frozen = false;
};

std::function<std::unique_ptr<CameraSource>()>& maker() {
    static std::function<std::unique_ptr<CameraSource>()> m;
    return m;
}

QPushButton* botao(QWidget* pai, const char* nome, const char* texto, const char* dica, int left) {
    auto* b = new QPushButton(lang(texto), pai);
    b->setObjectName(QLatin1String(nome));
    b->setToolTip(lang(dica));
    b->setGeometry(left, 27, 96, 25);
    return b;
}

}  // namespace

std::unique_ptr<CameraSource> newCameraSource() {
    if (maker()) return maker()();
    return std::make_unique<QtCameraSource>();
}

void setCameraSourceMaker(std::function<std::unique_ptr<CameraSource>()> m) {
    maker() = std::move(m);
}

bool TestPatternSource::select(int index) {
    m_running = false;
    m_selected = index;
    return index >= 0 && index < m_names.size();
}

bool TestPatternSource::start() {
    if (m_selected < 0) return false;
    m_running = true;
    m_frame = QImage(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            m_frame.setPixel(x, y, qRgb(x * 255 / 639, y * 255 / 479, 128));
    Q_EMIT frameChanged(m_frame);
    return true;
}

TFormCapturaCAM::TFormCapturaCAM(CameraSource& source, QWidget* parent)
    : QDialog(parent), m_source(source) {
    setObjectName(QStringLiteral("FormCapturaCAM"));
    setWindowTitle(lang("Captura de Imagem"));
    QFont fonte = font();
    fonte.setPointSize(10);
    setFont(fonte);
    setFixedSize(488, 455);
    auto* painel = new QWidget(this);
    painel->setObjectName(QStringLiteral("PainelTopo"));
    painel->setGeometry(0, 0, 488, 54);
    auto* rotulo = new QLabel(lang("Dispositivos:"), painel);
    rotulo->setObjectName(QStringLiteral("LabelDispositivos"));
    rotulo->move(2, 4);
    rotulo->adjustSize();
    m_dispositivos = new QComboBox(painel);
    m_dispositivos->setObjectName(QStringLiteral("ComboDisp"));
    m_dispositivos->setToolTip(lang("Clique aqui para selecionar o dispositivo"));
    m_dispositivos->setCursor(Qt::PointingHandCursor);
    m_dispositivos->setGeometry(rotulo->geometry().right() + 6, 1,
                                486 - rotulo->geometry().right() - 6, 23);
    m_dispositivos->addItems(source.devices());
    m_exibir = botao(painel, "CAMExibir", "&Exibir", "Exibe as imagens da câmera", 2);
    m_congelar = botao(painel, "CAMCongelar", "Con&gelar", "Congela a imagem da câmera", 99);
    m_capturar = botao(painel, "CAMCapturar", "Ca&pturar", "Captura a imagem da câmera", 196);
    auto* cancelar =
        botao(painel, "BtnCancelar", "&Cancelar", "Cancela o procedimento e fecha a janela", 390);
    m_video = new QLabel(this);
    m_video->setObjectName(QStringLiteral("VideoWindow"));
    m_video->setGeometry(0, 55, 487, 400);
    m_video->setStyleSheet(QStringLiteral("background: black"));
    m_video->setAlignment(Qt::AlignCenter);
    connect(&source, &CameraSource::frameChanged, m_video, [this](const QImage& f) {
        m_video->setPixmap(QPixmap::fromImage(
            f.scaled(m_video->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
    });
    connect(m_dispositivos, &QComboBox::currentIndexChanged, this, [this] { SelecionaCamera(); });
    connect(m_exibir, &QPushButton::clicked, this, [this] { CAMExibirExecute(); });
    connect(m_congelar, &QPushButton::clicked, this, [this] { CAMCongelarExecute(); });
    connect(m_capturar, &QPushButton::clicked, this, [this] { CAMCapturarExecute(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    SelecionaCamera();
}

void TFormCapturaCAM::SelecionaCamera() {
    m_exibir->setEnabled(true);
    m_congelar->setEnabled(false);
    m_capturar->setEnabled(false);
    m_source.select(m_dispositivos->currentIndex());
}

void TFormCapturaCAM::CAMExibirExecute() {
    if (!m_source.start()) return;
    m_congelar->setEnabled(true);
    m_exibir->setEnabled(false);
    m_capturar->setEnabled(false);
}

void TFormCapturaCAM::CAMCongelarExecute() {
    m_source.pause();
    m_exibir->setEnabled(true);
    m_capturar->setEnabled(true);
    m_congelar->setEnabled(false);
}

void TFormCapturaCAM::CAMCapturarExecute() {
    const QImage f = m_source.frame();
    if (f.isNull()) return;
    ImagemBmp = RedimensionaBitmap(f, 100, 100);
    accept();
}

bool CapturaCamera(QImage& imagem) {
    std::unique_ptr<CameraSource> source = newCameraSource();
    if (source->devices().isEmpty()) {
        MessageDlgTraduz(lang("Nenhuma câmera foi detectada, verifique se está conectada e "
                              "configurada."),
                         mtInformation, mbOKOnly);
        return false;
    }
    TFormCapturaCAM janela(*source);
    qv::dlg::host().exec(janela);
    source->stop();
    if (janela.ImagemBmp.isNull()) return false;
    imagem = janela.ImagemBmp;
    return true;
}

QImage RedimensionaBitmap(const QImage& source, int width, int height) {
    return source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB16);
}

QImage ScaledResizeTImage(const QImage& image, int maxWidth, int maxHeight) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return image;
    const double ratio =
        std::min(double(maxWidth) / image.width(), double(maxHeight) / image.height());
    const int w = static_cast<int>(std::lround(image.width() * ratio));
    const int h = static_cast<int>(std::lround(image.height() * ratio));
    return image.scaled(std::max(w, 1), std::max(h, 1), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

}  // namespace qv::utilities
