#include "features/opciones/dispositivos_screen.h"
#include "features/opciones/tarjeta_dispositivo.h"
#include "features/opciones/dialogo_editar_dispositivo.h"

#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/opciones/piezas_opciones.h"
#include "shared/services/log_service.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_progreso.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

const QColor kAcento(0xE8, 0x53, 0x3A);
const QColor kVerde(0x1A, 0x91, 0x6E);
const QColor kAmbarDispositivos(0xFF, 0xA0, 0x00);

// The confirmation of a deletion; the deletion runs inside it, so a failure is shown
// where it was asked for and the buttons come back.
class DialogoEliminar final : public DialogoRedondeado {
public:
    using Eliminar = std::function<QCoro::Task<void>()>;
    DialogoEliminar(const QString &nombre, Eliminar eliminar, QWidget *parent)
        : DialogoRedondeado(parent, 16), eliminar_(std::move(eliminar)) {
        setObjectName(QStringLiteral("dialogoEliminarEquipo"));
        setFixedWidth(360);
        auto *c = contenido();
        auto *titulo = new QLabel(QStringLiteral("Eliminar equipo"), this);
        titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
        c->addWidget(titulo);
        auto *texto = new QLabel(QStringLiteral("¿Eliminar \"%1\"? El equipo tendrá que "
                                                "registrarse de nuevo.")
                                     .arg(nombre),
                                 this);
        texto->setWordWrap(true);
        c->addWidget(texto);
        error_ = new QLabel(this);
        error_->setObjectName(QStringLiteral("errorDialogo"));
        error_->setWordWrap(true);
        error_->setStyleSheet(QStringLiteral("color: #E24B4A;"));
        error_->hide();
        c->addWidget(error_);
        auto *botones = new QHBoxLayout;
        botones->addStretch(1);
        cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
        cancelar_->setProperty("qxVariante", QStringLiteral("texto"));
        connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
        eliminarBtn_ = new QPushButton(QStringLiteral("Eliminar"), this);
        eliminarBtn_->setObjectName(QStringLiteral("botonConfirmarEliminar"));
        eliminarBtn_->setProperty("qxVariante", QStringLiteral("peligro"));
        connect(eliminarBtn_, &QPushButton::clicked, this, [this] { sinEsperar(ejecutar()); });
        botones->addWidget(cancelar_);
        botones->addWidget(eliminarBtn_);
        c->addLayout(botones);
    }

private:
    QCoro::Task<void> ejecutar() {
        QPointer<DialogoEliminar> yo(this);
        eliminarBtn_->setEnabled(false);
        cancelar_->setEnabled(false);
        error_->hide();
        std::exception_ptr fallo;
        try {
            co_await eliminar_();
        } catch (...) {
            fallo = std::current_exception();
        }
        if (!yo) co_return;
        if (!fallo) {
            accept();
            co_return;
        }
        error_->setText(QStringLiteral("Error al eliminar: ") +
                        QString::fromStdString(textoDeError(fallo)));
        error_->show();
        eliminarBtn_->setEnabled(true);
        cancelar_->setEnabled(true);
    }

    Eliminar eliminar_;
    QLabel *error_;
    QPushButton *cancelar_;
    QPushButton *eliminarBtn_;
};

QIcon iconoPlataforma(const std::string &plataforma, const QColor &color) {
    // A phone, a globe or a laptop, drawn in `color`.
    return iconoDibujado(
        [plataforma](QPainter &p, const QRectF &r, const QColor &c) {
            prepararRejilla(p, r, c, 1.8);
            if (plataforma == "movil") {
                p.drawRoundedRect(
                    QRectF(r.width() * 0.3, r.height() * 0.12, r.width() * 0.4, r.height() * 0.76),
                    3, 3);
                p.drawPoint(QPointF(r.width() * 0.5, r.height() * 0.8));
            } else if (plataforma == "web") {
                const QRectF e(r.width() * 0.15, r.height() * 0.15, r.width() * 0.7,
                               r.height() * 0.7);
                p.drawEllipse(e);
                p.drawEllipse(e.adjusted(e.width() * 0.28, 0, -e.width() * 0.28, 0));
                p.drawLine(QPointF(e.left(), e.center().y()), QPointF(e.right(), e.center().y()));
            } else {
                p.drawRoundedRect(
                    QRectF(r.width() * 0.2, r.height() * 0.22, r.width() * 0.6, r.height() * 0.42),
                    2, 2);
                p.drawLine(QPointF(r.width() * 0.1, r.height() * 0.74),
                           QPointF(r.width() * 0.9, r.height() * 0.74));
            }
        },
        color, 28);
}

}  // namespace

// ------------------------------------------------------------------ edit dialog

// ------------------------------------------------------------------ card

QCoro::Task<void> eliminarDispositivo(ContextoApp *app, std::string id) {
    co_await app->dispositivos.eliminar(std::move(id));
}
}  // namespace

// ------------------------------------------------------------------ screen

DispositivosScreen::DispositivosScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("DispositivosScreen"));
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(0);
    opciones::barraSuperior(caja, app_, QStringLiteral("Dispositivos"),
                            QStringLiteral("Equipos registrados en esta empresa"));
    pila_ = new QStackedWidget(this);
    // 0: loading
    auto *cargando = new QWidget;
    auto *cc = new QVBoxLayout(cargando);
    cc->addWidget(new IndicadorCircular(32, cargando), 0, Qt::AlignCenter);
    pila_->addWidget(cargando);
    // 1: failure
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("errorDispositivos"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    pila_->addWidget(error_);
    // 2: empty
    auto *vacio = new QWidget;
    vacio->setObjectName(QStringLiteral("sinDispositivos"));
    auto *cv = new QVBoxLayout(vacio);
    cv->addStretch(1);
    auto *iv = new QLabel(vacio);
    iv->setPixmap(
        iconoPlataforma("escritorio", QXTheme::actual().colorTexto(EstiloTexto::LabelSmall))
            .pixmap(48, 48));
    cv->addWidget(iv, 0, Qt::AlignCenter);
    auto *tv = new QLabel(QStringLiteral("Sin equipos registrados"), vacio);
    tv->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    cv->addWidget(tv, 0, Qt::AlignCenter);
    auto *sv = new QLabel(
        QStringLiteral("Los equipos se registran al abrir la app\npor primera vez."), vacio);
    sv->setAlignment(Qt::AlignCenter);
    cv->addWidget(sv, 0, Qt::AlignCenter);
    cv->addStretch(1);
    pila_->addWidget(vacio);
    // 3: the list
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    lista_ = new QWidget;
    cajaLista_ = new QVBoxLayout(lista_);
    cajaLista_->setContentsMargins(20, 16, 20, 16);
    cajaLista_->setSpacing(10);
    scroll->setWidget(lista_);
    pila_->addWidget(scroll);
    caja->addWidget(pila_, 1);
    recargar();
}

QString DispositivosScreen::textoError() const { return error_->text(); }

QList<TarjetaDispositivo *> DispositivosScreen::cards() const {
    return lista_->findChildren<TarjetaDispositivo *>(QString(), Qt::FindDirectChildrenOnly);
}

void DispositivosScreen::recargar() { sinEsperar(cargar()); }

QCoro::Task<void> DispositivosScreen::cargar() {
    QPointer<DispositivosScreen> yo(this);
    const int gen = ++generacion_;
    estado_ = Estado::cargando;
    pila_->setCurrentIndex(0);
    const std::string empresa = app_.sesion.empresaId.value();
    std::vector<Dispositivo> lista;
    std::exception_ptr fallo;
    if (!empresa.empty()) {
        try {
            lista = co_await app_.dispositivos.listarPorEmpresa(empresa);
        } catch (...) {
            fallo = std::current_exception();
        }
    }
    if (!yo || gen != generacion_) co_return;
    if (fallo) {
        estado_ = Estado::error;
        error_->setText(QStringLiteral("Error: ") + QString::fromStdString(textoDeError(fallo)));
        pila_->setCurrentIndex(1);
        co_return;
    }
    mostrar(lista);
}

void DispositivosScreen::mostrar(const std::vector<Dispositivo> &lista) {
    for (auto *c : cards()) delete c;
    while (QLayoutItem *i = cajaLista_->takeAt(0)) delete i;
    if (lista.empty()) {
        estado_ = Estado::vacio;
        pila_->setCurrentIndex(2);
        return;
    }
    const auto &actual = app_.sesion.dispositivoActual.value();
    for (const Dispositivo &d : lista) {
        const bool esEste = actual && actual->deviceId == d.deviceId;
        auto *card = new TarjetaDispositivo(app_, d, esEste, lista_);
        connect(card, &TarjetaDispositivo::cambiado, this, &DispositivosScreen::recargar);
        const std::string nombre = d.nombre;
        connect(card, &TarjetaDispositivo::eliminado, this, [this, nombre](bool eraEste) {
            if (eraEste) app_.sesion.dispositivoActual = std::nullopt;
            recargar();
            mostrarConfirmacion(this, QStringLiteral("\"%1\" eliminado").arg(q(nombre)));
        });
        cajaLista_->addWidget(card);
    }
    cajaLista_->addStretch(1);
    estado_ = Estado::lista;
    pila_->setCurrentIndex(3);
}

QString DispositivosScreen::textoUltimoAcceso(const QDateTime &ultimo, const QDateTime &ahora) {
    const qint64 s = ultimo.secsTo(ahora);
    if (s < 5 * 60) return QStringLiteral("Ahora mismo");
    if (s < 3600) return QStringLiteral("Hace %1 min").arg(s / 60);
    if (s < 86400) return QStringLiteral("Hace %1 h").arg(s / 3600);
    const QDateTime local = ultimo.toLocalTime();
    return local.toString(QStringLiteral("dd/MM")) + QStringLiteral(" · ") +
           local.toString(QStringLiteral("HH:mm"));
}

QString DispositivosScreen::etiquetaPlataforma(const std::string &plataforma) {
    if (plataforma == "movil") return QStringLiteral("Móvil");
    if (plataforma == "web") return QStringLiteral("Web");
    return QStringLiteral("Escritorio");
}

}  // namespace qx
