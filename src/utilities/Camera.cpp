#include "utilities/Camera.h"

#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLibrary>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "platform/dialogs/DialogHost.h"
#include "platform/system/Paths.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/CameraDevices.h"

using qv::ui::lang;

namespace qv::utilities {
namespace {

// The camera module's devices; none when the module is not there.
class ModuleCameraSource : public CameraSource {
public:
    explicit ModuleCameraSource(std::unique_ptr<CameraDevices> devices)
        : m_devices(std::move(devices)) {
        if (m_devices)
            m_devices->frameChanged = [this](const QImage& f) { Q_EMIT frameChanged(f); };
    }
    ~ModuleCameraSource() override {
        if (m_devices) m_devices->frameChanged = nullptr;
    }
    QStringList devices() const override {
        return m_devices ? m_devices->devices() : QStringList();
    }
    bool select(int index) override { return m_devices && m_devices->select(index); }
    bool start() override { return m_devices && m_devices->start(); }
    void pause() override {
        if (m_devices) m_devices->pause();
    }
    void stop() override {
        if (m_devices) m_devices->stop();
    }
    QImage frame() const override { return m_devices ? m_devices->frame() : QImage(); }

private:
    std::unique_ptr<CameraDevices> m_devices;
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

std::unique_ptr<CameraSource> moduleCameraSource(const QString& folder) {
    // Loaded once and kept: the objects it makes live in its code.
    static QHash<QString, CameraModuleEntry> entries;
    auto it = entries.constFind(folder);
    if (it == entries.constEnd()) {
        QLibrary module(QDir(folder).filePath(QLatin1String(kCameraModule)));
        auto entry = reinterpret_cast<CameraModuleEntry>(module.resolve(kCameraModuleEntry));
        if (!entry)
            qWarning("The camera module cannot be loaded: %s", qPrintable(module.errorString()));
        it = entries.insert(folder, entry);
    }
    if (!it.value()) return nullptr;
    return std::make_unique<ModuleCameraSource>(std::unique_ptr<CameraDevices>(it.value()()));
}

std::unique_ptr<CameraSource> newCameraSource() {
    if (maker()) return maker()();
    if (auto source = moduleCameraSource(qv::sys::Paths::exeDir())) return source;
    return std::make_unique<ModuleCameraSource>(nullptr);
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
