#include "features/opciones/dispositivos_screen.h"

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

// The red line of a dialog that says why its action failed; hidden until it does.
QLabel *etiquetaErrorDialogo(QWidget *padre) {
    auto *l = new QLabel(padre);
    l->setObjectName(QStringLiteral("errorDialogo"));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #E24B4A;"));
    l->hide();
    return l;
}

// Whether the session may change this device list; if not, `w` says so.
bool administra(QWidget *w, const ContextoApp &app) {
    if (opciones::sesionAdministrador(app)) return true;
    mostrarError(w, QString::fromUtf8(opciones::kSoloAdministrador));
    return false;
}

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
        error_ = etiquetaErrorDialogo(this);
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

DialogoEditarDispositivo::DialogoEditarDispositivo(const Dispositivo &d, bool esEste,
                                                   Guardar guardar, QWidget *parent)
    : DialogoRedondeado(parent, 16), d_(d), alGuardar_(std::move(guardar)) {
    setObjectName(QStringLiteral("dialogoEditarEquipo"));
    setFixedWidth(340);
    auto *c = contenido();
    auto *titulo = new QLabel(QStringLiteral("Editar equipo"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    c->addWidget(titulo);
    c->addWidget(new QLabel(QStringLiteral("Nombre del equipo"), this));
    nombre_ = new QLineEdit(q(d.nombre), this);
    nombre_->setObjectName(QStringLiteral("campoNombreEquipo"));
    connect(nombre_, &QLineEdit::textChanged, this, [this] { actualizarBoton(); });
    connect(nombre_, &QLineEdit::returnPressed, this, &DialogoEditarDispositivo::guardar);
    c->addWidget(nombre_);
    c->addWidget(new QLabel(QStringLiteral("Modo comandero"), this));
    const bool comandero = d.rol == RolDispositivo::comandero;
    const QString lineaModo = comandero ? QStringLiteral("Volver al modo de gestión normal")
                              : esEste  ? QStringLiteral("Este equipo pasará a modo comandero")
                                        : QStringLiteral("Marcar este equipo como comandero");
    modo_ = new QPushButton((comandero ? QStringLiteral("Desactivar modo comandero")
                                       : QStringLiteral("Activar modo comandero")) +
                                QLatin1Char('\n') + lineaModo,
                            this);
    modo_->setObjectName(QStringLiteral("botonModoComandero"));
    modo_->setProperty("qxVariante", QStringLiteral("tenue"));
    modo_->setStyleSheet(comandero ? QStringLiteral("text-align: left; color: #E8533A;")
                                   : QStringLiteral("text-align: left;"));
    connect(modo_, &QPushButton::clicked, this, [this, comandero] {
        if (guardando_) return;
        accion_ = comandero ? AccionEdicion::desactivarComandero : AccionEdicion::activarComandero;
        accept();
    });
    c->addWidget(modo_);
    error_ = etiquetaErrorDialogo(this);
    c->addWidget(error_);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setProperty("qxVariante", QStringLiteral("texto"));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    guardar_ = new QPushButton(QStringLiteral("Guardar"), this);
    guardar_->setObjectName(QStringLiteral("botonGuardarEquipo"));
    auto *capa = new QHBoxLayout(guardar_);
    capa->setContentsMargins(0, 0, 0, 0);
    girando_ = new IndicadorCircular(16, guardar_);
    girando_->setColor(Qt::white);
    capa->addWidget(girando_, 0, Qt::AlignCenter);
    girando_->hide();
    connect(guardar_, &QPushButton::clicked, this, &DialogoEditarDispositivo::guardar);
    botones->addWidget(cancelar);
    botones->addWidget(guardar_);
    c->addLayout(botones);
    nombre_->setFocus();
    actualizarBoton();
}

QAbstractButton *DialogoEditarDispositivo::botonGuardar() const { return guardar_; }
QAbstractButton *DialogoEditarDispositivo::botonModo() const { return modo_; }

void DialogoEditarDispositivo::actualizarBoton() {
    guardar_->setEnabled(!guardando_ && !nombre_->text().trimmed().isEmpty());
    guardar_->setText(guardando_ ? QString() : QStringLiteral("Guardar"));
    girando_->setVisible(guardando_);
}

void DialogoEditarDispositivo::guardar() {
    if (guardando_ || nombre_->text().trimmed().isEmpty()) return;
    sinEsperar(guardarTarea());
}

QCoro::Task<void> DialogoEditarDispositivo::guardarTarea() {
    QPointer<DialogoEditarDispositivo> yo(this);
    guardando_ = true;
    error_->hide();
    actualizarBoton();
    Dispositivo::Cambios cambios;
    cambios.nombre = nombre_->text().trimmed().toStdString();
    const Dispositivo editado = d_.copyWith(cambios);
    std::exception_ptr fallo;
    try {
        co_await alGuardar_(editado);
    } catch (...) {
        fallo = std::current_exception();
    }
    if (!yo) co_return;
    guardando_ = false;
    if (!fallo) {
        accion_ = AccionEdicion::guardado;
        accept();
        co_return;
    }
    error_->setText(QStringLiteral("Error al guardar: ") +
                    QString::fromStdString(textoDeError(fallo)));
    error_->show();
    actualizarBoton();
}

// ------------------------------------------------------------------ card

DispositivoCard::DispositivoCard(ContextoApp &app, Dispositivo d, bool esEste, QWidget *parent)
    : QFrame(parent), app_(app), d_(std::move(d)), esEste_(esEste) {
    setObjectName(QStringLiteral("tarjetaDispositivo"));
    const bool comandero = d_.rol == RolDispositivo::comandero;
    const QColor colorEste = comandero ? kAcento : kVerde;
    if (esEste_) {
        const QColor tinte = conOpacidad(colorEste, 0.06);
        setStyleSheet(QStringLiteral("QFrame#tarjetaDispositivo { border: 1.5px solid %1; "
                                     "border-radius: 14px; background: rgba(%2,%3,%4,%5); }")
                          .arg(colorEste.name())
                          .arg(tinte.red())
                          .arg(tinte.green())
                          .arg(tinte.blue())
                          .arg(tinte.alphaF()));
    } else {
        setProperty("qxCard", true);
    }
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(14, 12, 10, 12);
    fila->setSpacing(12);
    auto *icono = new QLabel(this);
    icono->setObjectName(QStringLiteral("iconoPlataforma"));
    const QColor colorIcono =
        comandero ? kAcento : QXTheme::actual().colorTexto(EstiloTexto::LabelSmall);
    icono->setPixmap(iconoPlataforma(d_.plataforma, colorIcono).pixmap(28, 28));
    fila->addWidget(icono, 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(4);
    auto *primera = new QHBoxLayout;
    primera->setSpacing(6);
    auto *nombre = new QLabel(q(d_.nombre), this);
    nombre->setObjectName(QStringLiteral("nombreDispositivo"));
    nombre->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    primera->addWidget(nombre);
    if (esEste_) insignias_ << opciones::insignia(QStringLiteral("Este equipo"), colorEste, this);
    if (comandero) insignias_ << opciones::insignia(QStringLiteral("🍴 Comandero"), kAcento, this);
    if (d_.esPrincipal)
        insignias_ << opciones::insignia(QStringLiteral("★ Principal"), kAmbarDispositivos, this);
    for (auto *i : insignias_) primera->addWidget(i);
    primera->addStretch(1);
    textos->addLayout(primera);
    QString segunda = DispositivosScreen::etiquetaPlataforma(d_.plataforma);
    if (d_.ultimoAcceso)
        segunda += QStringLiteral(" · ") +
                   DispositivosScreen::textoUltimoAcceso(*d_.ultimoAcceso, Clock::actual().now());
    secundaria_ = new QLabel(segunda, this);
    secundaria_->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    textos->addWidget(secundaria_);
    fila->addLayout(textos, 1);
    const bool admin = opciones::sesionAdministrador(app_);
    auto *editar = new QToolButton(this);
    editar->setObjectName(QStringLiteral("botonEditarDispositivo"));
    editar->setIcon(qx::icono(Icono::Lapiz, QXTheme::actual().colores().onSurface));
    editar->setAutoRaise(true);
    auto *eliminar = new QToolButton(this);
    eliminar->setObjectName(QStringLiteral("botonEliminarDispositivo"));
    eliminar->setIcon(qx::icono(Icono::Papelera, QXTheme::actual().colores().error));
    eliminar->setAutoRaise(true);
    editar->setToolTip(admin ? QStringLiteral("Editar")
                             : QString::fromUtf8(opciones::kSoloAdministrador));
    eliminar->setToolTip(admin ? QStringLiteral("Eliminar")
                               : QString::fromUtf8(opciones::kSoloAdministrador));
    editar->setEnabled(admin);
    eliminar->setEnabled(admin);
    connect(editar, &QToolButton::clicked, this, &DispositivoCard::editar);
    connect(eliminar, &QToolButton::clicked, this, &DispositivoCard::eliminar);
    fila->addWidget(editar, 0, Qt::AlignVCenter);
    fila->addWidget(eliminar, 0, Qt::AlignVCenter);
    editar_ = editar;
    eliminar_ = eliminar;
}

QStringList DispositivoCard::insignias() const {
    QStringList r;
    for (auto *i : insignias_) r << i->text();
    return r;
}

QString DispositivoCard::lineaSecundaria() const { return secundaria_->text(); }

void DispositivoCard::editar() { sinEsperar(editarTarea()); }
void DispositivoCard::eliminar() { sinEsperar(eliminarTarea()); }

namespace {
// Coroutines of the dialogs' actions: their values live in their own frames.
QCoro::Task<void> guardarDispositivo(ContextoApp *app, bool esEste, Dispositivo editado) {
    co_await app->dispositivos.actualizar(editado);
    if (esEste) app->sesion.dispositivoActual = editado;
}
QCoro::Task<void> eliminarDispositivo(ContextoApp *app, std::string id) {
    co_await app->dispositivos.eliminar(std::move(id));
}
}  // namespace

QCoro::Task<void> DispositivoCard::editarTarea() {
    QPointer<DispositivoCard> yo(this);
    if (!administra(this, app_)) co_return;
    ContextoApp *app = &app_;
    const bool esEste = esEste_;
    DialogoEditarDispositivo::Guardar guardar = [app, esEste](Dispositivo d) {
        return guardarDispositivo(app, esEste, std::move(d));
    };
    auto *dialogo = new DialogoEditarDispositivo(d_, esEste_, std::move(guardar), window());
    QPointer<QDialog> guarda(dialogo);
    dialogo->abrir();
    co_await esperarCierre(guarda);
    AccionEdicion accion = AccionEdicion::ninguna;
    if (guarda) {
        accion = static_cast<DialogoEditarDispositivo *>(guarda.data())->accion();
        guarda->deleteLater();
    }
    if (!yo) co_return;
    if (accion == AccionEdicion::guardado) {
        Q_EMIT cambiado();
        co_return;
    }
    if (accion != AccionEdicion::activarComandero && accion != AccionEdicion::desactivarComandero)
        co_return;
    const RolDispositivo rol = accion == AccionEdicion::activarComandero ? RolDispositivo::comandero
                                                                         : RolDispositivo::gestion;
    std::exception_ptr fallo;
    try {
        co_await app->dispositivos.actualizarRol(d_.id, rol);
    } catch (...) {
        fallo = std::current_exception();
    }
    if (fallo) {
        if (yo)
            mostrarError(this, QStringLiteral("Error al guardar: ") +
                                   QString::fromStdString(textoDeError(fallo)));
        co_return;
    }
    if (esEste) {
        Dispositivo::Cambios c;
        c.rol = rol;
        const auto &actual = app->sesion.dispositivoActual.value();
        app->sesion.dispositivoActual = (actual ? *actual : d_).copyWith(c);
    }
    if (yo) Q_EMIT cambiado();
}

QCoro::Task<void> DispositivoCard::eliminarTarea() {
    QPointer<DispositivoCard> yo(this);
    if (!administra(this, app_)) co_return;
    ContextoApp *app = &app_;
    const std::string id = d_.id;
    DialogoEliminar::Eliminar eliminar = [app, id] { return eliminarDispositivo(app, id); };
    auto *dialogo = new DialogoEliminar(q(d_.nombre), std::move(eliminar), window());
    QPointer<QDialog> guarda(dialogo);
    dialogo->abrir();
    const int r = co_await esperarCierre(guarda);
    if (guarda) guarda->deleteLater();
    if (!yo || r != QDialog::Accepted) co_return;
    Q_EMIT eliminado(esEste_);
}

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

QList<DispositivoCard *> DispositivosScreen::cards() const {
    return lista_->findChildren<DispositivoCard *>(QString(), Qt::FindDirectChildrenOnly);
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
        auto *card = new DispositivoCard(app_, d, esEste, lista_);
        connect(card, &DispositivoCard::cambiado, this, &DispositivosScreen::recargar);
        const std::string nombre = d.nombre;
        connect(card, &DispositivoCard::eliminado, this, [this, nombre](bool eraEste) {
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
