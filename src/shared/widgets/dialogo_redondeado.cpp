#include "shared/widgets/dialogo_redondeado.h"

#include "shared/widgets/qx_theme.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace qx {

namespace {

// Relays the end of a dialog. It is not owned by the dialog, so a waiting coroutine is
// resumed even when the dialog is deleted together with its parent.
class AvisoCierre : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Only the first end counts (a dialog may finish and then be destroyed).
    void avisar(int resultado) {
        if (avisado_) return;
        avisado_ = true;
        Q_EMIT cerrado(resultado);
    }
Q_SIGNALS:
    void cerrado(int resultado);

private:
    bool avisado_ = false;
};

}  // namespace

DialogoRedondeado::DialogoRedondeado(QWidget *parent, qreal radio, bool cerrableFuera)
    : QDialog(parent), radio_(radio), cerrableFuera_(cerrableFuera) {
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    flags |= cerrableFuera ? Qt::Popup : Qt::Dialog;
    setWindowFlags(flags);
    setAttribute(Qt::WA_TranslucentBackground);
    // A themed parent passes its look on to the dialog window.
    setAttribute(Qt::WA_WindowPropagation);
    setProperty("qxRedondeado", true);
    contenido_ = new QVBoxLayout(this);
    contenido_->setContentsMargins(24, 24, 24, 20);
    contenido_->setSpacing(0);
    contenido_->setSizeConstraint(QLayout::SetFixedSize);
}

void DialogoRedondeado::abrir() {
    if (cerrableFuera_) {
        show();  // a popup is already modal to the rest of the program
    } else {
        open();  // window-modal; returns at once
    }
    centrar();
}

void DialogoRedondeado::paintEvent(QPaintEvent *) {
    const QXTheme &tema = QXTheme::de(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(tema.colores().outline, 1));
    p.setBrush(tema.colores().surface);
    p.drawRoundedRect(r, radio_, radio_);
}

void DialogoRedondeado::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The sheet keeps its centre when its content grows or shrinks.
    if (isVisible()) centrar();
}

void DialogoRedondeado::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centrar();
}

void DialogoRedondeado::centrar() {
    QWidget *ventana = parentWidget() ? parentWidget()->window() : nullptr;
    QRect zona;
    if (ventana && ventana->isVisible()) {
        zona = QRect(ventana->mapToGlobal(QPoint(0, 0)), ventana->size());
    } else if (QScreen *pantalla = QGuiApplication::primaryScreen()) {
        zona = pantalla->availableGeometry();
    } else {
        return;
    }
    const QSize tam = sizeHint().expandedTo(size());
    move(zona.center() - QPoint(tam.width() / 2, tam.height() / 2));
}

QCoro::Task<int> esperarCierre(QPointer<QDialog> dialogo) {
    if (!dialogo) co_return QDialog::Rejected;
    auto *aviso = new AvisoCierre;
    QObject::connect(dialogo.data(), &QDialog::finished, aviso, &AvisoCierre::avisar);
    QObject::connect(dialogo.data(), &QObject::destroyed, aviso, [aviso] { aviso->avisar(QDialog::Rejected); });
    const int resultado = co_await qCoro(aviso, &AvisoCierre::cerrado);
    aviso->deleteLater();
    co_return resultado;
}

}  // namespace qx

#include "dialogo_redondeado.moc"
